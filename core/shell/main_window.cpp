#include "core/shell/main_window.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/completion.h"
#include "core/controls/window_host.h"
#include "core/shell/app_root.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QCursor>
#include <QFontDatabase>
#include <QPixmapCache>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

#ifdef TARVIK_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace tarvik {

void setIconFontFamily(const QString &family); // theme.cpp

namespace {

QPointer<MainWindow> g_window;

// How long closing waits for the backend's answer to "api.exit": a hung backend must never keep
// the window open.
constexpr int kExitWaitMs = 3000;
constexpr int kStylePixmapCacheKb = 2048;

// Lays every child over the whole area (pages below, dialog layers above).
class FillLayout : public QStackedLayout {
public:
  explicit FillLayout(QWidget *parent) : QStackedLayout(parent) { setStackingMode(QStackedLayout::StackAll); }
};

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
  g_window = this;
  setWindowTitle(QStringLiteral("Tarvik"));
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setMinimumSize(1024, 550);
  resize(1024, 750);

  m_pageHost = new QWidget(this);
  auto *pageLayout = new QStackedLayout(m_pageHost);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  setHostWindow(this);
}

MainWindow::~MainWindow() = default;

MainWindow *MainWindow::current()
{
  return g_window;
}

MainWindow *MainWindow::instance()
{
  if (!g_window) {
    auto *window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
  }
  return g_window;
}

AppRoot *MainWindow::ensureAppRoot()
{
  if (!m_appRoot) {
    m_appRoot = new AppRoot(m_pageHost);
    static_cast<QStackedLayout *>(m_pageHost->layout())->addWidget(m_appRoot);
  }
  return m_appRoot;
}

void MainWindow::mountAppRoot()
{
  ensureAppRoot()->start(QStringLiteral("/"));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  m_pageHost->setGeometry(rect());
}

void MainWindow::changeEvent(QEvent *event)
{
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange)
    emit windowStateToggled();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
  if (m_exitState == ExitState::Done) {
    event->accept();
    return;
  }
  // The exit road runs once per request: a second close while the backend is told to stop is
  // ignored, so "api.exit" goes out exactly once.
  event->ignore();
  if (m_exitState == ExitState::Running)
    startExit();
}

// Plain functions around the exit road's coroutine: g++ 12 mishandles closures made inside a
// coroutine body, so every closure is made here.
namespace {

QCoro::Task<Json> boundedExitRequest()
{
  // The window stops waiting after kExitWaitMs (giveUpAfter); the request ends by then too, so
  // that nothing of it outlives the window.
  PollRequestScope bounded{std::chrono::milliseconds(kExitWaitMs)};
  return exitBackend();
}

QCoro::Task<void> sendExit(std::shared_ptr<Completion<bool>> answered)
{
  co_await boundedExitRequest();
  answered->finish(true);
}

void giveUpAfter(const std::shared_ptr<Completion<bool>> &answered, int ms)
{
  QTimer::singleShot(ms, [answered] { answered->finish(false); });
}

QCoro::Task<void> runExit(QPointer<MainWindow> window, std::function<void()> close)
{
  {
    BusyScope scope(QStringLiteral("正在关闭软件"));
    auto answered = std::make_shared<Completion<bool>>();
    sendExit(answered);
    giveUpAfter(answered, kExitWaitMs);
    co_await *answered;
  }
  if (window)
    close();
}

} // namespace

void MainWindow::startExit()
{
  m_exitState = ExitState::Exiting;
  QPointer<MainWindow> self = this;
  std::function<void()> close = [self] {
    if (!self)
      return;
    self->m_exitState = ExitState::Done;
    self->close();
  };
  runExit(self, std::move(close));
}

void prepareWindow(MainWindow *window, std::function<void()> ready)
{
  // The style keeps the pixmaps it draws (frames, gradients, check marks) in Qt's pixmap cache,
  // 10 MB by default: pages of many sizes fill it over a long session. The window's own pictures
  // are held by the image cache, so a small bound costs only the odd redraw of a style element.
  QPixmapCache::setCacheLimit(kStylePixmapCacheKb);
  // Applied on the next turn of the event loop, when the window system is up.
  QTimer::singleShot(0, window, [window, ready = std::move(ready)] {
    Qt::WindowStates states = window->windowState();
    states &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
    window->setWindowState(states);
    window->resize(1024, 750);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
      screen = QGuiApplication::primaryScreen();
    if (screen) {
      // On a screen lower than the window (1024 × 700), the window fits it rather than running
      // off its bottom edge.
      const int room = screen->availableGeometry().height();
      if (room < window->height())
        window->resize(window->width(), qMax(room, window->minimumHeight()));
      QRect frame(QPoint(), window->size());
      frame.moveCenter(screen->availableGeometry().center());
      window->move(frame.topLeft());
    }
    window->setMinimumSize(1024, 550);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setWindowTitle(QStringLiteral("Tarvik"));
    window->setWindowFlag(Qt::FramelessWindowHint);
    if (ready)
      ready();
  });
}

void showAndFocusWindow(MainWindow *window)
{
  if (window->isMinimized())
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  window->setFocus(Qt::ActiveWindowFocusReason);
}

#ifdef TARVIK_HAVE_FONTCONFIG
namespace {

// Bold text is drawn with the regular CJK face, emboldened by the font engine, instead of from the
// bold CJK file: that file would stay mapped (several MB of resident memory) for a few bold titles.
// The rule holds for this process only; a machine without these files keeps its font set as it is.
void leaveOutBoldCjkFile()
{
  static const char rule[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont><rejectfont>
    <glob>*/NotoSansCJK-Bold.ttc</glob>
    <glob>*/NotoSansCJK*-Bold.otf</glob>
  </rejectfont></selectfont>
</fontconfig>
)";
  FcConfig *config = FcInitLoadConfig();
  if (!config)
    return;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rule), FcFalse) ||
      !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return;
  }
  // Kept: it is the process's configuration from here on.
}

} // namespace
#endif

void loadAppFonts()
{
#ifdef TARVIK_HAVE_FONTCONFIG
  // Before the first font is looked up: Qt reads the font set once.
  leaveOutBoldCjkFile();
#endif
  const int id = QFontDatabase::addApplicationFont(
      QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
  if (id >= 0) {
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
      setIconFontFamily(families.first());
  }
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(14);
  QApplication::setFont(font);
}

} // namespace tarvik
