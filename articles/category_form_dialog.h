#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class DropdownSelect;
class TextInputField;

// "创建分类" / "修改分类": a category's name and parent. The parent drop-down offers the top level
// and every category except the edited one and those below it. "提交" saves
// ("article.cate.save") and closes with the answer (its `cate` is the saved entry); "删除" is offered
// only while editing, deletes the edited category after the typed confirmation and closes with
// {"is_del": true}.
class ArticleCategoryFormDialog : public FormDialog {
  Q_OBJECT
public:
  // `start` is {"id", "name", "parent_id" (id as text), "uni_key"}; `categories` the page's list.
  ArticleCategoryFormDialog(Json start, bool editing, const Json &categories, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> submitCategory();
  QCoro::Task<void> deleteCategory();

  // Tests.
  DropdownSelect *parentSelect() const { return m_parent; }
  TextInputField *nameField() const { return m_name; }

private:
  static QCoro::Task<void> deleteConfirmed(Action action, qint64 id, QString name);
  bool m_editing;
  DropdownSelect *m_parent;
  TextInputField *m_name;
};

} // namespace tarvik
