#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace tarvik {

// A website's preview picture (stretched over the box, or "(>_<)" when it has none) with its
// application type's logo in the bottom right corner. Both load through the window's image cache
// without blocking; one that cannot be loaded leaves its place empty.
class SitePicture : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 80;
  static constexpr int kLogoSide = 20;

  explicit SitePicture(QWidget *parent = nullptr);
  // Loads what changed; the same addresses again keep what is shown.
  void setSources(const QString &imageUrl, const QString &logoUrl);

  QString imageUrl() const { return m_imageUrl; }
  bool hasImage() const { return !m_image.isNull(); }
  bool hasLogo() const { return !m_logo.isNull(); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void load(const QString &url, QImage *target);
  QString m_imageUrl;
  QString m_logoUrl;
  QImage m_image;
  QImage m_logo;
};

} // namespace tarvik
