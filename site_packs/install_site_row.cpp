/*
 * Lays out one website row as a two-line grid. Column 0 holds the "网站N" label. Line one holds the
 * domain field and, when removal is allowed, a remove icon. Line two holds the title field, the
 * group select and, for a random pack only, the pack select. Every edit goes straight to the
 * matching handler. The row keeps no values of its own, so the owner's data is the only copy, and
 * the row shows new data only when it is rebuilt.
 */
#include "site_packs/install_site_row.h"

#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/icons.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"

#include <QGridLayout>
#include <QToolButton>

namespace tarvik {

namespace {

constexpr int selectWidth = 120;
const QMargins fieldPadding{12, 11, 12, 11};

// Builds a padded field showing `text`; edits after that are reported to `edited`.
TextInputField *rowField(const QString &hint, const QString &text, std::function<void(const QString &)> edited)
{
  auto *field = new TextInputField(hint);
  field->setContentPadding(fieldPadding);
  field->setInitialValue(text);
  field->setOnChanged(std::move(edited));
  return field;
}

// Returns the first record whose "id" text equals `id`. It gives null when none matches or
// `records` is not an array, and callers check `is_object` before use.
Json recordById(const Json &records, const QString &id)
{
  if (records.is_array())
    for (const Json &record : records)
      if (jsonText(jsonAt(record, "id")) == id)
        return record;
  return nullptr;
}

} // namespace

InstallSiteRow::InstallSiteRow(int index, const Json &row, const Json &groups, const std::optional<Json> &packs,
                               Handlers handlers, QWidget *parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("installSiteRow"));
  setFixedHeight(height);
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(0, 2, 4, 6);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);

  // `index` starts at zero while the label starts at one, so index 0 shows "网站1".
  TextLabel *label = plainText(QStringLiteral("网站") + QString::number(index + 1), Colors::black87, 14);
  label->setFixedWidth(62);
  grid->addWidget(label, 0, 0, Qt::AlignVCenter);

  m_domain =
      rowField(QStringLiteral("输入网站域名,多个域名用;隔开"), jsonText(jsonAt(row, "domain")), handlers.domainEdited);
  m_domain->setObjectName(QStringLiteral("domainField"));
  auto *domainLine = new QHBoxLayout;
  domainLine->setSpacing(6);
  domainLine->addWidget(m_domain, 1);
  if (handlers.removed) {
    QToolButton *remove =
        iconButton(Icon{Icons::removeCircle, 20, Colors::grey}, handlers.removed, 28, QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("removeSiteRow"));
    m_remove = remove;
    domainLine->addWidget(remove);
  }
  grid->addLayout(domainLine, 0, 1);

  auto *detailLine = new QHBoxLayout;
  detailLine->setSpacing(6);
  m_title = rowField(QStringLiteral("网站标题-副标题，用-隔开"), jsonText(jsonAt(row, "title")), handlers.titleEdited);
  m_title->setObjectName(QStringLiteral("titleField"));
  detailLine->addWidget(m_title, 1);
  // The select starts on the row's `gid` (as text) and lists `groups`.
  m_group = new DropdownSelect(QStringLiteral("默认分组"), jsonText(jsonAt(row, "gid")), groups);
  m_group->setObjectName(QStringLiteral("groupSelect"));
  m_group->setFixedWidth(selectWidth);
  // The chosen id text becomes an integer. Text that does not parse gives 0 from `toLongLong`.
  m_group->setOnChanged([chosen = handlers.groupChosen](const QString &id) {
    if (chosen)
      chosen(id.toLongLong());
  });
  detailLine->addWidget(m_group);
  if (packs) {
    // The pack select starts on the id inside the row's `app_pack`.
    m_pack = new DropdownSelect(QStringLiteral("主题站包"), jsonText(jsonAt(jsonAt(row, "app_pack"), "id")), *packs);
    m_pack->setObjectName(QStringLiteral("packSelect"));
    m_pack->setFixedWidth(selectWidth);
    // The pack list is captured by copy, so lookups use the list the row was built with. The
    // handler gets the whole pack record, and an id that matches none is ignored.
    m_pack->setOnChanged([chosen = handlers.packChosen, list = *packs](const QString &id) {
      const Json pack = recordById(list, id);
      if (chosen && pack.is_object())
        chosen(pack);
    });
    detailLine->addWidget(m_pack);
  }
  if (handlers.removed)
    detailLine->addSpacing(28 + 6); // level with the domain field, which gives way to the remove icon
  grid->addLayout(detailLine, 1, 1);
  grid->setColumnStretch(1, 1);
}

} // namespace tarvik
