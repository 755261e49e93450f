/*
 * Declares the dialog for one host's panel login. It is a FormDialog whose record is the login
 * data, and panelLogin hands out a reference to record(), not a copy. The login type starts as
 * "account" and changes through setLoginType. Loading, resetting and opening the panel URL run as
 * QCoro tasks. The static load takes the dialog as a QPointer, which Qt sets to null if the dialog
 * is destroyed while the task waits.
 */
#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QHBoxLayout;

namespace tarvik {

class TextInputField;

// How to log in to one server's panel: address, account and password, or a one-time link.
class BtPanelLoginDialog : public FormDialog {
  Q_OBJECT
public:
  explicit BtPanelLoginDialog(qint64 hostId, QWidget *parent = nullptr);

  QCoro::Task<void> loadBtPanelLogin();
  QCoro::Task<void> setLoginType(const QString &type);
  QCoro::Task<std::optional<Json>> resetBtPanelLogin();
  QCoro::Task<void> openBtPanelUrl();
  void copyBtPanelInfo();
  void copyBtPanelUrl();
  void copyBtPanelPort();

  QString loginType() const { return m_loginType; }
  const Json &panelLogin() const { return record(); }

  // Tests.
  TextInputField *usernameField() const { return m_username; }
  TextInputField *passwordField() const { return m_password; }
  QWidget *resetButton() const { return m_reset; }
  QWidget *accountRow() const { return m_accountRow; }

private:
  static QCoro::Task<void> load(QPointer<BtPanelLoginDialog> self, qint64 hostId, QString loginType);
  void render();
  QWidget *accountTab();
  QHBoxLayout *panelUrlRow(const QString &label);
  QWidget *tempTab();

  qint64 m_hostId;
  QString m_loginType = QStringLiteral("account");
  QString m_panelNotice;
  QWidget *m_reset = nullptr;
  QWidget *m_accountRow = nullptr;
  QWidget *m_body = nullptr;
  TextInputField *m_username = nullptr;
  TextInputField *m_password = nullptr;
  bool m_passwordShown = false;
};

} // namespace tarvik
