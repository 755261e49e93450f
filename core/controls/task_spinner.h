#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace tarvik {

// One animation clock for every task spinner of the window: a list with thousands of running
// tasks keeps a single timer, which runs only while a spinner is shown.
class SpinClock : public QObject {
  Q_OBJECT
public:
  static SpinClock *instance();
  void subscribe();
  void unsubscribe();
  // Degrees of the arc's start, the same for every spinner.
  int angle() const;

signals:
  void tick();

private:
  SpinClock();
  QTimer m_timer;
  QElapsedTimer m_clock;
  int m_subscribers = 0;
};

// A spinning arc that turns with the shared clock while it is visible.
class TaskSpinner : public QWidget {
  Q_OBJECT
public:
  explicit TaskSpinner(int size, const QColor &color = Qt::white, QWidget *parent = nullptr);
  ~TaskSpinner() override;

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void setTurning(bool turning);
  QColor m_color;
  bool m_turning = false;
};

} // namespace tarvik
