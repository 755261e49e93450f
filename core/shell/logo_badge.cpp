#include "core/shell/logo_badge.h"

#include "core/controls/theme.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace tarvik {

LogoBadge::LogoBadge(const QString &imageUrl, QWidget *parent) : QWidget(parent)
{
  setFixedSize(38, 38);
  const QUrl url(imageUrl);
  if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
    fetch(imageUrl);
}

void LogoBadge::fetch(const QString &url)
{
  auto *manager = new QNetworkAccessManager(this);
  QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(url)));
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    QPixmap image;
    if (reply->error() == QNetworkReply::NoError && image.loadFromData(reply->readAll())) {
      m_image = image;
      update();
    }
  });
}

void LogoBadge::setOnTap(std::function<void()> onTap)
{
  m_onTap = std::move(onTap);
  setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LogoBadge::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath disc;
  disc.addEllipse(QRectF(rect()));
  p.fillPath(disc, Qt::white);
  if (!m_image.isNull()) {
    p.setClipPath(disc);
    p.drawPixmap(rect(), m_image);
    return;
  }
  // The application's own mark.
  p.setPen(Colors::primary);
  p.setFont(textFont(22, QFont::Bold));
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("T"));
}

void LogoBadge::mouseReleaseEvent(QMouseEvent *event)
{
  if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    m_onTap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

} // namespace tarvik
