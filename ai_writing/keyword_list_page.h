#pragma once

#include "core/base/json.h"
#include "core/shell/selection_list_page.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace tarvik {

class SelectionModel;
class SelectionSnapshot;

// The keywords of one library, or of every library that match a search ("/article/keyword/list"):
// pages of 100, the selection with its bulk actions (write articles, count them, delete), a side
// panel for the entry tapped last, and adding keywords. Leaving it hands back whether the library
// was found without keywords.
class KeywordListPage : public SelectionListPage {
  Q_OBJECT
public:
  KeywordListPage(Json library, QString keyword, QWidget *parent = nullptr);

  // What an entry shows ("|" shown as "｜") and the keywords it stands for (split at either bar,
  // every piece kept, empty ones too).
  static QString displayName(const QString &name);
  static QStringList keywordsOf(const QString &name);
  // The text of the add dialog as the keywords it adds: "，" and "," and line breaks separate;
  // pieces are trimmed, empty and repeated ones dropped.
  static QStringList parseKeywordInput(const QString &text);
  // The entries in the chunks "article.keyword.add" takes.
  static QList<QStringList> chunksOf(const QStringList &keywords);

  bool listEmpty() const { return m_listEmpty; }

  QCoro::Task<void> pressSearch();
  QCoro::Task<void> addKeywordEntries(QStringList keywords); // what the add dialog sends
  QCoro::Task<void> openAddDialog();
  QCoro::Task<void> deleteSelection();
  QCoro::Task<void> countSelection();
  QCoro::Task<void> writeSelection();
  // The side panel's links, on the current entry.
  void openArticles(qint64 id);
  QCoro::Task<void> writeCurrent();
  QCoro::Task<void> countCurrent();
  QCoro::Task<void> deleteCurrent();
  void setCurrent(qint64 id);

  // Tests.
  QWidget *sidePanel() const { return m_side; }
  qint64 currentId() const;

protected:
  void firstShown() override;

private:
  QWidget *buildRow(const Json &entry, QWidget *parent);
  void updateRow(QWidget *card, const Json &entry);
  void buildBottomBar();
  void updateTicks();
  void showSidePanel();
  QCoro::Task<void> start();
  bool hasSelection();
  // Takes the rows a deletion removed out of the list, or reloads when it named everything; a bulk
  // deletion clears the selection as well.
  QCoro::Task<void> dropSelected(SelectionSnapshot removed, bool bulk);

  Json m_library;
  qint64 m_libraryId;
  QString m_appliedSearch; // what the rows shown were loaded with
  Json m_current = Json::object();
  bool m_listEmpty = false;
  QWidget *m_side = nullptr;
};

} // namespace tarvik
