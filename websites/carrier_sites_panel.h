#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

namespace tarvik {

class CardGridView;
class PagedList;
class TextInputField;
class TextLabel;

// The websites that carry an ad-code item or a link group, on the right of their detail pages:
// how many, a search over them, their tiles paged in as the grid scrolls, and taking the item off
// one website after a confirmation.
class CarrierSitesPanel : public QWidget {
  Q_OBJECT
public:
  struct Texts {
    QString countPrefix;  // "当前代码已插入" (then the number and "个网站")
    QString emptyMessage; // "该代码暂未插入网站"
    QString emptyHint;
    QString removeTooltip; // "从网站移除当前代码"
    QString removeTitle;   // the confirmation
    QString removeDescription;
  };
  // One page of the carrying websites for a search text; the answer has `total` and `web_list`.
  using Fetch = std::function<QCoro::Task<Json>(QString keyword, qint64 page)>;
  // Takes the item off one website; the answer map.
  using Remove = std::function<QCoro::Task<Json>(qint64 webId)>;

  CarrierSitesPanel(Texts texts, Fetch fetch, Remove remove, QWidget *parent = nullptr);

  // Nothing carries the item yet (it is new): the empty state without a request.
  void showNone();
  // Page 1 for the current search text.
  QCoro::Task<bool> reload();
  // The search icon: the text typed, or the full list again for an empty one.
  QCoro::Task<void> search();
  // The tile's icon: asks, then takes the item off that website.
  QCoro::Task<void> removeFromSite(qint64 webId);

  // Tests.
  PagedList *sites() const { return m_sites; }
  CardGridView *grid() const { return m_grid; }
  TextInputField *searchField() const { return m_search; }

private:
  QWidget *buildTile(const Json &site);
  void updateHeader();

  Texts m_texts;
  Remove m_remove;
  QString m_keyword;
  PagedList *m_sites;
  QWidget *m_header = nullptr;
  TextLabel *m_count = nullptr;
  TextInputField *m_search = nullptr;
  CardGridView *m_grid = nullptr;
};

} // namespace tarvik
