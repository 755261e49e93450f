#pragma once

#include <QPixmap>
#include <QWidget>

namespace tarvik {

// A picture fetched from an address through the window's image cache (core/controls/image_cache.h),
// without blocking the window. While it loads the area stays light grey; when it cannot be loaded a
// grey "broken picture" icon takes its place.
class RemotePicture : public QWidget {
  Q_OBJECT
public:
  enum class Fit { Stretch, Cover };
  enum class State { Empty, Loading, Ready, Failed };

  // `aspect` (width / height) gives the height for a width; 0 leaves the height to the layout.
  explicit RemotePicture(const QString &url, Fit fit = Fit::Cover, double aspect = 0, QWidget *parent = nullptr);

  QString url() const { return m_url; }
  State state() const { return m_state; }

  bool hasHeightForWidth() const override { return m_aspect > 0; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

signals:
  void stateChanged(State state);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void setPixmap(const QPixmap &pixmap);
  void setFailed();
  QString m_url;
  Fit m_fit;
  double m_aspect;
  State m_state = State::Empty;
  QPixmap m_pixmap;
};

} // namespace tarvik
