#pragma once

#include "core/shell/card_list_page.h"

namespace tarvik {

class SeoTaskCard;

// The page of route "/site/seo" ("SEO自动推送"): the SEO push tasks as cards, each with its
// websites, its Bing configuration, its daily push started or stopped and its log. Every change
// lands in the task's entry found by its id.
class SeoPushPage : public CardListPage {
  Q_OBJECT
public:
  explicit SeoPushPage(QWidget *parent = nullptr);

  QCoro::Task<void> addSeoPushTask();
  QCoro::Task<void> editSeoPushTask(qint64 id);
  QCoro::Task<void> toggleSeoPush(qint64 id);
  QCoro::Task<void> openSeoPushLog(qint64 id);
  QCoro::Task<void> chooseSeoPushSites(qint64 id);
  QCoro::Task<void> configureBing(qint64 id);

  PagedList *tasks() const { return list(); }
  // Tests.
  SeoTaskCard *cardFor(qint64 id) const;

private:
  Json task(qint64 id) const;
  // The entry with the answer's `seo` (an entry gone meanwhile stays gone).
  void replaceTask(const Json &answer);
  NamedRecord namedTask() const;
};

} // namespace tarvik
