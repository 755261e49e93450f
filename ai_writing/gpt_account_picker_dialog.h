#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class DropdownSelect;

// "选择GPT": the text-generation account an AI tool of the editor uses. It lists the backend's
// text accounts (each shown with its alias), preselects the account chosen last when it is still
// ready to use, and lets an account that is not ready be completed in the account editor first.
// The choice is remembered by id and display name only. "提交" closes with {"api_id"} (above 0).
class GptAccountPickerDialog : public FormDialog {
  Q_OBJECT
public:
  explicit GptAccountPickerDialog(QWidget *parent = nullptr);

  QCoro::Task<void> load();
  // The drop-down's pick, by the entry's id as text.
  QCoro::Task<void> choose(QString id);
  void submitChoice();

  // Tests.
  qint64 apiId() const { return m_apiId; }
  const Json &accounts() const { return m_accounts; }
  DropdownSelect *accountSelect() const { return m_select; }

private:
  void showAccounts();
  Json m_accounts = Json::array(); // as the backend listed them
  qint64 m_apiId = 0;
  DropdownSelect *m_select;
};

// Opens the dialog over the current page: {"api_id"} after "提交", nothing when it was closed.
QCoro::Task<std::optional<Json>> showGptAccountPickerDialog();

} // namespace tarvik
