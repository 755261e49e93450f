#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace tarvik {

// The rail's logo: a white disc (radius 19) with the image from the backend's configuration, or
// the application's own mark when there is none. The image comes through the window's image cache,
// so the rail, rebuilt with every page, downloads it once and shows it at once afterwards.
class LogoBadge : public QWidget {
  Q_OBJECT
public:
  explicit LogoBadge(const QString &imageUrl, QWidget *parent = nullptr);
  void setOnTap(std::function<void()> onTap);
  bool hasImage() const { return !m_image.isNull(); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QPixmap m_image;
  std::function<void()> m_onTap;
};

} // namespace tarvik
