#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <functional>

namespace tarvik {

class TextInputField;

// "添加用户" / "编辑用户": edits a working copy of an account map. A successful save closes it with
// {"admin": the backend's record}; a refused one keeps it open with what was typed.
class AccountDialog : public FormDialog {
  Q_OBJECT
public:
  explicit AccountDialog(Json account, QWidget *parent = nullptr);

  // Called with the form each time "提交" passes validation (the add form remembers its entries).
  void setOnSubmitted(std::function<void(const Json &form)> onSubmitted) { m_onSubmitted = std::move(onSubmitted); }

  QCoro::Task<std::optional<Json>> submit();

  // Tests.
  TextInputField *usernameField() const { return m_username; }
  TextInputField *passwordField() const { return m_password; }

private:
  std::function<void(const Json &)> m_onSubmitted;
  TextInputField *m_username;
  TextInputField *m_password;
};

} // namespace tarvik
