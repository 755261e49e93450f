#pragma once

// A picture written to disk, for the tests that drop or send an image file.

#include <QDir>
#include <QImage>
#include <QString>

// A plain PNG of `width` x `height` in `folder`, named by its size; its path, or an empty string
// when it could not be written.
inline QString writePicture(const QString &folder, int width, int height)
{
  const QString path = QDir(folder).filePath(QStringLiteral("cover-%1x%2.png").arg(width).arg(height));
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return image.save(path) ? path : QString();
}
