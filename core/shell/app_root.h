#pragma once

#include <QWidget>

class QStackedWidget;

namespace tarvik {

class Navigator;

// The root of the interface: owns the window's page stack and its navigator.
class AppRoot : public QWidget {
  Q_OBJECT
public:
  explicit AppRoot(QWidget *parent = nullptr);
  ~AppRoot() override;
  // Opens the initial route.
  void start(const QString &initialRoute = QStringLiteral("/"));

private:
  QStackedWidget *m_stack;
  Navigator *m_navigator;
};

} // namespace tarvik
