#pragma once

#include "core/shell/card_list_page.h"

namespace tarvik {

// The website groups ("/site/web_group"): one card per group with its number of websites, adding,
// renaming and deleting groups, and a tap that opens the website list of one group.
class SiteGroupPage : public CardListPage {
  Q_OBJECT
public:
  explicit SiteGroupPage(QWidget *parent = nullptr);

  QCoro::Task<void> addSiteGroup();
  QCoro::Task<void> editSiteGroup(Json group);
  void openGroupSites(const Json &group);

  PagedList *groups() const { return list(); }

private:
  QWidget *buildCard(const Json &group, QWidget *parent);
  void updateCard(QWidget *card, const Json &group);
  static NamedRecord namedGroup();
};

} // namespace tarvik
