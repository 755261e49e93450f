#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace tarvik {

// The Cloudflare accounts ("CDN加速"): one card per account, one dialog to add, change or delete.
class CdnAccountPage : public CardListPage {
  Q_OBJECT
public:
  explicit CdnAccountPage(QWidget *parent = nullptr);

  // nullopt: a new account.
  QCoro::Task<void> openCdnAccountDialog(std::optional<Json> account);

  PagedList *cdnAccounts() const { return list(); }

private:
  QWidget *buildCdnAccountCard(const Json &account, QWidget *parent);
};

} // namespace tarvik
