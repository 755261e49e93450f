#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace tarvik {

// A picture fetched from an address through the window's image cache (core/controls/image_cache.h),
// without blocking the window. While it loads the area stays light grey; when it cannot be loaded a
// grey "broken picture" icon takes its place (a quiet picture leaves its place empty instead).
class RemotePicture : public QWidget {
  Q_OBJECT
public:
  enum class Fit { Stretch, Cover };
  enum class State { Empty, Loading, Ready, Failed };

  // `aspect` (width / height) gives the height for a width; 0 leaves the height to the layout.
  explicit RemotePicture(const QString &url, Fit fit = Fit::Cover, double aspect = 0, QWidget *parent = nullptr);

  QString url() const { return m_url; }
  State state() const { return m_state; }
  // Loads another address; the same address again keeps what is shown. A picture of an address
  // no longer wanted is dropped when it arrives.
  void setUrl(const QString &url);
  // Asks for its address again when it failed (its server was not up yet); a picture that is
  // shown or on its way stays.
  void reload();
  // What shows while nothing is drawn: `fill` behind (transparent: nothing), the broken-picture
  // icon after a failure or not, and `emptyText` when there is no address at all.
  struct Look {
    QColor fill = QColor::fromRgba(0x14000000);
    bool brokenIcon = true;
    QString emptyText;
  };
  void setLook(Look look);
  // The largest size (logical pixels) the picture is ever shown at, when the caller knows it: the
  // cache then keeps it no larger than that. Empty: the whole picture.
  void setLargestShown(QSize size);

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
  void load();
  QString m_url;
  Look m_look;
  Fit m_fit;
  double m_aspect;
  QSize m_largestShown;
  State m_state = State::Empty;
  QPixmap m_pixmap;
};

} // namespace tarvik
