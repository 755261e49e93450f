#pragma once

#include <QWidget>

class QToolButton;

namespace tarvik {

// The window's own caption buttons across the top of the content area: minimise, maximise or
// restore, close. Closing goes through the window's exit road (MainWindow::closeEvent).
class WindowCaptionBar : public QWidget {
  Q_OBJECT
public:
  explicit WindowCaptionBar(QWidget *parent = nullptr);
  bool isMaximized() const { return m_isMaximized; }
  void minimize();
  void toggleMaximize();
  void closeWindow();
  QToolButton *maximizeButton() const { return m_maximizeButton; }

private:
  void syncMaximized();
  QWidget *hostWindow() const;
  QToolButton *m_maximizeButton;
  bool m_isMaximized = false;
};

} // namespace tarvik
