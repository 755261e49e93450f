/*
 * Builds the create-or-edit form of a keyword library and runs its save and delete. The form's
 * data is the record it is given, or {"id":0,"name":""} for a new library. The name field is bound
 * to "name" with a required check, and the name is stored trimmed. Submitting goes through
 * submitForm, which sends saveKeywordGroup and closes with the answer's "group". Deleting holds
 * one action across the confirmation alert and the request, so no other action can start
 * meanwhile.
 */
#include "ai_writing/keyword_library_form_dialog.h"

#include "ai_writing/keyword_requests.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QHBoxLayout>

namespace tarvik {

namespace {

constexpr int kLibraryFormWidth = 340;

} // namespace

KeywordLibraryFormDialog::KeywordLibraryFormDialog(std::optional<Json> record, QWidget *parent)
    : FormDialog(record ? QStringLiteral("修改词库") : QStringLiteral("创建词库"),
                 record ? *record : Json{{"id", 0}, {"name", ""}}, parent),
      m_editing(record.has_value())
{
  QVBoxLayout *column = addFormColumn(kLibraryFormWidth, 16);
  m_name = new TextInputField(QStringLiteral("关键词库名称"));
  m_name->setObjectName(QStringLiteral("libraryName"));
  // Example: the typed text "  News " is stored as "News".
  form().bindText(m_name, "name", requiredText(QStringLiteral("请输入分组名称")),
                  [](const QString &text) { return Json(toStd(text.trimmed())); });
  column->addWidget(labeledRow(QStringLiteral("词库名称"), m_name));

  // A stored library offers 删除 where a new one offers 取消.
  QList<QWidget *> remove;
  if (m_editing)
    remove << flatButton(
        QStringLiteral("删除"), [this] { deleteLibrary(); }, colorCss(Colors::redAccent));
  column->addLayout(footer({.onSubmit = [this] { submitLibrary(); }, .cancel = !m_editing, .trailing = remove}));
}

QCoro::Task<std::optional<Json>> KeywordLibraryFormDialog::submitLibrary()
{
  Submit how;
  how.status = QStringLiteral("正在保存分组");
  how.send = [](Json form) { return saveKeywordGroup(std::move(form)); };
  how.closeWith = answerKey("group");
  return submitForm(std::move(how));
}

QCoro::Task<void> KeywordLibraryFormDialog::deleteLibrary()
{
  // A new library has no delete button, and this also stops a direct call from deleting the record
  // of id 0.
  if (!m_editing)
    co_return;
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // The action is moved into deleteConfirmed, so it stays held until both the alert and the
  // request are over.
  co_await deleteConfirmed(std::move(*action), jsonInt(jsonAt(record(), "id")));
}

QCoro::Task<void> KeywordLibraryFormDialog::deleteConfirmed(Action action, qint64 id)
{
  const bool confirmed = co_await showDeleteConfirmAlert(QStringLiteral("分组及该分组下的所有关键词"));
  if (!confirmed)
    co_return;
  const std::optional<Json> answer = co_await runAction(deleteKeywordGroup(id));
  // Only a successful delete closes the dialog. A declined alert, or a request that gives no
  // answer, leaves the dialog open.
  if (answer)
    action.close(Json{{"is_del", true}});
}

QCoro::Task<std::optional<Json>> showKeywordLibraryFormDialog(std::optional<Json> record)
{
  co_return co_await showDialog(new KeywordLibraryFormDialog(std::move(record)));
}

} // namespace tarvik
