#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

namespace tarvik {

// A ring with a percentage inside and a caption below. Without a value the ring spins and shows no
// text. Drawn with QPainter; the spinner ticks only while the gauge is visible.
class UsageGauge : public QWidget {
  Q_OBJECT
public:
  explicit UsageGauge(QWidget *parent = nullptr);

  void setValue(std::optional<double> fraction);
  std::optional<double> value() const { return m_value; }
  void setCaption(const QString &caption);
  QString caption() const { return m_caption; }
  bool isSpinning() const { return m_spinTimer.isActive(); }

  QSize sizeHint() const override { return {96, 104}; }
  QSize minimumSizeHint() const override { return {64, 84}; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void updateSpinner();
  std::optional<double> m_value;
  QString m_caption;
  QTimer m_spinTimer;
  int m_spinAngle = 0;
};

} // namespace tarvik
