/*
 * Builds a one-field form over the record {"content": ""}, with the multi-line field bound to
 * content and required to be non-blank. Submitting sends the trimmed text as a one-item list to
 * addSnippets for the group. The dialog closes with the answer's code_list.
 */
#include "media/add_snippet_dialog.h"

#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"
#include "media/library_requests.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

AddSnippetDialog::AddSnippetDialog(qint64 groupId, QWidget *parent)
    : FormDialog(QStringLiteral("输入代码"), Json{{"content", ""}}, parent), m_groupId(groupId),
      m_field(new TextInputField(QStringLiteral("请输入html代码")))
{
  setObjectName(QStringLiteral("addSnippetDialog"));
  QVBoxLayout *column = addFormColumn(520, 15);
  m_field->setObjectName(QStringLiteral("snippetInput"));
  m_field->setMultiLine(true, 300);
  m_field->setMaxLines(15);
  m_field->setFontSize(13);
  // Blank text is refused too: it would add a snippet that inserts nothing.
  form().bindText(m_field, "content", requiredText(QStringLiteral("请输入html代码")));
  column->addWidget(m_field);
  column->addLayout(footer({.onSubmit = [this] { submitSnippet(); }}));
}

QCoro::Task<void> AddSnippetDialog::submitSnippet()
{
  Submit submit;
  submit.status = QStringLiteral("导入代码");
  // The group id is captured by value, so the request it builds does not read the dialog again
  // once it is sent.
  submit.send = [groupId = m_groupId](Json record) {
    return addSnippets(groupId, QStringList{jsonText(jsonAt(record, "content")).trimmed()});
  };
  submit.closeWith = answerKey("code_list");
  co_await submitForm(std::move(submit));
}

} // namespace tarvik
