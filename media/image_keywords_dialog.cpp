/*
 * Builds the keyword dialog on a form whose "text" field starts as the initial keywords joined by
 * commas. The prompt and the buttons change with imageCount. Submitting turns the text into a JSON
 * array through parseImageKeywords.
 */
#include "media/image_keywords_dialog.h"

#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"
#include "media/media_files.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

ImageKeywordsDialog::ImageKeywordsDialog(const QStringList &initial, int imageCount, QWidget *parent)
    : FormDialog(QStringLiteral("标记关键词"), Json{{"text", toStd(initial.join(QLatin1Char(',')))}}, parent),
      m_field(new TextInputField(imageCount < 1
                                     ? QStringLiteral("标记图片关键词，多个用,隔开")
                                     : QStringLiteral("已选择") + QString::number(imageCount) +
                                           QStringLiteral("张图片，是否为其标记关键词，多个关键词请用,隔开")))
{
  setObjectName(QStringLiteral("imageKeywordsDialog"));
  QVBoxLayout *column = addFormColumn(420, 15);
  m_field->setObjectName(QStringLiteral("keywordText"));
  m_field->setMultiLine(true, 160);
  m_field->setMaxLines(10);
  m_field->setFontSize(14);
  form().bindText(m_field, "text");
  column->addWidget(m_field);
  // Keywords for images about to be imported may be skipped: the import goes on without them.
  QList<QWidget *> skip;
  if (imageCount >= 1)
    skip << flatButton(QStringLiteral("跳过"), [this] { done(Json::array()); });
  column->addLayout(footer({.onSubmit = [this] { submitKeywords(); }, .cancel = imageCount < 1, .trailing = skip}));
}

void ImageKeywordsDialog::submitKeywords()
{
  // Nothing is handed back while the form fails its checks or after the dialog has finished.
  if (isDone() || !validateForm())
    return;
  Json keywords = Json::array();
  for (const QString &keyword : parseImageKeywords(jsonText(record()["text"])))
    keywords.push_back(toStd(keyword));
  done(std::move(keywords));
}

} // namespace tarvik
