#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class TextInputField;

// "创建词库" / "修改词库": a keyword library's name. 提交 saves a copy of the record
// ("article.keyword.group.save") and closes with the saved record; 删除, offered for an existing
// library, deletes it after the typed confirmation and closes with {"is_del": true}.
class KeywordLibraryFormDialog : public FormDialog {
  Q_OBJECT
public:
  // `record` is the library's record, or nothing for a new library.
  explicit KeywordLibraryFormDialog(std::optional<Json> record, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> submitLibrary();
  QCoro::Task<void> deleteLibrary();

  TextInputField *nameField() const { return m_name; }

private:
  static QCoro::Task<void> deleteConfirmed(Action action, qint64 id);
  bool m_editing;
  TextInputField *m_name;
};

QCoro::Task<std::optional<Json>> showKeywordLibraryFormDialog(std::optional<Json> record);

} // namespace tarvik
