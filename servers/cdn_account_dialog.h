#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class TextInputField;

// Adds, changes or deletes one Cloudflare account. Works on a working copy of the record; closes
// with the saved account as the backend answered it, or {"is_del": true} after a deletion.
class CdnAccountDialog : public FormDialog {
  Q_OBJECT
public:
  explicit CdnAccountDialog(const Json &account, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> submitCdnAccount();
  QCoro::Task<void> removeCdnAccount();

  TextInputField *accountField() const { return m_account; }
  TextInputField *keyField() const { return m_key; }

private:
  static QCoro::Task<void> removeConfirmed(Action action, qint64 id);
  bool m_new;
  TextInputField *m_account;
  TextInputField *m_key;
};

} // namespace tarvik
