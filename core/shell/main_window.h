#pragma once

#include "core/controls/overlay.h" // configureLoadingOverlay(), called beside the window set-up

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tarvik {

class AppRoot;

// The application's single frameless window. Pages fill it; dialog layers lie above the pages and
// the overlay above every layer (both live in the window's host, core/controls/window_host.h).
class MainWindow : public QWidget {
  Q_OBJECT
public:
  explicit MainWindow(QWidget *parent = nullptr);
  ~MainWindow() override;

  // The window that hosts pages, dialogs and the overlay. instance() makes and shows one when none
  // exists yet (tests that open dialogs or pages without building a window themselves).
  static MainWindow *current();
  static MainWindow *instance();

  // Mounts AppRoot (the page stack) on the initial route "/".
  void mountAppRoot();
  // The application root without an initial page (made on first use).
  AppRoot *ensureAppRoot();

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;

signals:
  void windowStateToggled();

private:
  enum class ExitState { Running, Exiting, Done };
  void startExit();
  AppRoot *m_appRoot = nullptr; // a child of the page host
  QWidget *m_pageHost = nullptr;
  ExitState m_exitState = ExitState::Running;
};

// Applies the window options (size, centring on the pointer's screen, minimum size, transparent
// background, title, no system title bar) once the window can be shown, then calls `ready`; bounds
// Qt's pixmap cache at once.
void prepareWindow(MainWindow *window, std::function<void()> ready);
// Restores a minimised window, shows it activated and gives it the keyboard focus.
void showAndFocusWindow(MainWindow *window);
// Loads the icon font and makes Noto Sans CJK SC the text font, its bold drawn from the regular
// face (call before the first font is used).
void loadAppFonts();

} // namespace tarvik
