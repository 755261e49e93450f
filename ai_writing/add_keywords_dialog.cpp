/*
 * Collects keyword groups as multi-line text and closes with them as a JSON array. The form binds
 * the field under "text" with checkKeywords as its check. submit only goes on when that check
 * passes, then parses the same text again to build the result. showAddKeywordsDialog awaits the
 * dialog and hands back its outcome.
 */
#include "ai_writing/add_keywords_dialog.h"

#include "ai_writing/keyword_list_page.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"

namespace tarvik {

namespace {

std::optional<QString> checkKeywords(const QString &text)
{
  // The returned text is the validation message; nullopt lets the field pass.
  if (KeywordListPage::parseKeywordInput(text).isEmpty())
    return QStringLiteral("请输入关键词");
  return std::nullopt;
}

} // namespace

AddKeywordsDialog::AddKeywordsDialog(QWidget *parent) : FormDialog(QStringLiteral("新增关键词"), Json::object(), parent)
{
  QVBoxLayout *column = addFormColumn(420, 12);
  m_field = new TextInputField(
      QStringLiteral("一行一组关键词;同一组关键词用｜隔开，举例：\nWordpress\nWordpress｜Wordpress教程"));
  m_field->setObjectName(QStringLiteral("keywordInput"));
  m_field->setFontSize(14);
  m_field->setMultiLine(true, 240);
  form().bindText(m_field, "text", checkKeywords);
  column->addWidget(m_field);
  column->addLayout(footer({.onSubmit = [this] { submit(); }, .cancel = false}));
}

void AddKeywordsDialog::submit()
{
  // While an action is running, or while the check fails, the dialog stays open.
  if (isActionRunning() || !validateForm())
    return;
  Json keywords = Json::array();
  for (const QString &keyword : KeywordListPage::parseKeywordInput(m_field->text()))
    keywords.push_back(toStd(keyword));
  // Each parsed entry becomes one string of the "keywords" array.
  done(Json{{"keywords", keywords}});
}

QCoro::Task<std::optional<Json>> showAddKeywordsDialog()
{
  co_return co_await showDialog(new AddKeywordsDialog);
}

} // namespace tarvik
