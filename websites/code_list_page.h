#pragma once

#include "core/shell/card_list_page.h"

#include <functional>

namespace tarvik {

class TextInputField;

// A list of the things the backend injects into websites, searched as a whole and opened one by
// one in a detail page: the ad-code items ("/code/web") and the link groups ("/code/link").
class CodeListPage : public CardListPage {
  Q_OBJECT
public:
  struct Kind {
    QString title;         // "广告和代码"
    QString route;         // this page's route, pushed again after a new entry
    QString detailRoute;   // "/code/web_detail"
    const char *detailKey; // the detail page's argument: "code_id" / "gid"
    std::string listKey;   // "code_list"
    std::string idKey;     // "id" / "gid"
    QString addTooltip;    // "新增代码"
    QString emptyMessage;
    std::function<QString(const Json &entry)> label; // what a card shows
    std::function<QCoro::Task<Json>(QString keyword)> search;
    bool takeReturnedMap; // the detail page's back button hands back the entry to show
  };

  explicit CodeListPage(Kind kind, QWidget *parent = nullptr);

  // Page 1 for the search text; an empty text lists everything again.
  QCoro::Task<bool> search();
  // Opens an entry and applies what the detail page hands back.
  QCoro::Task<void> openEntry(Json entry);
  // "新增": the detail page for a new entry, then this list anew.
  QCoro::Task<void> addEntry();

  // Tests.
  PagedList *entries() const { return list(); }
  TextInputField *searchField() const { return m_search; }

private:
  QWidget *buildCard(const Json &entry);

  Kind m_kind;
  QString m_keyword;
  TextInputField *m_search = nullptr;
};

// "/code/web" and "/code/link".
CodeListPage *newAdCodeListPage();
CodeListPage *newLinkGroupListPage();

} // namespace tarvik
