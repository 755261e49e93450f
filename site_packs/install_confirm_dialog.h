#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class HttpsChoiceRow;

// "确认是否安装以下网站": the websites about to be created, server by server, and the HTTPS mode.
// 确认安装 checks the mode, asks for the websites' administrator account, remembers the mode and
// closes with {a_user, a_pwd, a_email, a_cache, ssl_auto}.
class InstallConfirmDialog : public FormDialog {
  Q_OBJECT
public:
  // `siteLists`: the ticked servers' rows, server id text -> rows, in install order.
  explicit InstallConfirmDialog(const Json &siteLists, QWidget *parent = nullptr);

  QCoro::Task<void> confirmInstall();
  HttpsChoiceRow *httpsRow() const { return m_https; }
  // Tests: the server headers and the website cards' titles, in order.
  QStringList headers() const;
  QStringList cardTitles() const;

private:
  QWidget *buildSiteList(const Json &siteLists);
  static QCoro::Task<void> confirmAndClose(QPointer<InstallConfirmDialog> self, Action action, qint64 choice);

  HttpsChoiceRow *m_https;
  QWidget *m_list = nullptr;
};

// The confirmation result; an empty map when it was cancelled or closed.
QCoro::Task<Json> showInstallConfirmDialog(Json siteLists);

} // namespace tarvik
