#pragma once

#include "core/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <functional>

namespace tarvik {

// An open alert: white box, grey border, dark backdrop; only its buttons (and the corner close
// button where there is one) close it. QWidget::close() closes it without a result.
class AlertBox : public DialogBase {
  Q_OBJECT
public:
  explicit AlertBox(bool closable = false, QWidget *parent = nullptr);
  bool isClosable() const { return m_closable; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool m_closable;
};

struct ConfirmAlertOptions {
  QString title, description;
  QWidget *content = nullptr;
  QString cancelText = QStringLiteral("取消"), confirmText = QStringLiteral("确定");
  std::function<void(AlertBox *)> onCancel; // default: closes the alert
  // A third button between the two, shown when it has a text; it is inert while the confirm
  // button's action runs.
  QString otherText;
  std::function<void(AlertBox *)> onOther;
  bool showCloseButton = false;
};

// Note for callers inside coroutines (g++ 12): lambda and braced ({...}) temporaries of a co_await
// expression are destroyed twice, a suspending co_await inside an if condition crashes, and
// closures made inside a coroutine body lose reference counts of what they capture. Make closures
// in plain helper functions, build arguments into named variables, and await into a variable.
// The overloads below exist so that no braced default argument lands in a caller's co_await.
namespace Alerts {
// `inner` as an alert's content, set 15 px below the title.
QWidget *contentBelowTitle(QWidget *inner);
// The confirm button runs onConfirm, which closes the alert itself (before or after its request).
QCoro::Task<void> showConfirmAlert(std::function<QCoro::Task<void>(AlertBox *alert)> onConfirm,
                                   ConfirmAlertOptions options);
QCoro::Task<void> showConfirmAlert(std::function<QCoro::Task<void>(AlertBox *alert)> onConfirm);
// The common road: the confirm button closes the alert; true when it was pressed.
QCoro::Task<bool> askConfirm(ConfirmAlertOptions options);
// The confirm button runs `work` as the alert's one action (a second press is refused and 取消
// waits while it runs). When `work` yields true the alert closes and this yields true; false
// leaves the alert open for another try. `work` may outlive the alert: it holds what it needs by
// value.
QCoro::Task<bool> confirmAsAction(std::function<QCoro::Task<bool>()> work, ConfirmAlertOptions options);
// Asked before a page with unsaved work closes: 取消 stays, 放弃 leaves without keeping it, 保存
// runs `save` as the alert's action and leaves once it yields true (false keeps the alert open).
// True when the page may close.
QCoro::Task<bool> askBeforeLeaving(std::function<QCoro::Task<bool>()> save, QString description);
// The statement shown before AI work starts; true when the user accepted it.
QCoro::Task<bool> confirmAiPublishingNotice();
} // namespace Alerts

// The user must type "确认删除"; true when confirmed (after `onConfirmed` ran).
// `what` names the thing, e.g. "当前Cloudflare账号" or 分组「A」.
QCoro::Task<bool> showDeleteConfirmAlert(const QString &what, std::function<void()> onConfirmed);
QCoro::Task<bool> showDeleteConfirmAlert(const QString &what);
// The check of the typed text: nullopt when it is exactly "确认删除".
std::optional<QString> validateDeleteConfirmText(const QString &text);

// The start of a delete control's road (a card's 删除, a list's bulk 删除): the owner's one action
// is entered (see ActionGate) and the typed confirmation asked for `what`. The ticket when the
// operator confirmed: the caller sends while it holds it, so that every other delete press of
// the owner is refused until its requests have been answered. Nothing when another deletion of
// the owner runs (no alert then) or the operator cancelled.
QCoro::Task<std::optional<ActionGate::Ticket>> confirmDeletion(ActionGate &gate, const QString &what);

// Opens an http or https address in the default browser and shows the notice `text`; any other
// address shows an error toast and yields false.
QCoro::Task<bool> openInBrowser(const QString &url, const QString &text = QStringLiteral("已在浏览器打开"));
QCoro::Task<void> openCloudflareTokenPage();
// Tests: replaces the platform's opener (nullptr restores it).
void setUrlOpenerForTests(std::function<bool(const QUrl &)> opener);

} // namespace tarvik
