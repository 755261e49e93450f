#pragma once

#include "core/controls/file_drop_area.h"

class QLabel;
class QToolButton;

namespace tarvik {

// The tile onto which pack files are dragged from the desktop: a file drop area (which reports
// each drop of local files with their paths; the page decides what to do with them) with the
// tile's icon, text and how-to button.
class PackDropTile : public FileDropArea {
  Q_OBJECT
public:
  // `howToUrl`: the how-to page for making packs; no how-to button when empty.
  explicit PackDropTile(const QString &howToUrl, QWidget *parent = nullptr);

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void showHovering(bool hovering);
  QLabel *m_icon = nullptr;
  QLabel *m_text = nullptr;
  QToolButton *m_howToButton = nullptr;
};

} // namespace tarvik
