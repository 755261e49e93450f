#pragma once

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik {

class RecordList;

// A site-building account as the work hands it out.
struct AiBuildAccount {
  qint64 id = 0;
  QString alias;
};
// The chosen accounts of the settings' `ai_list`, in order.
QList<AiBuildAccount> aiBuildAccounts(const Json &setup);

// The work of the AI site building page, apart from any widget: the sites laid out per server,
// the rows worked on (each a site map with its progress message `msg`, and once generated the
// backend's record of the generated site with its `id`), and the stage the work is in.
//
// Rows are known by a key of their own (`row_key`), never by their place, and carry a
// generation that every restart of the stage and every rebuild raises: the answer of a build
// whose row was removed or started anew meanwhile is dropped, and only frees its place.
//
// Building: while the stage is "生成网站", each call of takeBuilds starts at most `maxNew`
// builds, in row order, of rows that have a title and no `id`, are not being built (no two
// builds of one domain at once) and are not waiting out a retry; row i goes to account slot
// i mod `modelCount` (skipped while that slot has no account), and no more than `modelCount`
// builds run at once. A failed row waits kRetryDelayMs before it is taken again. The stage ends
// when every row is generated, or when the operator stops it.
class AiBuildQueue : public QObject {
  Q_OBJECT
public:
  enum class Stage { Idle, Titles, TitlesRunning, Sites };
  static QString stageText(Stage stage); // "", "生成标题", "正在生成标题", "生成网站"
  static constexpr qint64 kRetryDelayMs = 10000;

  struct Build {
    quint64 ticket = 0;
    qint64 rowKey = 0;
    quint64 generation = 0;
    int index = 0; // of the row when the build started
    Json site;     // the row as it was sent
    AiBuildAccount account;
    QString ringLink; // empty without ring links
  };

  explicit AiBuildQueue(QObject *parent = nullptr);

  // The sites per server (server id as text -> list of site maps), in order; the rows start from
  // them without messages.
  void setSites(const Json &siteMap);
  // The sites now (titles as generated, removed sites left out, servers without sites dropped).
  Json siteMap() const;
  RecordList *rows() const { return m_rows; }
  int rowCount() const;
  int indexOf(qint64 rowKey) const; // -1 when gone
  Json rowAt(int index) const;

  Stage stage() const { return m_stage; }
  QString stageText() const { return stageText(m_stage); }
  // Every row rebuilt from the sites with "准备" + the stage's text as its message.
  void startStage(Stage stage);

  // The title request goes out: true (stage "正在生成标题") when titles were asked for.
  bool beginTitles();
  // The titles of the answer, entry i mod n for row i (sites and rows alike); nothing, or an
  // empty list, fails. Either way the rows lose their messages and the work is idle again.
  // False when there was nothing to apply.
  bool finishTitles(const std::optional<QStringList> &titles);

  QList<Build> takeBuilds(const QList<AiBuildAccount> &accounts, int modelCount, bool ringLinks, int maxNew,
                          qint64 nowMs);
  // The answer of a build. Its place is freed whatever happens; it is applied only while its row
  // still exists in the same generation (true then). Success: the row becomes the answer's `web`
  // and its site takes the title. Failure: "准备重试 [alias] msg", taken again kRetryDelayMs later
  // (or, once the stage was stopped, no message and no retry).
  bool finishBuild(const Build &build, const Json &answer, qint64 nowMs);
  int buildsRunning() const { return int(m_running.size()); }
  bool isBuilding(qint64 rowKey) const;
  // Ends the stage "生成网站": no build starts any more; rows that wait lose their message
  // (builds under way still land).
  void stop();

  bool allGenerated() const;
  // The row leaves the rows and its site the sites.
  bool removeRow(qint64 rowKey);
  // A generated row was accepted for rebuilding: it loses its `id`, shows "准备重构网站", and the
  // stage becomes "生成网站" whatever it was.
  bool markRebuilt(qint64 rowKey);
  // The account of a rebuild of row `index`: entry index mod the number of accounts; nothing
  // when none is chosen.
  static std::optional<AiBuildAccount> rebuildAccount(int index, const QList<AiBuildAccount> &accounts);

  void setRetryDelay(qint64 ms) { m_retryDelayMs = ms; } // tests

signals:
  void stageChanged();

private:
  struct Site {
    qint64 key;
    std::string server;
    Json site;
  };
  struct Running {
    qint64 rowKey;
    QString domain;
  };
  void setStage(Stage stage);
  void setMessage(int index, const QString &message);
  Json rowFor(const Site &site, const QString &message) const;
  int siteIndex(qint64 key) const;
  void endIfDone();

  RecordList *m_rows;
  QList<Site> m_sites;
  QHash<qint64, quint64> m_generation;
  QHash<qint64, qint64> m_retryAt;
  QHash<quint64, Running> m_running;
  Stage m_stage = Stage::Idle;
  qint64 m_lastKey = 0;
  quint64 m_lastTicket = 0;
  qint64 m_retryDelayMs = kRetryDelayMs;
};

} // namespace tarvik
