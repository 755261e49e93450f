#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class PageRefresher;
class TextInputField;

// The keyword libraries ("/keyword"): one card per library with its running task and today's
// count (polled every 5 seconds), its write and publish settings, the switch of scheduled writing
// and publishing, and the library's keywords a tap away.
class KeywordLibraryListPage : public CardListPage {
  Q_OBJECT
public:
  explicit KeywordLibraryListPage(QWidget *parent = nullptr);

  // The line a running library shows: "今日已完成N/M个关键词", M the daily maximum of its publish
  // setting; empty while scheduled writing is off.
  static QString writtenLine(const Json &library);

  QCoro::Task<void> createLibrary();
  QCoro::Task<void> editLibrary(qint64 id);
  QCoro::Task<void> editWriteSettings(qint64 id);
  QCoro::Task<void> editPublishSettings(qint64 id);
  QCoro::Task<void> toggleScheduledWriting(qint64 id);
  QCoro::Task<void> openLibrary(qint64 id);
  void pressSearch();

  // Tests.
  PageRefresher *refresher() const { return m_refresher; }
  TextInputField *searchField() const { return m_searchField; }
  QWidget *cardFor(qint64 id) const;

protected:
  void firstShown() override;

private:
  QWidget *buildCard(const Json &library, QWidget *parent);
  QCoro::Task<void> start();
  QCoro::Task<void> pollTasks();
  // The listed library when it has write settings; otherwise nothing, after the notice asking for
  // them.
  std::optional<Json> libraryWithScript(qint64 id) const;
  // Saves a copy of `library` as changed; true and the list updated from the answer on success.
  QCoro::Task<std::optional<Json>> save(Json library, QString status);

  PageRefresher *m_refresher;
  TextInputField *m_searchField = nullptr;
  QString m_searchText;
};

} // namespace tarvik
