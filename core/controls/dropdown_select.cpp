/*
 * Wraps a QComboBox as a form field that picks one id from a JSON array of item objects. Both
 * setItems and setSelectedId rebuild the combo's entries from the stored items and make the
 * selected id current. A user activation goes through pick, which stores the id, reports the edit,
 * calls onChanged and then runs the validator to mark the outline. An icon-font arrow is laid over
 * the combo's arrow area and moved again by the event filter whenever the combo is resized or
 * shown.
 */
#include "core/controls/dropdown_select.h"

#include "core/controls/field_style.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The label of a choice; empty when the item is not offered.
QString choiceLabel(const Json &item)
{
  // Non-objects and empty objects get no label; a string "title" wins over a string "name", and a
  // field that is not a string counts as absent.
  if (!item.is_object() || item.empty())
    return {};
  const Json &title = jsonAt(item, "title");
  if (title.is_string())
    return toQString(title.get<std::string>());
  const Json &name = jsonAt(item, "name");
  if (name.is_string())
    return toQString(name.get<std::string>());
  return {};
}

bool isOffered(const Json &item)
{
  // Same test as choiceLabel without building the label; items failing it get no entry in
  // rebuildChoices.
  return item.is_object() && (jsonAt(item, "title").is_string() || jsonAt(item, "name").is_string());
}

} // namespace

DropdownSelect::DropdownSelect(const QString &hint, const QString &selectedId, const Json &items, QWidget *parent)
    : QWidget(parent), m_combo(new QComboBox), m_hint(hint), m_selectedId(selectedId)
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_combo->setPlaceholderText(hint);
  m_combo->setFont(textFont(14));
  m_combo->setStyleSheet(fieldStyleSheet(QStringLiteral("QComboBox"), QMargins(15, 13, 15, 13), 14) +
                         QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }"));
  // The filter watches the combo to re-place the arrow and to end live checking when focus leaves.
  m_combo->installEventFilter(this);
  layout->addWidget(m_combo);
  // The styled drop-down draws no arrow of its own: the icon font's stands in its place.
  m_arrow = new QLabel(iconGlyph(Icons::dropDown), m_combo);
  m_arrow->setObjectName(QStringLiteral("dropdownArrow"));
  m_arrow->setFont(iconFont(24));
  m_arrow->setAlignment(Qt::AlignCenter);
  m_arrow->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorCss(Colors::grey)));
  // Clicks on the arrow pass through to the combo beneath it.
  m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusProxy(m_combo);
  // activated is emitted for user choices, not for setCurrentIndex, so pick runs only when the
  // user picks.
  connect(m_combo, &QComboBox::activated, this, [this](int index) { pick(m_combo->itemData(index).toString()); });
  setItems(items);
}

void DropdownSelect::setHint(const QString &hint)
{
  m_hint = hint;
  m_combo->setPlaceholderText(hint);
}

void DropdownSelect::setItems(const Json &items)
{
  // Anything but an array becomes an empty array, so the combo is left with no entries.
  m_items = items.is_array() ? items : Json::array();
  rebuildChoices();
}

void DropdownSelect::rebuildChoices()
{
  m_syncing = true;
  m_combo->clear();
  // Stays -1 when no entry matches the selected id, so setCurrentIndex(-1) leaves nothing chosen
  // and the placeholder hint shows.
  int current = -1;
  for (const Json &item : m_items) {
    if (!isOffered(item))
      continue;
    const QString id = jsonText(jsonAt(item, "id"));
    QString label = choiceLabel(item);
    // A name shows its first line; the tooltip keeps it whole.
    if (!jsonAt(item, "title").is_string())
      label = label.section(QLatin1Char('\n'), 0, 0);
    m_combo->addItem(label, id);
    // The tooltip holds the whole label: a name "a\nb" shows as "a" in the list but "a\nb" in its
    // tooltip.
    m_combo->setItemData(m_combo->count() - 1, choiceLabel(item), Qt::ToolTipRole);
    // With duplicate ids, only the first matching entry becomes current.
    if (current < 0 && !m_selectedId.isEmpty() && id == m_selectedId)
      current = m_combo->count() - 1;
  }
  m_combo->setCurrentIndex(current);
  m_syncing = false;
}

void DropdownSelect::setSelectedId(const QString &id)
{
  m_selectedId = id;
  rebuildChoices();
}

QStringList DropdownSelect::choiceIds() const
{
  QStringList ids;
  for (int i = 0; i < m_combo->count(); ++i)
    ids << m_combo->itemData(i).toString();
  return ids;
}

QString DropdownSelect::shownText() const
{
  // With no current index the hint is reported rather than the combo's empty current text.
  return m_combo->currentIndex() < 0 ? m_hint : m_combo->currentText();
}

void DropdownSelect::pick(const QString &id)
{
  m_selectedId = id;
  // An id not among the offered choices gives index -1, clearing the combo's selection while
  // m_selectedId still holds that id.
  const int index = choiceIds().indexOf(id);
  m_syncing = true;
  m_combo->setCurrentIndex(index);
  m_syncing = false;
  reportEdit();
  if (m_onChanged)
    m_onChanged(id);
  // After a pick the control checks itself live.
  m_live = true;
  if (const std::optional<QString> error = checkError()) {
    // The toast is skipped while a busy overlay shows; the outline is marked invalid either way.
    if (overlayKind() != OverlayKind::Busy)
      showFailureToast(*error);
    setInvalid(true);
  } else {
    setInvalid(false);
  }
}

std::optional<QString> DropdownSelect::checkError()
{
  if (!m_validator)
    return std::nullopt;
  // An empty selected id reaches the validator as nullopt, so it can treat "nothing chosen" apart
  // from any id.
  return m_validator(m_selectedId.isEmpty() ? std::nullopt : std::optional<QString>(m_selectedId));
}

QWidget *DropdownSelect::outlinedEditor() const
{
  return m_combo;
}

void DropdownSelect::showFailureToast(const QString &message)
{
  // An empty message only marks the outline.
  if (!message.isEmpty())
    showErrorToast(message);
}

void DropdownSelect::placeArrow()
{
  QStyleOptionComboBox option;
  option.initFrom(m_combo);
  // The arrow's rectangle comes from the combo's style for the combo's current size, which is why
  // it is recomputed on resize and show.
  option.subControls = QStyle::SC_All;
  m_arrow->setGeometry(
      m_combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, m_combo));
}

bool DropdownSelect::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_combo && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    placeArrow();
  if (watched == m_combo && event->type() == QEvent::FocusOut)
    endLiveCheckOnLeaving(event);
  // Events are never consumed here; the combo still handles every one.
  return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
