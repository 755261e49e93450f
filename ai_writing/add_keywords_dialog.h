#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class TextInputField;

// "新增关键词": one keyword group a line, the keywords of a group joined by "｜". 提交 closes with
// {"keywords": [...]}, the text parsed into entries (see KeywordListPage::parseKeywordInput).
class AddKeywordsDialog : public FormDialog {
  Q_OBJECT
public:
  explicit AddKeywordsDialog(QWidget *parent = nullptr);
  void submit();

private:
  TextInputField *m_field;
};

QCoro::Task<std::optional<Json>> showAddKeywordsDialog();

} // namespace tarvik
