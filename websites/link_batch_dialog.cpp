/*
 * A dialog with one multi-line field; submit validates it, parses it with parseBatchLinks and
 * closes with one JSON row per parsed link, or stays open with a toast naming the bad line.
 */
#include "websites/link_batch_dialog.h"

#include "core/controls/button_builders.h"
#include "core/controls/form_field.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "websites/link_group_logic.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

LinkBatchDialog::LinkBatchDialog(qint64 gid, QWidget *parent)
    : FormDialog(QStringLiteral("批量输入"), Json::object(), parent), m_gid(gid),
      m_text(new TextInputField(QStringLiteral("关键词｜链接地址")))
{
  setFixedWidth(700);
  m_text->setFontSize(14);
  m_text->setMultiLine(true, 23 * 18);
  m_text->setValidator([](const QString &text) -> std::optional<QString> {
    // Only spaces are stripped for this check, so a text of nothing but line breaks passes and
    // closes the dialog with an empty list.
    if (QString(text).remove(u' ').isEmpty())
      return QStringLiteral("请输入内容");
    return std::nullopt;
  });
  contentLayout()->addWidget(m_text);
  contentLayout()->addSpacing(25);
  contentLayout()->addLayout(footer({.onSubmit = [this] { submit(); }}));
}

void LinkBatchDialog::submit()
{
  if (!validateFields({m_text}))
    return;
  const BatchLinks batch = parseBatchLinks(m_text->text(), m_gid);
  if (batch.error) {
    showNoticeToast(*batch.error);
    return;
  }
  Json rows = Json::array();
  for (const LinkRow &row : batch.rows)
    rows.push_back(Json{{"id", 0}, {"gid", row.gid}, {"txt", toStd(row.txt)}, {"href", toStd(row.href)}});
  done(rows);
}

} // namespace tarvik
