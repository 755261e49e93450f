#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QPointer>
#include <QTimer>

namespace tarvik {

class TextInputField;
class TextLabel;

// "忘记密码": asks the backend to e-mail a code, then sets a new password with it. The code link
// counts down from 60 seconds after each sent code; the countdown ends with the dialog.
class PasswordResetDialog : public FormDialog {
  Q_OBJECT
public:
  explicit PasswordResetDialog(const Json &admin, QWidget *parent = nullptr);

  static constexpr int idleCountdown = 60;

  QCoro::Task<void> sendCode();
  QCoro::Task<std::optional<Json>> submit();

  // Tests.
  int countdown() const { return m_countdown; }
  bool isCounting() const { return m_timer.isActive(); }
  QString codeLinkText() const;
  TextInputField *usernameField() const { return m_username; }
  TextInputField *codeField() const { return m_code; }
  TextInputField *passwordField() const { return m_password; }

private:
  static QCoro::Task<void> sendCodeFor(QPointer<PasswordResetDialog> self, Action action, QString username);
  void startCountdown();
  void tick();
  void updateCodeLink();
  int m_countdown = idleCountdown;
  QTimer m_timer;
  TextInputField *m_username;
  TextInputField *m_code;
  TextInputField *m_password;
  TextLabel *m_codeLink;
};

// Opens the reset dialog for `admin` (its `username` prefilled); completes when it closes.
QCoro::Task<void> showPasswordResetDialog(QWidget *page, const Json &admin);

} // namespace tarvik
