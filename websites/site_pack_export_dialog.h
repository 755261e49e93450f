#pragma once

#include "core/controls/file_drop_area.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <optional>

class QLabel;

namespace tarvik {

class TextInputField;

// The cover of a site pack: a drop zone for one picture file that shows the accepted picture.
class CoverDropZone : public FileDropArea {
  Q_OBJECT
public:
  explicit CoverDropZone(QWidget *parent = nullptr);
  void setPicture(const QImage &picture);
  QSize pictureSize() const { return m_picture.size(); }

private:
  void setHover(bool hover);
  QImage m_picture;
  QWidget *m_empty;
  QLabel *m_icon;
  QLabel *m_hint;
  QLabel *m_size;
  QLabel *m_preview;
};

// Turns one installed website into a site pack: name, cover, version, description and the
// developer's name and website (both remembered for the next export). Closes with true once the
// backend accepted the export.
class SitePackExportDialog : public FormDialog {
  Q_OBJECT
public:
  SitePackExportDialog(qint64 webId, const QDateTime &now, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> submit();
  QCoro::Task<void> dropCover(QStringList paths);
  void showLocalPacks();

  TextInputField *field(const char *key) const;
  CoverDropZone *coverZone() const { return m_cover; }

private:
  CoverDropZone *m_cover;
  QList<QPair<std::string, TextInputField *>> m_fields;
};

// Opens the dialog; true after the backend accepted the export, nothing otherwise.
QCoro::Task<std::optional<Json>> showSitePackExportDialog(QWidget *context, qint64 webId);

} // namespace tarvik
