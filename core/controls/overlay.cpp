#include "core/controls/overlay.h"

#include "core/base/api_client.h"
#include "core/controls/icons.h"
#include "core/controls/overlay_widget.h"
#include "core/controls/window_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr int kSuccessToastMs = 2000;
// Most loads end within a frame or two of their page: the spinner's mask stays clear (while it
// already takes the pointer and the keys) for this long, so that a quick load does not darken and
// re-light the whole window. Only work that takes longer shows the mask and the spinner.
constexpr int kClearBusyMs = 150;
// Short, since every frame of a fade repaints the whole window under the mask.
constexpr int kFadeMs = 120;

struct SpinnerOwner {
  quint64 id;
  QString status;
  qint64 since; // ms on the slot's clock
};

// The single slot. Its state lives here so that it answers also without a window.
class OverlaySlot : public QObject {
public:
  OverlaySlot()
  {
    m_clock.start();
    m_selfClose.setSingleShot(true);
    m_selfClose.setInterval(kSuccessToastMs);
    connect(&m_selfClose, &QTimer::timeout, this, [this] {
      hide();
      restoreSpinner();
    });
    m_cancelTimer.setSingleShot(true);
    connect(&m_cancelTimer, &QTimer::timeout, this, [this] { updateCancelOffer(); });
    m_reveal.setSingleShot(true);
    m_reveal.setInterval(kClearBusyMs);
    connect(&m_reveal, &QTimer::timeout, this, [this] { fadeTo(1.0); });
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
      if (m_widget)
        m_widget->setOpacity(v.toDouble());
    });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
      if (m_kind != OverlayKind::None)
        return; // faded in
      m_fading = false;
      if (m_widget)
        m_widget->dismiss();
    });
  }

  // From the mask's present opacity to `opacity`, in a time that is a share of kFadeMs.
  void fadeTo(double opacity)
  {
    m_fade.stop();
    const double from = m_widget ? m_widget->opacity() : 0.0;
    m_fade.setDuration(std::max(1, int(kFadeMs * std::abs(opacity - from))));
    m_fade.setStartValue(from);
    m_fade.setEndValue(opacity);
    m_fade.start();
  }

  void show(OverlayKind kind, const QString &text, uint icon = 0, int successMs = kSuccessToastMs)
  {
    // A spinner that comes while nothing shows starts clear; one that only changes its status keeps
    // its clear time or its fade; anything else shows at once, without a fade.
    const bool wasBusy = m_kind == OverlayKind::Busy;
    const bool startsClear = kind == OverlayKind::Busy && m_kind == OverlayKind::None && !m_fading;
    const bool staysClear = kind == OverlayKind::Busy && wasBusy && m_reveal.isActive();
    const bool fadingIn = kind == OverlayKind::Busy && wasBusy && m_fade.state() == QAbstractAnimation::Running;
    if (!fadingIn)
      m_fade.stop();
    m_fading = false;
    m_selfClose.stop();
    if (!staysClear)
      m_reveal.stop();
    m_kind = kind;
    m_text = text;
    if (kind == OverlayKind::SuccessToast)
      m_selfClose.start(successMs);
    guardKeys(true);
    if (OverlayWidget *w = widget()) {
      if (kind == OverlayKind::Busy)
        w->showBusy(text, startsClear || staysClear ? 0.0 : fadingIn ? w->opacity() : 1.0);
      else
        w->showToast(icon ? icon : iconFor(kind), text);
    }
    if (startsClear)
      m_reveal.start();
    updateCancelOffer();
  }

  void hide()
  {
    m_selfClose.stop();
    if (m_kind == OverlayKind::None)
      return;
    m_kind = OverlayKind::None;
    m_text.clear();
    guardKeys(false);
    updateCancelOffer();
    m_reveal.stop();
    m_fade.stop();
    if (!m_widget || m_widget->opacity() <= 0.0) {
      // Never darkened: gone at once, nothing to fade.
      m_fading = false;
      if (m_widget)
        m_widget->dismiss();
      return;
    }
    m_fading = true;
    fadeTo(0.0);
  }

  void tap()
  {
    if (m_kind != OverlayKind::ErrorToast && m_kind != OverlayKind::NoticeToast)
      return;
    hide();
    restoreSpinner();
  }

  // Work that is still running gets its spinner back once the toast that took its place is gone.
  void restoreSpinner()
  {
    if (!m_owners.isEmpty() && m_kind == OverlayKind::None)
      show(OverlayKind::Busy, m_owners.last().status);
  }

  quint64 addOwner(const QString &status)
  {
    const quint64 id = m_nextOwner++;
    m_owners.append({id, status, m_clock.elapsed()});
    showNewestStatus();
    return id;
  }

  void setOwnerStatus(quint64 id, const QString &status)
  {
    for (SpinnerOwner &owner : m_owners) {
      if (owner.id == id)
        owner.status = status;
    }
    showNewestStatus();
  }

  void removeOwner(quint64 id)
  {
    m_owners.removeIf([id](const SpinnerOwner &owner) { return owner.id == id; });
    if (m_owners.isEmpty()) {
      // A toast that took the spinner's place (an unread failure, say) stays.
      if (m_kind == OverlayKind::Busy)
        hide();
      updateCancelOffer();
      return;
    }
    showNewestStatus();
  }

  void showNewestStatus()
  {
    // A toast that is up stays: the spinner comes back once it is gone.
    if (m_kind == OverlayKind::None || m_kind == OverlayKind::Busy)
      show(OverlayKind::Busy, m_owners.last().status);
    else
      updateCancelOffer();
  }

  // 取消 shows on the spinner once the oldest running work has kept it up long enough.
  void updateCancelOffer()
  {
    m_cancelTimer.stop();
    bool offered = false;
    if (!m_owners.isEmpty()) {
      const qint64 since = qMax(m_owners.first().since, m_cancelBaseline);
      const qint64 remaining = since + kBusyCancelAfterMs - m_clock.elapsed();
      if (remaining > 0)
        m_cancelTimer.start(int(remaining));
      else
        offered = m_kind == OverlayKind::Busy;
    }
    m_cancelOffered = offered;
    if (m_widget)
      m_widget->setCancelVisible(offered);
  }

  void pressCancel()
  {
    if (!m_cancelOffered)
      return;
    // Offered again only after another full wait, should the work still not end.
    m_cancelBaseline = m_clock.elapsed();
    updateCancelOffer();
    abortRunningRequests();
  }

  OverlayWidget *widget()
  {
    QWidget *host = hostWindow();
    if (m_widget && m_widget->parentWidget() != host) {
      m_widget->hide();
      m_widget->deleteLater();
      m_widget = nullptr;
    }
    if (!m_widget && host) {
      m_widget = new OverlayWidget(host);
      m_widget->setUncovered(m_uncovered);
      connect(m_widget, &OverlayWidget::tapped, this, [this] { tap(); });
      connect(m_widget, &OverlayWidget::cancelPressed, this, [this] { pressCancel(); });
    }
    return m_widget;
  }

  static uint iconFor(OverlayKind kind)
  {
    switch (kind) {
    case OverlayKind::ErrorToast:
      return Icons::error;
    case OverlayKind::NoticeToast:
      return Icons::notice;
    case OverlayKind::SuccessToast:
      return Icons::success;
    default:
      return 0;
    }
  }

  // While the overlay shows anything, keys reach nothing beneath it: a focused button would
  // otherwise take Space, Tab would wander to the rail, shortcuts would fire and a field would take
  // what an input method commits (how Chinese is typed). A toast goes with a tap.
  void guardKeys(bool on)
  {
    if (on == m_guarding || !qApp)
      return;
    m_guarding = on;
    if (on)
      qApp->installEventFilter(this);
    else
      qApp->removeEventFilter(this);
  }

  bool eventFilter(QObject *, QEvent *event) override
  {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Claimed for the focused widget, which then gets a key press that is dropped below.
      event->accept();
      return true;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_cancelOffered)
        pressCancel();
      return true;
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
    }
  }

  OverlayKind m_kind = OverlayKind::None;
  QString m_text;
  bool m_fading = false;
  bool m_guarding = false;
  bool m_cancelOffered = false;
  QTimer m_selfClose;
  QTimer m_cancelTimer;
  QTimer m_reveal; // ends the spinner's clear time
  QElapsedTimer m_clock;
  qint64 m_cancelBaseline = 0;
  QVariantAnimation m_fade;
  QPointer<OverlayWidget> m_widget;
  QList<QPointer<QWidget>> m_uncovered; // the window's own controls
  QList<SpinnerOwner> m_owners;         // oldest first; the newest one's status is shown
  quint64 m_nextOwner = 1;
};

OverlaySlot &slot()
{
  static auto *instance = new OverlaySlot; // lives for the whole run
  return *instance;
}

} // namespace

void showLoading(const QString &status)
{
  slot().show(OverlayKind::Busy, status);
}
void hideLoading()
{
  slot().hide();
}
void showErrorToast(const QString &text)
{
  slot().show(OverlayKind::ErrorToast, text);
}
void showNoticeToast(const QString &text)
{
  slot().show(OverlayKind::NoticeToast, text);
}
void showSuccessToast(const QString &text)
{
  slot().show(OverlayKind::SuccessToast, text);
}
void showSuccessToast(const QString &text, int displayMs)
{
  slot().show(OverlayKind::SuccessToast, text, 0, std::max(1, displayMs));
}
void showStickyNotice(uint iconCodePoint, const QString &text)
{
  slot().show(OverlayKind::StickyNotice, text, iconCodePoint);
}
bool isOverlayShown()
{
  return slot().m_kind != OverlayKind::None || slot().m_fading;
}
OverlayKind overlayKind()
{
  return slot().m_kind;
}
bool isOverlayDarkened()
{
  return slot().m_widget && slot().m_widget->isVisible() && slot().m_widget->opacity() > 0.0;
}
QString overlayText()
{
  return slot().m_text;
}
QWidget *overlayWidget()
{
  return slot().widget();
}
bool isCancelOffered()
{
  return slot().m_cancelOffered;
}
void tapOverlay()
{
  slot().tap();
}

void keepAboveOverlay(QWidget *controls)
{
  OverlaySlot &overlay = slot();
  overlay.m_uncovered.removeAll(nullptr);
  overlay.m_uncovered.append(controls);
  if (overlay.m_widget)
    overlay.m_widget->setUncovered(overlay.m_uncovered);
}

void raiseOverlay()
{
  if (QWidget *overlay = slot().m_widget; overlay && overlay->isVisible())
    overlay->raise();
}

quint64 addSpinnerOwner(const QString &status)
{
  return slot().addOwner(status);
}
void setSpinnerOwnerStatus(quint64 owner, const QString &status)
{
  slot().setOwnerStatus(owner, status);
}
void removeSpinnerOwner(quint64 owner)
{
  slot().removeOwner(owner);
}
int spinnerOwnerCount()
{
  return int(slot().m_owners.size());
}

void configureLoadingOverlay()
{
  OverlayWidget::setStyle(45, 10);
}

} // namespace tarvik
