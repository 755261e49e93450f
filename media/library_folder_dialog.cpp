/*
 * Gives snippet groups and image albums one create, rename and delete form. The two factories fill
 * `LibraryFolderForm` with titles, labels and the request functions. The dialog edits an {id,
 * name} copy. Saving sends the name and id through `save` and closes with the record under
 * `answerKey`. Deleting asks for confirmation, runs `remove` under an action and closes with
 * {"is_del": true}.
 */
#include "media/library_folder_dialog.h"

#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "media/library_requests.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

// The lambdas wrap the request functions so they fit the `std::function` members.
LibraryFolderForm snippetGroupForm()
{
  return {QStringLiteral("创建分组"),
          QStringLiteral("修改分组"),
          QStringLiteral("分组名称"),
          QStringLiteral("正在保存分组"),
          QStringLiteral("分组及该分组下的所有代码"),
          "group",
          [](QString name, qint64 id) { return saveSnippetGroup(name, id); },
          [](qint64 id) { return deleteSnippetGroup(id); }};
}

LibraryFolderForm imageAlbumForm()
{
  return {QStringLiteral("创建相册"),
          QStringLiteral("修改相册"),
          QStringLiteral("相册名称"),
          QStringLiteral("正在保存相册"),
          QStringLiteral("相册及该相册下的所有图片"),
          "album",
          [](QString name, qint64 id) { return saveImageAlbum(name, id); },
          [](qint64 id) { return deleteImageAlbum(id); }};
}

// The base is built first, so it reads `kind.editTitle` and `kind.newTitle` before `kind` is moved
// into `m_kind`. `m_name` is declared after `m_kind`, so it can use `m_kind.nameLabel`. An id
// above 0 means editing.
LibraryFolderDialog::LibraryFolderDialog(LibraryFolderForm kind, const Json &folder, QWidget *parent)
    : FormDialog(jsonInt(jsonAt(folder, "id")) > 0 ? kind.editTitle : kind.newTitle,
                 Json{{"id", jsonInt(jsonAt(folder, "id"))}, {"name", toStd(jsonText(jsonAt(folder, "name")))}},
                 parent),
      m_kind(std::move(kind)), m_id(jsonInt(jsonAt(folder, "id"))), m_name(new TextInputField(m_kind.nameLabel))
{
  setObjectName(QStringLiteral("libraryFolderDialog"));
  QVBoxLayout *column = addFormColumn(360, 20);
  m_name->setObjectName(QStringLiteral("folderName"));
  m_name->setFontSize(14);
  // An empty name is refused with 请输入 followed by the label, e.g. 请输入相册名称.
  form().bindText(m_name, "name", requiredText(QStringLiteral("请输入") + m_kind.nameLabel));
  column->addWidget(labeledRow(m_kind.nameLabel, m_name));
  // A stored folder offers 删除 where a new one offers 取消.
  QList<QWidget *> remove;
  if (!isNew()) {
    remove << flatButton(
        QStringLiteral("删除"), [this] { deleteFolder(); }, colorCss(Colors::red));
    remove.first()->setObjectName(QStringLiteral("deleteFolder"));
  }
  column->addLayout(footer({.onSubmit = [this] { submitFolder(); }, .cancel = isNew(), .trailing = remove}));
}

QCoro::Task<void> LibraryFolderDialog::submitFolder()
{
  Submit submit;
  submit.status = m_kind.saveStatus;
  // Sends the form's current name and id. For example, id 0 with name "旅行" creates an album.
  submit.send = [save = m_kind.save](Json folder) {
    return save(jsonText(jsonAt(folder, "name")), jsonInt(jsonAt(folder, "id")));
  };
  submit.closeWith = answerKey(m_kind.answerKey);
  co_await submitForm(std::move(submit));
}

// `deleteWhat` is copied before the await because the dialog may be gone when confirmation
// returns. Everything after that goes through `self`, after checking it still exists and is not
// done.
QCoro::Task<void> LibraryFolderDialog::deleteFolder()
{
  QPointer<LibraryFolderDialog> self(this);
  const QString what = m_kind.deleteWhat;
  const bool confirmed = co_await showDeleteConfirmAlert(what);
  if (!confirmed || !self || self->isDone())
    co_return;
  co_await deleteConfirmed(self, self->m_kind.remove, self->m_id);
}

// One deletion per press; a failure keeps the dialog open for another try.
QCoro::Task<void> LibraryFolderDialog::deleteConfirmed(QPointer<LibraryFolderDialog> self,
                                                       std::function<QCoro::Task<Json>(qint64)> remove, qint64 id)
{
  // `beginAction` returns nothing when another action is running, so a second press does nothing.
  std::optional<DialogBase::Action> action = self ? self->beginAction() : std::nullopt;
  if (!action)
    co_return;
  const std::optional<Json> answer = co_await runAction(remove(id));
  if (answer)
    action->close(Json{{"is_del", true}});
}

} // namespace tarvik
