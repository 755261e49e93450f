#pragma once

#include "core/dialogs/form_dialog.h"

#include <QStringList>

class QLabel;

namespace tarvik {

class FileDropArea;

// "导入图片": a drop area for pictures dragged from the desktop. Closes with the dropped paths
// {"files": [...]} in the order the desktop gave them, or nothing when it is closed.
class ImageImportDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ImageImportDialog(QWidget *parent = nullptr);
  // What a drop does (tests drop through it).
  void takeFiles(const QStringList &paths);

private:
  void showHover(bool hovered);
  FileDropArea *m_area;
  QLabel *m_icon;
};

} // namespace tarvik
