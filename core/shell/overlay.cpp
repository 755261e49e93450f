/*
 * One process-wide slot holds what the overlay shows (kind and text), a single-shot timer that
 * hides success toasts and a fade animation, and every free function below forwards to it. The
 * widget is made only once a main window exists, so without a window the calls still change the
 * kind and text that the query functions report. Hiding clears the kind at once while the fade
 * runs, and isOverlayShown counts that fade as shown. settleAnswer and answerList turn an answer
 * into either a dismissed overlay or an error toast.
 */
#include "core/shell/overlay.h"

#include "core/shell/main_window.h"
#include "core/shell/overlay_widget.h"
#include "core/base/api_client.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace tarvik {

namespace {

constexpr int kSuccessToastMs = 2000;
constexpr int kFadeMs = 200;
constexpr uint kErrorIcon = 0xE238;
constexpr uint kNoticeIcon = 0xE33D;
constexpr uint kSuccessIcon = 0xE1F6;

// The single slot. Its state lives here so that it answers also without a window.
class OverlaySlot : public QObject {
public:
  // Set up once: the fade always runs from 1.0 to 0.0 over kFadeMs, passing each step to the
  // widget's opacity when a widget exists, and when it finishes it clears m_fading and leaves the
  // widget fully transparent.
  OverlaySlot()
  {
    m_selfClose.setSingleShot(true);
    m_selfClose.setInterval(kSuccessToastMs);
    connect(&m_selfClose, &QTimer::timeout, this, [this] { hide(); });
    m_fade.setDuration(kFadeMs);
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      if (m_widget)
        m_widget->setOpacity(v.toDouble());
    });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
      m_fading = false;
      if (m_widget)
        m_widget->setOpacity(0.0);
    });
  }

  // Stops any running fade and pending self-close first, so the previous message's timer or fade
  // cannot hide the new one. Only a success toast arms the 2000 ms timer. The kind and text are
  // stored even when no widget can be made.
  void show(OverlayKind kind, const QString &text)
  {
    m_fade.stop();
    m_fading = false;
    m_selfClose.stop();
    m_kind = kind;
    m_text = text;
    if (kind == OverlayKind::SuccessToast)
      m_selfClose.start();
    if (OverlayWidget *w = widget()) {
      if (kind == OverlayKind::Busy)
        w->showBusy(text);
      else
        w->showToast(iconFor(kind), text);
    }
  }

  // Returns early when nothing is shown, so a second hide does not restart the fade. Kind and text
  // clear at once, and the widget stays visible only for the fade.
  void hide()
  {
    m_selfClose.stop();
    if (m_kind == OverlayKind::None)
      return;
    m_kind = OverlayKind::None;
    m_text.clear();
    m_fading = true;
    m_fade.stop();
    m_fade.start();
  }

  // Only error and notice toasts close on a tap; busy, success and sticky content ignore it.
  void tap()
  {
    if (m_kind == OverlayKind::ErrorToast || m_kind == OverlayKind::NoticeToast)
      hide();
  }

  // Made on the first call after a window exists and held through QPointer, so if the window
  // deletes it, the next call makes a new one.
  OverlayWidget *widget()
  {
    if (!m_widget) {
      MainWindow *window = MainWindow::current();
      if (!window)
        return nullptr;
      m_widget = new OverlayWidget(window);
      connect(m_widget, &OverlayWidget::tapped, this, [this] { tap(); });
    }
    return m_widget;
  }

  // Busy and StickyNotice map to 0; a sticky notice takes its icon from its caller instead.
  static uint iconFor(OverlayKind kind)
  {
    switch (kind) {
    case OverlayKind::ErrorToast: return kErrorIcon;
    case OverlayKind::NoticeToast: return kNoticeIcon;
    case OverlayKind::SuccessToast: return kSuccessIcon;
    default: return 0;
    }
  }

  OverlayKind m_kind = OverlayKind::None;
  QString m_text;
  bool m_fading = false;
  QTimer m_selfClose;
  QVariantAnimation m_fade;
  QPointer<OverlayWidget> m_widget;
};

// Allocated once and never deleted, so the slot outlives the window and any late call still finds
// it.
OverlaySlot &slot()
{
  static auto *instance = new OverlaySlot; // lives for the whole run
  return *instance;
}

} // namespace

void showLoading(const QString &status) { slot().show(OverlayKind::Busy, status); }
void hideLoading() { slot().hide(); }
void showErrorToast(const QString &text) { slot().show(OverlayKind::ErrorToast, text); }
void showNoticeToast(const QString &text) { slot().show(OverlayKind::NoticeToast, text); }
void showSuccessToast(const QString &text) { slot().show(OverlayKind::SuccessToast, text); }
// show() first draws the sticky kind with icon 0, then the widget is redrawn here with the
// caller's icon.
void showStickyNotice(uint iconCodePoint, const QString &text)
{
  slot().show(OverlayKind::StickyNotice, text);
  if (OverlayWidget *w = slot().widget())
    w->showToast(iconCodePoint, text);
}
// Stays true after hideLoading until the fade has finished.
bool isOverlayShown() { return slot().m_kind != OverlayKind::None || slot().m_fading; }
OverlayKind overlayKind() { return slot().m_kind; }
QString overlayText() { return slot().m_text; }
QWidget *overlayWidget() { return slot().widget(); }
void tapOverlay() { slot().tap(); }

void configureLoadingOverlay() { OverlayWidget::setStyle(45, 10); }

// On failure the error toast replaces the spinner and stays until tapped; only success hides the
// overlay.
bool settleAnswer(const Json &answer)
{
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    return false;
  }
  hideLoading();
  return true;
}

// A success whose `key` does not hold an array yields an empty array, not nothing; nothing comes
// back only after a failure.
std::optional<Json> answerList(const Json &answer, const char *key)
{
  if (!settleAnswer(answer))
    return std::nullopt;
  const Json &list = jsonAt(answer, key);
  return list.is_array() ? list : Json::array();
}

} // namespace tarvik
