#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QPushButton;

namespace tarvik {

// The mask and box that the overlay slot draws over the whole window: a fading-circle spinner
// with an optional status (and 取消 when the slot offers it), or a toast icon over its text.
class OverlayWidget : public QWidget {
  Q_OBJECT
public:
  explicit OverlayWidget(QWidget *window);

  // `opacity` 0 puts up a clear mask: it takes the pointer but draws nothing.
  void showBusy(const QString &status, double opacity = 1.0);
  void showToast(uint iconCodePoint, const QString &text);
  void setOpacity(double opacity); // the fades
  double opacity() const { return m_opacity; }
  void dismiss();
  void setCancelVisible(bool visible);
  QPushButton *cancelButton() const { return m_cancel; }
  void followWindow();
  // Widgets of the window left out of the mask (they take the pointer as if it were not there).
  void setUncovered(const QList<QPointer<QWidget>> &widgets);

  static void setStyle(int indicatorSize, int radius);

signals:
  void tapped();
  void cancelPressed();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void present(double opacity);
  void placeCancel();
  void updateMask();
  QRect boxRect() const;
  bool m_busy = false;
  uint m_icon = 0;
  QString m_text;
  double m_opacity = 1.0;
  int m_step = 0;
  QTimer m_spin;
  QPushButton *m_cancel;
  QList<QPointer<QWidget>> m_uncovered;
};

} // namespace tarvik
