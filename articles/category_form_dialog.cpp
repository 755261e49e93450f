/*
 * Builds the dialog that creates or edits one article category. It has a parent drop-down and a
 * name field, both bound to the FormDialog's working record, and a footer whose submit runs
 * submitCategory. The parent list comes from parentCategoryChoices with the edited key, so a
 * category cannot be moved under itself or under anything below it. Deleting is offered only when
 * editing. It takes an action from beginAction, asks for confirmation, and closes with {"is_del":
 * true} only after the delete request returns an answer.
 */
#include "articles/category_form_dialog.h"

#include "articles/article_requests.h"
#include "articles/category_keys.h"
#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QHBoxLayout>

namespace tarvik {

namespace {

constexpr int kFormWidth = 320;
constexpr int kFormHeight = 160;

// Rejects a name that is blank after trimming, so "   " fails just as "" does; any other text
// passes.
std::optional<QString> checkName(const QString &text)
{
  if (text.trimmed().isEmpty())
    return QStringLiteral("请输入分类名称");
  return std::nullopt;
}

// The top level first, then every category the edited one may move under.
Json parentItems(const Json &categories, const QString &editedKey)
{
  // Id 0 stands for the top level. It is the same "0" that a new category's parent_id starts from,
  // so the drop-down can show that start as a choice.
  Json items = Json::array({Json{{"id", 0}, {"name", "顶级分类"}}});
  for (const Json &choice : parentCategoryChoices(categories, editedKey))
    items.push_back(choice);
  return items;
}

} // namespace

ArticleCategoryFormDialog::ArticleCategoryFormDialog(Json start, bool editing, const Json &categories, QWidget *parent)
    : FormDialog(editing ? QStringLiteral("修改分类") : QStringLiteral("创建分类"), std::move(start), parent),
      m_editing(editing)
{
  auto *content = new QWidget;
  content->setFixedWidth(kFormWidth);
  content->setMinimumHeight(kFormHeight);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // A new category passes an empty key, and isCategoryKeyWithin is false for an empty ancestor, so
  // nothing is left out of the choices.
  const QString editedKey = editing ? jsonText(jsonAt(record(), "uni_key")) : QString();
  m_parent = new DropdownSelect(QStringLiteral("请选择父级分类"), jsonText(jsonAt(record(), "parent_id")),
                                parentItems(categories, editedKey));
  m_parent->setObjectName(QStringLiteral("parentCategory"));
  // The drop-down holds ids as text; the converter turns the chosen text into a number, so "12"
  // gives 12 and text that is not a number gives 0 through toLongLong.
  form().bindChoice(m_parent, "parent_id", {}, [](const QString &id) { return Json(id.toLongLong()); });
  // Writes the chosen id back into the record as text, the form the start map uses for parent_id.
  m_parent->setOnChanged([this](const QString &id) { record()["parent_id"] = toStd(id); });
  column->addWidget(labeledRow(QStringLiteral("上级分类"), m_parent));

  m_name = new TextInputField(QStringLiteral("分类名称"));
  m_name->setObjectName(QStringLiteral("categoryName"));
  // The name is stored trimmed, so "  新闻 " is saved as "新闻".
  form().bindText(m_name, "name", checkName, [](const QString &text) { return Json(toStd(text.trimmed())); });
  column->addWidget(labeledRow(QStringLiteral("分类名称"), m_name));
  column->addStretch(1);

  // A stored category offers 删除 where a new one offers 取消.
  QList<QWidget *> remove;
  if (editing)
    remove << flatButton(
        QStringLiteral("删除"), [this] { deleteCategory(); }, colorCss(Colors::redAccent));
  // A new category gets 取消; a stored one gets the 删除 button in the trailing slot instead.
  column->addLayout(footer({.onSubmit = [this] { submitCategory(); }, .cancel = !editing, .trailing = remove}));
  contentLayout()->addWidget(content);
}

QCoro::Task<std::optional<Json>> ArticleCategoryFormDialog::submitCategory()
{
  Submit how;
  how.status = QStringLiteral("正在保存分类");
  // Reads id, name and parent_id from the form it is given, with id 0 for a new category as the
  // page starts it.
  how.send = [](Json form) {
    return saveArticleCategory(jsonInt(jsonAt(form, "id")), jsonText(jsonAt(form, "name")),
                               jsonInt(jsonAt(form, "parent_id")));
  };
  return submitForm(std::move(how));
}

QCoro::Task<void> ArticleCategoryFormDialog::deleteCategory()
{
  // deleteCategory is public, so it checks here too: a new category has nothing to delete.
  if (!m_editing)
    co_return;
  std::optional<Action> action = beginAction();
  // When beginAction gives no action, the tap does nothing.
  if (!action)
    co_return;
  // The id and name are read now and passed by value, because deleteConfirmed is static and keeps
  // only the action across its awaits, not the dialog.
  co_await deleteConfirmed(std::move(*action), jsonInt(jsonAt(record(), "id")), jsonText(jsonAt(record(), "name")));
}

QCoro::Task<void> ArticleCategoryFormDialog::deleteConfirmed(Action action, qint64 id, QString name)
{
  const bool confirmed = co_await showDeleteConfirmAlert(QStringLiteral("分类「%1」").arg(name));
  if (!confirmed)
    co_return;
  // The dialog closes only when the request returns an answer; otherwise it stays open.
  const std::optional<Json> answer = co_await runAction(deleteArticleCategory(id));
  if (answer)
    action.close(Json{{"is_del", true}});
}

} // namespace tarvik
