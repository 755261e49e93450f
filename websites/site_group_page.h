#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class CardGridView;
class PageFrame;
class PagedList;

// The website groups ("/site/web_group"): one card per group with its number of websites, adding,
// renaming and deleting groups, and a tap that opens the website list of one group.
class SiteGroupPage : public QWidget {
  Q_OBJECT
public:
  explicit SiteGroupPage(QWidget *parent = nullptr);

  QCoro::Task<void> addSiteGroup();
  QCoro::Task<void> editSiteGroup(Json group);
  void openGroupSites(const Json &group);

  PagedList *groups() const { return m_groups; }
  CardGridView *grid() const { return m_grid; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildCard(const Json &group, QWidget *parent);
  void updateCard(QWidget *card, const Json &group);

  PageFrame *m_frame;
  PagedList *m_groups;
  CardGridView *m_grid;
  bool m_loaded = false;
};

} // namespace tarvik
