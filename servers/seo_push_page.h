#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class CardGridView;
class PageFrame;
class PagedList;
class SeoTaskCard;

// The page of route "/site/seo" ("SEO自动推送"): the SEO push tasks as cards, each with its
// websites, its Bing configuration, its daily push started or stopped and its log. Every change
// lands in the task's entry found by its id.
class SeoPushPage : public QWidget {
  Q_OBJECT
public:
  explicit SeoPushPage(QWidget *parent = nullptr);

  QCoro::Task<void> addSeoPushTask();
  QCoro::Task<void> editSeoPushTask(qint64 id);
  QCoro::Task<void> toggleSeoPush(qint64 id);
  QCoro::Task<void> openSeoPushLog(qint64 id);
  QCoro::Task<void> chooseSeoPushSites(qint64 id);
  QCoro::Task<void> configureBing(qint64 id);

  PagedList *tasks() const { return m_tasks; }
  // Tests.
  CardGridView *taskGrid() const { return m_grid; }
  SeoTaskCard *cardFor(qint64 id) const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  Json task(qint64 id) const;
  // The entry with the answer's `seo` (an entry gone meanwhile stays gone).
  void replaceTask(const Json &answer);

  PageFrame *m_frame;
  PagedList *m_tasks;
  CardGridView *m_grid;
  bool m_loaded = false;
};

} // namespace tarvik
