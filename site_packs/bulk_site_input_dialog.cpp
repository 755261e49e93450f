/*
 * Implements the "批量输入" form dialog with a single multi-line field bound to "text". The field is
 * checked by checkBulkText and cleaned through cleanBulkText. submit parses the recorded text with
 * parseBulkSiteText, using the groups, server and drawPack given to the constructor, and closes
 * with the parsed rows.
 */
#include "site_packs/bulk_site_input_dialog.h"

#include "core/controls/form_parts.h"
#include "core/controls/text_input_field.h"
#include "site_packs/install_site_rows.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Placeholder text showing the accepted line shapes.
const QString exampleLines = QStringLiteral("example.com｜网站标题｜网站分组\n"
                                            "example.com,www.example.com｜网站标题｜网站分组\n"
                                            "example.com,*.example.com｜网站标题｜网站分组");

std::optional<QString> checkBulkText(const QString &text)
{
  // Text made only of spaces counts as empty and is refused.
  if (QString(text).remove(u' ').isEmpty())
    return QStringLiteral("请输入内容");
  return std::nullopt;
}

} // namespace

BulkSiteInputDialog::BulkSiteInputDialog(const QString &text, Json groups, Json server, DrawPack drawPack,
                                         QWidget *parent)
    : FormDialog(QStringLiteral("批量输入"), Json{{"text", toStd(text)}}, parent), m_groups(std::move(groups)),
      m_server(std::move(server)), m_drawPack(std::move(drawPack)), m_text(new TextInputField(exampleLines))
{
  setObjectName(QStringLiteral("bulkSiteInputDialog"));
  auto *content = new QWidget;
  content->setFixedSize(700, 470);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(15);
  // 23 lines at 17 px gives a 391 px field, matching the 23-line limit.
  m_text->setMultiLine(true, 23 * 17);
  m_text->setMaxLines(23);
  m_text->setFontSize(14);
  m_text->setObjectName(QStringLiteral("bulkText"));
  form().bindText(m_text, "text", checkBulkText,
                  [](const QString &typed) { return Json(toStd(cleanBulkText(typed))); });
  column->addWidget(m_text, 1);

  column->addLayout(footer({.onSubmit = [this] { submit(); }}));
  contentLayout()->addWidget(content);
}

void BulkSiteInputDialog::submit()
{
  // The isDone check makes a submit after the dialog has closed do nothing.
  if (isDone() || !validateForm())
    return;
  done(parseBulkSiteText(jsonText(record()["text"]), m_groups, m_server, m_drawPack));
}

} // namespace tarvik
