/*
 * Builds the typed-confirmation delete alert and the gated path into it. The alert holds a
 * question, a text field checked against the confirm word, and a single delete button.
 * confirmedWhenClosed reads back its result and counts only a boolean true. confirmDeletion enters
 * the owner's ActionGate first, keeps the ticket through the prompt, and hands it to the caller on
 * confirmation.
 */
#include "core/controls/form_field.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alert_parts.h"
#include "core/dialogs/alerts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
const QString kConfirmWord = QStringLiteral("确认删除");
}

std::optional<QString> validateDeleteConfirmText(const QString &text)
{
  // Exact match only: the same word with a leading space or any other character fails.
  if (text == kConfirmWord)
    return std::nullopt;
  return QStringLiteral("请输入确认删除");
}

QCoro::Task<bool> showDeleteConfirmAlert(const QString &what)
{
  return showDeleteConfirmAlert(what, std::function<void()>());
}

namespace {

QCoro::Task<std::optional<ActionGate::Ticket>> askHoldingTicket(ActionGate::Ticket ticket, QString what)
{
  // The ticket stays in this frame while the alert is open, so the gate stays entered; on cancel
  // it goes with the frame.
  const bool confirmed = co_await showDeleteConfirmAlert(what);
  if (!confirmed)
    co_return std::nullopt;
  co_return std::move(ticket);
}

} // namespace

QCoro::Task<std::optional<ActionGate::Ticket>> confirmDeletion(ActionGate &gate, const QString &what)
{
  std::optional<ActionGate::Ticket> ticket = gate.tryEnter();
  // Another deletion holds the gate: a ready task yielding nothing, and no alert is shown.
  if (!ticket)
    return []() -> QCoro::Task<std::optional<ActionGate::Ticket>> { co_return std::nullopt; }();
  return askHoldingTicket(std::move(*ticket), what);
}

namespace {

QCoro::Task<bool> confirmedWhenClosed(Completion<std::optional<Json>> closed, std::function<void()> onConfirmed)
{
  const std::optional<Json> result = co_await closed;
  // The corner close button and QWidget::close give nullopt, and only the delete button gives
  // true, so those closes count as not confirmed.
  const bool confirmed = result && result->is_boolean() && result->get<bool>();
  if (confirmed && onConfirmed)
    onConfirmed();
  co_return confirmed;
}

} // namespace

// Built in a plain function: the closures are made outside any coroutine frame.
QCoro::Task<bool> showDeleteConfirmAlert(const QString &what, std::function<void()> onConfirmed)
{
  // Closable, so layOutAlert adds the corner close button.
  auto *alert = new AlertBox(true);
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(5);
  TextLabel *question = plainText(
      QStringLiteral("该操作将永久删除 ") + what + QStringLiteral("，且无法撤销。是否继续该操作？"), Qt::black, 15);
  question->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  question->setObjectName(QStringLiteral("deleteQuestion"));
  column->addWidget(question);
  auto *field = new TextInputField(QStringLiteral("如果继续操作，请输入确认删除"));
  field->setFontSize(14);
  field->setValidator(validateDeleteConfirmText);
  column->addWidget(field);

  QPushButton *remove = alertButton(QStringLiteral("删除"), Colors::redAccent);
  QObject::connect(remove, &QPushButton::clicked, alert, [alert, field] {
    // The alert stays open while the typed text fails the validator.
    if (validateFields({field}))
      alert->done(Json(true));
  });
  alert->setMainButton(remove); // Enter in the field deletes, as the button does
  layOutAlert(alert, body, {remove});

  Completion<std::optional<Json>> closed = alert->completion();
  openDialogLayer(alert);
  return confirmedWhenClosed(closed, std::move(onConfirmed));
}

} // namespace tarvik
