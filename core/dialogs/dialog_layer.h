#pragma once

#include <QPointer>
#include <QWidget>

namespace tarvik {

class DialogBase;

// One modal layer inside the window: the backdrop, which dims the page behind every dialog and
// alert alike, with the box centred on it.
class DialogLayer : public QWidget {
  Q_OBJECT
public:
  DialogLayer(DialogBase *dialog, QWidget *host);
  ~DialogLayer() override;
  // The box; nothing once it is destroyed (also while it is being destroyed).
  DialogBase *dialog() const;
  void placeDialog();
  void slideIn(int durationMs);
  // Gives the keys to the box: the control that last had them there, else its first control.
  void focusInside();
  // Where the keys go back to when this layer closes (the control that had them before).
  void setReturnFocus(QWidget *widget) { m_returnFocus = widget; }
  QWidget *returnFocus() const { return m_returnFocus; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QRect dialogRect() const;
  QPointer<QWidget> m_box; // a plain widget pointer: never cast while the box is half destroyed
  QPointer<QWidget> m_returnFocus;
  bool m_pressedOutside = false;
};

} // namespace tarvik
