#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class TextInputField;

// The form the Cloudflare picker shows while there is no account: e-mail and Global API Key. Its
// 提交 saves the account and closes the picker it stands in with the saved record, so the new
// account becomes the choice.
class CloudflareAccountForm : public QWidget {
  Q_OBJECT
public:
  explicit CloudflareAccountForm(QWidget *parent = nullptr);

  const Json &form() const { return m_form; } // {"account", "key"}
  QCoro::Task<void> submit();

  TextInputField *accountField() const { return m_account; }
  TextInputField *keyField() const { return m_key; }

private:
  Json m_form{{"account", ""}, {"key", ""}};
  TextInputField *m_account;
  TextInputField *m_key;
};

} // namespace tarvik
