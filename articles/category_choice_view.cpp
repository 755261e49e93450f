/*
 * Shows and edits a category choice held as two lists, cate_keys and cate_list. Every change
 * rebuilds the whole flow: one chip per cate_list entry, then the add button. Adding goes through
 * the picker dialog behind the m_picking gate, and addCategoryToChoice refuses duplicates. Removal
 * uses the chip's uni_key. changed fires only after such an add or removal, never from setChoice
 * or setAddLink.
 */
#include "articles/category_choice_view.h"

#include "articles/category_keys.h"
#include "articles/category_picker_dialog.h"
#include "core/controls/button_builders.h"
#include "core/controls/flow_layout.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace tarvik {

namespace {

const QColor kChipBackground = QColor::fromRgba(0xFFEEF0FA);

Json emptyChoice()
{
  // Both lists are always present, so rebuild's m_choice["cate_list"] iterates an empty array
  // rather than a missing key.
  return Json{{"cate_keys", Json::array()}, {"cate_list", Json::array()}};
}

QWidget *chip(const QString &label, std::function<void()> onRemove)
{
  auto *chip = new QWidget;
  chip->setObjectName(QStringLiteral("categoryChip"));
  chip->setAttribute(Qt::WA_StyledBackground, true);
  chip->setStyleSheet(
      QStringLiteral("#categoryChip { background: %1; border-radius: 10px; }").arg(colorCss(kChipBackground)));
  auto *row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 5, 6, 5);
  row->setSpacing(4);
  TextLabel *text = plainText(label, Qt::black, 12);
  text->setMaxLines(1);
  text->setObjectName(QStringLiteral("chipLabel"));
  row->addWidget(text, 1);
  QToolButton *remove =
      iconButton(Icon{Icons::close, 14, Colors::accent}, std::move(onRemove), 16, QStringLiteral("删除"));
  remove->setObjectName(QStringLiteral("chipRemove"));
  row->addWidget(remove);
  chip->setFixedHeight(28);
  return chip;
}

} // namespace

CategoryChoiceView::CategoryChoiceView(QWidget *parent) : QWidget(parent), m_choice(emptyChoice())
{
  m_flow = new FlowLayout(8, 15, this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  rebuild();
}

void CategoryChoiceView::setChoice(const Json &form)
{
  m_choice = emptyChoice();
  // Only array values are copied: {"cate_keys": null} leaves that list empty.
  for (const char *key : {"cate_keys", "cate_list"}) {
    const Json &list = jsonAt(form, key);
    if (list.is_array())
      m_choice[key] = list;
  }
  rebuild();
}

void CategoryChoiceView::rebuild()
{
  m_flow->clearItems();
  m_chips.clear();
  for (const Json &entry : m_choice["cate_list"]) {
    const QString key = jsonText(jsonAt(entry, "uni_key"));
    // The chip's remove action captures the entry's uni_key by value, so it names the right
    // category after later rebuilds.
    QWidget *c = chip(categoryChipLabel(entry), [this, key] { removeCategory(key); });
    m_flow->addWidget(c);
    m_chips << c;
  }
  // The add button: an icon and its label in the accent colour.
  auto *button = new TapArea;
  button->setObjectName(QStringLiteral("addCategory"));
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(m_addTooltip);
  button->setFixedHeight(28);
  auto *row = new QHBoxLayout(button);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(2);
  row->addWidget(iconLabel(Icon{Icons::add, 18, Colors::accent}));
  TextLabel *label = plainText(m_addLabel, Colors::accent, 13);
  label->setMaxLines(1);
  row->addWidget(label);
  connect(button, &QAbstractButton::clicked, this, [this] { addPickedCategory(); });
  m_flow->addWidget(button);
  m_addButton = button;
  // Tells the parent layout to ask heightForWidth again, since the chip count may have changed the
  // wrapped height.
  updateGeometry();
}

void CategoryChoiceView::setAddLink(const QString &label, const QString &tooltip)
{
  m_addLabel = label;
  m_addTooltip = tooltip;
  rebuild();
}

QCoro::Task<void> CategoryChoiceView::addPickedCategory()
{
  // A second click while the picker is open is ignored.
  std::optional<ActionGate::Ticket> ticket = m_picking.tryEnter();
  if (!ticket)
    co_return;
  QPointer<CategoryChoiceView> self(this);
  const std::optional<Json> picked = co_await showArticleCategoryPickerDialog();
  // The view may be destroyed while the dialog is open, so everything after the await goes through
  // the guarded pointer.
  if (!self || !picked)
    co_return;
  // A false answer means the category is already chosen; nothing is rebuilt and changed is not
  // emitted.
  if (!addCategoryToChoice(self->m_choice, *picked)) {
    showErrorToast(QStringLiteral("当前分类已存在"));
    co_return;
  }
  self->rebuild();
  emit self->changed();
}

void CategoryChoiceView::removeCategory(const QString &key)
{
  removeCategoryFromChoice(m_choice, key);
  // The chip whose button was pressed goes once the press is over (rebuild defers deletion).
  rebuild();
  emit changed();
}

QStringList CategoryChoiceView::chipLabels() const
{
  QStringList labels;
  // Labels are found by their object name, set in chip.
  for (QWidget *c : m_chips)
    if (auto *label = c->findChild<TextLabel *>(QStringLiteral("chipLabel")))
      labels << label->text();
  return labels;
}

int CategoryChoiceView::heightForWidth(int width) const
{
  return m_flow->heightForWidth(width);
}

QSize CategoryChoiceView::sizeHint() const
{
  // Before the widget has a width, the height is computed for a width of 200.
  return QSize(200, heightForWidth(width() > 0 ? width() : 200));
}

} // namespace tarvik
