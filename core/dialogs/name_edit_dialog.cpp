/*
 * Asks for one name of the given kind and closes with either {"value": name} or {"is_del": true}.
 * The title reads 新增 or 编辑 depending on whether a starting name was passed. The constructor binds
 * the input field to the form's "value" entry, which starts from that name. submit validates the
 * form before closing. confirmDelete asks through the delete alert first. Both check isDone, so
 * the dialog closes only once.
 */
#include "core/dialogs/name_edit_dialog.h"

#include "core/controls/button_builders.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

// An empty `value` means a new name: the title is 新增 plus the kind, and the footer offers 取消 with
// no 删除 button.
NameEditDialog::NameEditDialog(const QString &kind, const QString &value, QWidget *parent)
    : FormDialog(value.isEmpty() ? QStringLiteral("新增") + kind : QStringLiteral("编辑") + kind,
                 Json{{"value", toStd(value)}}, parent),
      m_kind(kind), m_nameText(value),
      m_field(new TextInputField(QStringLiteral("请输入") + kind + QStringLiteral("名")))
{
  auto *box = new QWidget;
  box->setFixedSize(320, 100);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *row = new QHBoxLayout;
  TextLabel *label = plainText(kind + QStringLiteral("名"), Colors::black87, 14);
  label->setFixedWidth(70);
  row->addWidget(label);
  m_field->setFontSize(14);
  // A name of blanks is no name: refused before anything is sent.
  form().bindText(m_field, "value", requiredText(QStringLiteral("请输入") + kind + QStringLiteral("名")));
  row->addWidget(m_field, 1);
  column->addLayout(row);
  column->addStretch(1);

  // A stored name offers 删除 where a new one offers 取消.
  const bool isNew = m_nameText.isEmpty();
  // Stays empty for a new name, so the footer then gets no trailing buttons.
  QList<QWidget *> remove;
  if (!isNew)
    remove << flatTextButton(
        QStringLiteral("删除"), [this] { confirmDelete(); }, Colors::red);
  column->addLayout(footer({.onSubmit = [this] { submit(); }, .cancel = isNew, .trailing = remove}));
  contentLayout()->addWidget(box);
}

void NameEditDialog::submit()
{
  // A press after the dialog has closed does nothing, and a failed validation leaves the dialog
  // open with the field's error shown.
  if (isDone() || !validateForm())
    return;
  // The result comes from the form's bound "value", not from the field widget directly.
  done(Json{{"value", record()["value"]}});
}

QCoro::Task<void> NameEditDialog::confirmDelete()
{
  // The dialog may be destroyed while the alert is up; the guarded pointer then reads null and
  // nothing is touched after the await.
  QPointer<NameEditDialog> self = this;
  // Arguments named before the co_await (g++ 12 destroys its temporaries twice).
  const QString what = m_kind + QStringLiteral("「") + m_nameText + QStringLiteral("」");
  // For kind 分组 and name A, the alert names 分组「A」.
  const bool confirmed = co_await showDeleteConfirmAlert(what);
  if (confirmed && self && !self->isDone())
    self->done(Json{{"is_del", true}});
}

} // namespace tarvik
