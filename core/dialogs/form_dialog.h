#pragma once

#include "core/controls/busy.h"
#include "core/controls/form_binding.h"
#include "core/dialogs/dialog_host.h"

#include <QMargins>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

// How a form is sent and what its dialog closes with.
struct Submit {
  QString status; // under the spinner while it runs
  // A rule over the whole record, checked after the fields passed: its message shows as a notice
  // and nothing is sent.
  std::function<std::optional<QString>(const Json &record)> check;
  std::function<QCoro::Task<Json>(Json record)> send; // the request from the record, called at once
  // Runs after a success, also when the dialog has gone meanwhile: it must not touch the dialog.
  std::function<void(const Json &record, const Json &answer)> onSuccess;
  // What the dialog closes with after a success; nothing keeps it open. Default: the answer.
  std::function<std::optional<Json>(const Json &answer)> closeWith;
  QString successToast; // shown after a success when not empty
  FailureToast failureToast = FailureToast::Error;
};
// closeWith helpers: the answer's record under `key`; nothing (the dialog stays open).
std::function<std::optional<Json>(const Json &)> answerKey(const char *key);
std::function<std::optional<Json>(const Json &)> keepOpen();

// The submit road that every form takes, for any dialog or alert with a FormBinding:
//  1. it runs as the dialog's one action: while it runs a second press (mouse, Space, Enter)
//     is refused and the dialog cannot be dismissed;
//  2. the form is validated (nothing is sent when a field fails or the record check refuses);
//  3. the request built from a copy of the record runs under the spinner (runBusy);
//  4. a failure shows the answer's msg and leaves the dialog open; a success closes the dialog
//     with closeWith(answer).
// The road does not depend on the dialog surviving: when it is closed or destroyed meanwhile,
// the answer still settles the spinner, a failure still toasts, and the opener gets what the
// success closes with. Returns the answer; nothing when it did not send (already running, or a
// field failed).
QCoro::Task<std::optional<Json>> submitForm(DialogBase *dialog, FormBinding &form, Submit submit);

// How the foot's two buttons look: the flat 取消 and raised main button of the forms, or the
// filled grey 取消 and accent main button of the account forms.
enum class FooterLook { Form, Filled };

// The foot of a form dialog: `leading` at the left end; at the right end `trailing`, then 取消
// (when `cancel`; `cancelText` names it where the dialog is a step back to another), then the
// main button.
struct DialogFooter {
  QString submitText = QStringLiteral("提交");
  std::function<void()> onSubmit;
  bool cancel = true;
  QString cancelText = QStringLiteral("取消");
  QList<QWidget *> leading;
  QList<QWidget *> trailing;
  FooterLook look = FooterLook::Form;
};

// The shared form-dialog layout: a title row (title on the left, the close button on the right,
// inset dialogTitlePadding) over the content (inset dialogContentPadding), with the form of a
// working copy of `record` (see FormBinding) and the submit road.
class FormDialog : public DialogBase {
  Q_OBJECT
public:
  explicit FormDialog(const QString &title, Json record = Json::object(), QWidget *parent = nullptr);
  void setTitle(const QString &title);
  QString title() const;
  QVBoxLayout *contentLayout() const { return m_content; }
  // The form's column: a widget `width` px wide added to the content, its rows `spacing` apart.
  QVBoxLayout *addFormColumn(int width, int spacing = 10);
  QBoxLayout *titleRow() const { return m_titleRow; }
  QWidget *closeButton() const { return m_closeButton; }
  // The dialog's footer row, for the caller to place (usually last in its column). 取消 and the
  // close button share one behaviour: DialogBase::cancel, refused while an action runs. Enter
  // presses the main button (see DialogBase::setMainButton). A dialog whose panes have a foot
  // each calls this once per pane: Enter presses the main button of the pane shown, and
  // submitButton() is the last one made.
  QHBoxLayout *footer(DialogFooter footer);
  QPushButton *submitButton() const { return m_submitButton; }

  FormBinding &form() { return m_form; }
  Json &record() { return m_form.record(); }
  const Json &record() const { return m_form.record(); }
  bool validateForm() { return m_form.validate(); }
  QCoro::Task<std::optional<Json>> submitForm(Submit submit)
  {
    return tarvik::submitForm(this, m_form, std::move(submit));
  }

private:
  FormBinding m_form;
  QBoxLayout *m_titleRow;
  QLabel *m_title;
  QWidget *m_closeButton;
  QVBoxLayout *m_content;
  QPushButton *m_submitButton = nullptr;
};

} // namespace tarvik
