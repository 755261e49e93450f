#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

class QNetworkAccessManager;

namespace tarvik {

// The rail's logo: a white disc (radius 19) with the image from the backend's configuration, or
// the application's own mark when there is none.
class LogoBadge : public QWidget {
  Q_OBJECT
public:
  explicit LogoBadge(const QString &imageUrl, QWidget *parent = nullptr);
  void setOnTap(std::function<void()> onTap);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void fetch(const QString &url);
  QPixmap m_image;
  std::function<void()> m_onTap;
};

} // namespace tarvik
