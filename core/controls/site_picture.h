#pragma once

#include <QString>
#include <QWidget>

namespace tarvik {

class RemotePicture;

// A website's preview picture (stretched over the box, or "(>_<)" when it has none) with its
// application type's logo in the bottom right corner: two pictures from an address, one that
// cannot be loaded leaving its place empty.
class SitePicture : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 80;
  static constexpr int kLogoSide = 20;

  explicit SitePicture(QWidget *parent = nullptr);
  // Loads what changed; the same addresses again keep what is shown.
  void setSources(const QString &imageUrl, const QString &logoUrl);

  QString imageUrl() const;
  bool hasImage() const;
  bool hasLogo() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  RemotePicture *m_image;
  RemotePicture *m_logo;
};

} // namespace tarvik
