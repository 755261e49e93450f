#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class CardGrid;
class PageFrame;

// The Cloudflare accounts ("CDN加速"): one card per account, one dialog to add, change or delete.
class CdnAccountPage : public QWidget {
  Q_OBJECT
public:
  explicit CdnAccountPage(QWidget *parent = nullptr);

  QCoro::Task<void> loadCdnAccounts();
  // nullopt: a new account.
  QCoro::Task<void> openCdnAccountDialog(std::optional<Json> account);

  const Json &cdnAccounts() const { return m_cdnAccounts; }
  // Tests: the cards, in list order.
  QList<QWidget *> cards() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void render();
  QWidget *buildCdnAccountCard(const Json &account);

  PageFrame *m_frame;
  Json m_cdnAccounts = Json::array();
  CardGrid *m_grid = nullptr;
  bool m_loaded = false;
};

} // namespace tarvik
