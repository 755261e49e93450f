#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace tarvik {

class AlertBox;
class TextInputField;

// What tells a snippet group from an image album in their shared form.
struct LibraryFolderForm {
  QString newTitle;      // "创建分组"
  QString editTitle;     // "修改分组"
  QString nameLabel;     // "分组名称": the label, the hint and, with 请输入, the empty-name message
  QString saveStatus;    // "正在保存分组"
  QString deleteWhat;    // "分组及该分组下的所有代码"
  const char *answerKey; // the saved record in the save answer: "group"
  std::function<QCoro::Task<Json>(QString name, qint64 id)> save;
  std::function<QCoro::Task<Json>(qint64 id)> remove;
};
LibraryFolderForm snippetGroupForm();
LibraryFolderForm imageAlbumForm();

// Creates, renames or deletes one snippet group or image album. The form edits a copy of the
// listed record: the list changes only with what the backend saved. Closes with the saved record,
// {"is_del": true} after a deletion, or nothing.
class LibraryFolderDialog : public FormDialog {
  Q_OBJECT
public:
  // `folder` {id, name}; id 0 (or none) for a new one.
  LibraryFolderDialog(LibraryFolderForm kind, const Json &folder, QWidget *parent = nullptr);

  bool isNew() const { return m_id <= 0; }
  QCoro::Task<void> submitFolder();
  QCoro::Task<void> deleteFolder();
  TextInputField *nameField() const { return m_name; }

private:
  static QCoro::Task<void> deleteConfirmed(QPointer<LibraryFolderDialog> self,
                                           std::function<QCoro::Task<Json>(qint64)> remove, qint64 id);
  LibraryFolderForm m_kind;
  qint64 m_id;
  TextInputField *m_name;
};

} // namespace tarvik
