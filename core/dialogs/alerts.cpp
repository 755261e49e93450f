/*
 * Builds the confirmation alerts, with every variant running through one builder. showConfirmAlert
 * puts a title, a description, optional content and a button row into a non-closable AlertBox,
 * opens it, and returns a task that ends when the box's completion finishes. askConfirm,
 * confirmAsAction and askBeforeLeaving pass it confirm and other-button actions made by helper
 * functions. They read the outcome from flags those actions set, not from the alert's Json result.
 * A flag lives in the waiting coroutine's frame, or in a shared_ptr when the action may outlive
 * the alert.
 */
#include "core/dialogs/alerts.h"

#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alert_parts.h"
#include "core/dialogs/dialog_close_button.h"
#include "core/dialogs/dialog_layer.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace tarvik {

namespace {
// Duration passed to DialogLayer::slideIn when a confirm alert opens.
constexpr int kSlideInMs = 400;

// Ends when the alert's completion finishes, whatever it holds; the result itself is dropped.
QCoro::Task<void> waitUntilClosed(Completion<std::optional<Json>> closed)
{
  co_await closed;
}

// Made outside the coroutine that uses it: g++ 12 mishandles closures made inside a coroutine body.
std::function<QCoro::Task<void>(AlertBox *)> confirmingAction(bool *confirmed)
{
  return [confirmed](AlertBox *alert) -> QCoro::Task<void> {
    *confirmed = true;
    // The flag is set before done() finishes the completion, so the waiting caller already sees
    // true when it resumes.
    alert->done(Json(true));
    return QCoro::Task<void>();
  };
}
QCoro::Task<void> runConfirmWork(std::function<QCoro::Task<bool>()> work, std::shared_ptr<bool> succeeded,
                                 DialogBase::Action action)
{
  const bool done = co_await work();
  // False leaves the alert open and ends the action, so confirm can be pressed again for another
  // try.
  if (!done)
    co_return;
  *succeeded = true;
  // Closes the alert while it is open; if it went meanwhile, the result goes straight to the
  // opener.
  action.close(Json(true));
}

std::function<QCoro::Task<void>(AlertBox *)> workingAction(std::function<QCoro::Task<bool>()> work,
                                                           std::shared_ptr<bool> succeeded)
{
  return [work, succeeded](AlertBox *alert) {
    // runAsAction refuses a press while an earlier confirm's work still runs, so only one run of
    // work is active at a time.
    return alert->runAsAction(
        [work, succeeded](DialogBase::Action action) { return runConfirmWork(work, succeeded, std::move(action)); });
  };
}
std::function<void(AlertBox *)> leavingAction(std::shared_ptr<bool> leave)
{
  return [leave](AlertBox *alert) {
    *leave = true;
    // The Json false closes the alert; the caller's answer comes from the flag, not from this
    // value.
    alert->done(Json(false));
  };
}
} // namespace

namespace Alerts {

QWidget *contentBelowTitle(QWidget *inner)
{
  return inset(inner, QMargins(0, 15, 0, 0));
}

// Builds and opens the alert in a plain function: the closures that hold the caller's action
// are made outside any coroutine frame.
QCoro::Task<void> showConfirmAlert(std::function<QCoro::Task<void>(AlertBox *alert)> onConfirm,
                                   ConfirmAlertOptions options)
{
  // Not closable: only the buttons, and the corner button when asked for, end it.
  auto *alert = new AlertBox(false);
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 5, 0, 10);
  column->setSpacing(0);
  if (!options.title.isEmpty()) {
    TextLabel *title = plainText(options.title, Qt::black, 16, QFont::Medium);
    title->setObjectName(QStringLiteral("alertTitle"));
    column->addWidget(title);
  }
  if (!options.description.isEmpty()) {
    column->addSpacing(5);
    TextLabel *description = titleText(options.description);
    description->setObjectName(QStringLiteral("alertDescription"));
    // The description never widens the box: a long one is cut to one line.
    description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(description);
  }
  if (options.content)
    column->addWidget(options.content);

  QPushButton *cancel = alertButton(options.cancelText, Colors::grey);
  QPushButton *confirm = alertButton(options.confirmText, Colors::accent);
  // Without onCancel, cancel does nothing while an action runs, so an in-flight confirm keeps the
  // alert open.
  QObject::connect(cancel, &QPushButton::clicked, alert, [alert, onCancel = options.onCancel] {
    if (onCancel)
      onCancel(alert);
    else if (!alert->isActionRunning())
      alert->done(Json(false));
  });
  // The task onConfirm returns is not awaited here; the action runs on and must close the alert
  // itself.
  QObject::connect(confirm, &QPushButton::clicked, alert, [alert, onConfirm] {
    if (onConfirm)
      onConfirm(alert);
  });
  QWidget *top = body;
  if (options.showCloseButton) {
    // The close button sits at the top-right corner of the content.
    top = new QWidget;
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(body, 0, 0);
    QToolButton *close = dialogCloseButton([alert] { alert->close(); });
    close->setObjectName(QStringLiteral("alertClose"));
    // Body and close button share grid cell 0,0; the alignment places the button over the body's
    // top-right corner.
    grid->addWidget(close, 0, 0, Qt::AlignTop | Qt::AlignRight);
  }
  // Row order is cancel, other, confirm; layOutAlert takes the last one as the main button.
  QList<QPushButton *> buttons{cancel};
  if (!options.otherText.isEmpty()) {
    QPushButton *other = alertButton(options.otherText, Colors::red);
    QObject::connect(other, &QPushButton::clicked, alert, [alert, onOther = options.onOther] {
      if (alert->isActionRunning())
        return;
      if (onOther)
        onOther(alert);
      else
        alert->done(Json(false));
    });
    buttons << other;
  }
  buttons << confirm;
  alert->setMainButton(confirm); // Enter confirms
  layOutAlert(alert, top, buttons);
  // A copy taken before opening; the returned task waits on it, not on the alert, which goes with
  // its layer once closed.
  Completion<std::optional<Json>> closed = alert->completion();
  openDialogLayer(alert);
  // After openDialogLayer the alert's parent is its layer; the cast skips the slide when it is
  // not.
  if (auto *layer = qobject_cast<DialogLayer *>(alert->parentWidget()))
    layer->slideIn(kSlideInMs);
  return waitUntilClosed(closed);
}

QCoro::Task<void> showConfirmAlert(std::function<QCoro::Task<void>(AlertBox *alert)> onConfirm)
{
  return showConfirmAlert(std::move(onConfirm), ConfirmAlertOptions());
}

QCoro::Task<bool> askConfirm(ConfirmAlertOptions options)
{
  // The confirm action writes through a pointer to this flag; this frame waits on shown, so it
  // stays while the alert is open.
  bool confirmed = false;
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = confirmingAction(&confirmed);
  QCoro::Task<void> shown = showConfirmAlert(std::move(onConfirm), std::move(options));
  co_await shown;
  co_return confirmed;
}

QCoro::Task<bool> confirmAsAction(std::function<QCoro::Task<bool>()> work, ConfirmAlertOptions options)
{
  // Shared rather than local because the work may finish after the alert has gone.
  auto succeeded = std::make_shared<bool>(false);
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = workingAction(std::move(work), succeeded);
  QCoro::Task<void> shown = showConfirmAlert(std::move(onConfirm), std::move(options));
  co_await shown;
  co_return *succeeded;
}

QCoro::Task<bool> askBeforeLeaving(std::function<QCoro::Task<bool>()> save, QString description)
{
  auto discarded = std::make_shared<bool>(false);
  ConfirmAlertOptions options;
  options.title = QStringLiteral("未保存的修改");
  options.description = std::move(description);
  options.otherText = QStringLiteral("放弃");
  // 放弃 sets this flag and closes with false; its button is inert while save runs.
  options.onOther = leavingAction(discarded);
  options.confirmText = QStringLiteral("保存");
  const bool saved = co_await confirmAsAction(std::move(save), std::move(options));
  // 保存 succeeding gives true through saved, and 放弃 gives true through discarded; 取消 leaves both
  // false, so the page stays.
  co_return saved || *discarded;
}

} // namespace Alerts

} // namespace tarvik
