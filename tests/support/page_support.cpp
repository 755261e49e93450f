#include "support/page_support.h"

#include "core/controls/number_input_field.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/shell/main_window.h"
#include "core/shell/route_table.h"
#include "support/quiet_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace testing {

using namespace tarvik;

QWidget *openRoute(const QString &route, std::optional<Json> arguments)
{
  MainWindow::instance();
  Navigator::instance()->push(route, std::move(arguments));
  QWidget *page = Navigator::instance()->currentPage();
  if (!page)
    return nullptr;
  QPointer<QWidget> guard(page);
  // The first load starts when the page is shown; its spinner comes up at once.
  const bool ready = QTest::qWaitFor([guard] { return guard && guard->isVisible(); }, kWaitMs);
  runPendingEvents();
  if (!ready || !QTest::qWaitFor([] { return overlayKind() != OverlayKind::Busy; }, kWaitMs))
    return nullptr;
  return guard;
}

QWidget *waitForTopLayer(const char *className)
{
  QWidget *found = nullptr;
  // A miss is answered by the null result; the wait's own verdict adds nothing.
  (void)QTest::qWaitFor(
      [&] {
        QWidget *top = topDialogLayer();
        found = top && top->inherits(className) ? top : nullptr;
        return found != nullptr;
      },
      kWaitMs);
  return found;
}

bool settled()
{
  // A dialog's result reaches its opener on a queued call, and the opener may start a request
  // then: what is queued is delivered before an idle count is trusted.
  const QDeadlineTimer deadline(2 * kWaitMs);
  for (;;) {
    if (!QTest::qWaitFor([] { return busyCount() == 0; }, int(qMax<qint64>(0, deadline.remainingTime()))))
      return false;
    runPendingEvents();
    if (busyCount() == 0)
      return true;
  }
}

void pressWhenAsked(const QString &label)
{
  QTimer::singleShot(0, [label] {
    (void)QTest::qWaitFor([] { return topDialogLayer() != nullptr; }, kWaitMs);
    if (QAbstractButton *button = findButton(topDialogLayer(), label))
      button->click();
  });
}

void type(TextInputField *field, const QString &text)
{
  if (auto *line = qobject_cast<QLineEdit *>(field->editor())) {
    line->selectAll();
    line->insert(text);
  } else if (auto *multi = qobject_cast<QPlainTextEdit *>(field->editor())) {
    multi->setPlainText(text);
  }
}

void type(NumberInputField *field, const QString &text)
{
  field->editor()->selectAll();
  field->editor()->insert(text);
}

bool waitForToast(const QString &text)
{
  return QTest::qWaitFor(
      [&] {
        const OverlayKind kind = overlayKind();
        return kind != OverlayKind::None && kind != OverlayKind::Busy && overlayText() == text;
      },
      kWaitMs);
}

bool settleOverlay()
{
  if (!QTest::qWaitFor([] { return overlayKind() != OverlayKind::Busy; }, kWaitMs))
    return false;
  if (overlayKind() == OverlayKind::ErrorToast || overlayKind() == OverlayKind::NoticeToast)
    tapOverlay();
  return QTest::qWaitFor([] { return !isOverlayShown(); }, kWaitMs);
}

bool tabTo(QWidget *target, bool back, int presses)
{
  for (int i = 0; i < presses && QApplication::focusWidget() != target; ++i) {
    QWidget *keys = QApplication::focusWidget();
    QTest::keyClick(keys ? keys : MainWindow::instance(), back ? Qt::Key_Backtab : Qt::Key_Tab);
  }
  return QApplication::focusWidget() == target;
}

bool pressWhenShown(const QString &text)
{
  if (!QTest::qWaitFor([&] { return findButton(topDialogLayer(), text) != nullptr; }, kWaitMs))
    return false;
  return pressDialogButton(text);
}

bool confirmTypedDeletion()
{
  auto *alert = qobject_cast<AlertBox *>(waitForTopLayer("tarvik::AlertBox"));
  auto *field = alert ? alert->findChild<TextInputField *>() : nullptr;
  if (!field)
    return false;
  field->setText(QStringLiteral("确认删除"));
  return pressDialogButton(QStringLiteral("删除"));
}

bool clearLayers()
{
  for (int i = 0; i < 20 && topDialogLayer(); ++i) {
    if (auto *dialog = qobject_cast<DialogBase *>(topDialogLayer()))
      dialog->done();
    else
      topDialogLayer()->close();
  }
  hideLoading();
  return !topDialogLayer() && QTest::qWaitFor([] { return !isOverlayShown(); }, kWaitMs);
}

void closeEverything()
{
  clearLayers();
  // One blank page in place of the whole stack: the pages of the test are deleted now, with
  // their connections and timers.
  const QString blank = QStringLiteral("/test/blank");
  if (!isKnownRoute(blank))
    registerRoute({blank, QStringLiteral("空白")}, [](const std::optional<Json> &) { return new QWidget; });
  if (Navigator *navigator = Navigator::current())
    navigator->pushAndRemoveUntil(blank);
  runPendingEvents();
}

void saveShot(const QString &name)
{
  const QString dir = qEnvironmentVariable("TARVIK_SHOT_DIR");
  if (dir.isEmpty())
    return;
  // The two window sizes every page is looked at in, then the size the test ran at.
  MainWindow *window = MainWindow::instance();
  const QSize size = window->size();
  const QString stem = name.chopped(name.endsWith(QLatin1String(".png")) ? 4 : 0);
  for (const QSize shot : {QSize(1024, 700), QSize(1366, 800)}) {
    window->resize(shot);
    QTest::qWait(300);
    window->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, stem).arg(shot.width()));
  }
  window->resize(size);
  QTest::qWait(50);
}

} // namespace testing
