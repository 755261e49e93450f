#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QToolButton;

namespace tarvik {

// The tile onto which pack files are dragged from the desktop. It reports every drop with the
// dropped files' paths; the page decides what to do with them.
class PackDropTile : public QFrame {
  Q_OBJECT
public:
  // `howToUrl`: the how-to page for making packs; no how-to button when empty.
  explicit PackDropTile(const QString &howToUrl, QWidget *parent = nullptr);

  bool isHovering() const { return m_hovering; }
  QToolButton *howToButton() const { return m_howToButton; }

  // Local paths of dropped addresses; other addresses as they are written.
  static QStringList droppedPaths(const QList<QUrl> &urls);

signals:
  void filesDropped(const QStringList &paths);
  void hoveringChanged(bool hovering);

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void setHovering(bool hovering);
  bool m_hovering = false;
  QLabel *m_icon = nullptr;
  QLabel *m_text = nullptr;
  QToolButton *m_howToButton = nullptr;
};

} // namespace tarvik
