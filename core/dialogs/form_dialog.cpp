/*
 * Implements the submit road and the shared form-dialog layout. submitForm claims the dialog's
 * action, validates the form and runs the record check, then hands the action, the Submit and a
 * copy of the record to sendForm. sendForm runs the request under the spinner, reports success and
 * closes through the action. FormDialog stacks a title row over a content column, and footer()
 * builds the button row and makes its submit button the dialog's main button.
 */
#include "core/dialogs/form_dialog.h"

#include "core/base/api_client.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_close_button.h"
#include "core/dialogs/dialog_launcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

std::function<std::optional<Json>(const Json &)> answerKey(const char *key)
{
  // The lambda captures the pointer, not the text, so `key` must outlive the returned function; a
  // string literal does.
  return [key](const Json &answer) -> std::optional<Json> { return jsonAt(answer, key); };
}

std::function<std::optional<Json>(const Json &)> keepOpen()
{
  // A null result makes sendForm skip action.close, so the dialog stays open after a success.
  return [](const Json &) -> std::optional<Json> { return std::nullopt; };
}

namespace {

QCoro::Task<std::optional<Json>> nothingSent()
{
  // An already finished task for the refusals, so callers can await submitForm the same way on
  // every path.
  co_return std::nullopt;
}

// Everything after the first await lives here, on values: the dialog may be gone by then.
QCoro::Task<std::optional<Json>> sendForm(DialogBase::Action action, Submit submit, Json record)
{
  // submit.send is called with sendForm's own copy of the record, and runBusy settles the spinner
  // and any failure toast.
  const Json answer = co_await runBusy(submit.send(record), submit.status, submit.failureToast);
  if (!isSuccess(answer))
    co_return answer; // the toast is up; the dialog stays open (or, if it went, its opener gets nothing)
  if (submit.onSuccess)
    submit.onSuccess(record, answer);
  if (!submit.successToast.isEmpty())
    showSuccessToast(submit.successToast);
  // Without closeWith the dialog closes with the whole answer.
  const std::optional<Json> result = submit.closeWith ? submit.closeWith(answer) : std::optional<Json>(answer);
  if (result)
    action.close(result);
  co_return answer;
}

} // namespace

QCoro::Task<std::optional<Json>> submitForm(DialogBase *dialog, FormBinding &form, Submit submit)
{
  // beginAction is tried before validate, so a second press while a send runs does not even
  // re-validate the fields.
  std::optional<DialogBase::Action> action = dialog->beginAction();
  if (!action || !form.validate())
    return nothingSent();
  if (submit.check) {
    if (const std::optional<QString> refusal = submit.check(form.record())) {
      showNoticeToast(*refusal);
      return nothingSent();
    }
  }
  // The action is moved into the coroutine, so it stays held across the await. The record
  // parameter is taken by value, so edits made to the form meanwhile do not change what is sent.
  return sendForm(std::move(*action), std::move(submit), form.record());
}

FormDialog::FormDialog(const QString &title, Json record, QWidget *parent)
    : DialogBase(parent), m_form(this, std::move(record))
{
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_titleRow = new QHBoxLayout;
  m_titleRow->setContentsMargins(DialogLauncher::dialogTitlePadding);
  m_title = new QLabel(title);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setFont(textFont(18, QFont::Medium));
  m_title->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(Colors::black87)));
  m_titleRow->addWidget(m_title, 1);
  // The close button and 取消 both go through cancel.
  m_closeButton = dialogCloseButton([this] { cancel(); });
  m_titleRow->addWidget(m_closeButton, 0, Qt::AlignTop);
  column->addLayout(m_titleRow);

  m_content = new QVBoxLayout;
  m_content->setContentsMargins(DialogLauncher::dialogContentPadding);
  m_content->setSpacing(0);
  // Stretch factor 1 gives the content all the height left under the title row.
  column->addLayout(m_content, 1);
}

void FormDialog::setTitle(const QString &title)
{
  m_title->setText(title);
}

QVBoxLayout *FormDialog::addFormColumn(int width, int spacing)
{
  auto *content = new QWidget;
  content->setFixedWidth(width);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  m_content->addWidget(content);
  return column;
}

QHBoxLayout *FormDialog::footer(DialogFooter footer)
{
  // A copy, so 取消 and the submit button are added after the caller's trailing widgets.
  QList<QWidget *> trailing = footer.trailing;
  const bool filled = footer.look == FooterLook::Filled;
  if (footer.cancel) {
    const auto onCancel = [this] { cancel(); };
    if (filled) {
      QPushButton *button = filledButton(footer.cancelText, Colors::grey);
      connect(button, &QPushButton::clicked, this, onCancel);
      trailing << button;
    } else {
      trailing << flatButton(footer.cancelText, onCancel);
    }
  }
  if (filled) {
    m_submitButton = filledButton(footer.submitText, Colors::accent);
    // onSubmit is moved into the lambda, and an empty onSubmit makes the click do nothing.
    connect(m_submitButton, &QPushButton::clicked, this, [onSubmit = std::move(footer.onSubmit)] {
      if (onSubmit)
        onSubmit();
    });
  } else {
    m_submitButton = raisedButton(footer.submitText, std::move(footer.onSubmit));
  }
  // Each call replaces m_submitButton and the main button with the newest one.
  setMainButton(m_submitButton);
  trailing << m_submitButton;
  auto *row = new QHBoxLayout;
  row->setSpacing(10);
  for (QWidget *button : std::as_const(footer.leading))
    row->addWidget(button);
  // The stretch pushes the trailing buttons to the right end.
  row->addStretch(1);
  for (QWidget *button : std::as_const(trailing))
    row->addWidget(button);
  return row;
}

QString FormDialog::title() const
{
  return m_title->text();
}

} // namespace tarvik
