#pragma once

#include <QWidget>

namespace tarvik {

class RemotePicture;

// A tile of the start grid: a light grey rounded box with a 120 x 90 picture over its label.
class StartTile : public QWidget {
  Q_OBJECT
public:
  StartTile(const QString &pictureUrl, const QString &label, QWidget *parent = nullptr);
  QString label() const { return m_label; }
  RemotePicture *picture() const { return m_picture; }

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QString m_label;
  RemotePicture *m_picture;
};

} // namespace tarvik
