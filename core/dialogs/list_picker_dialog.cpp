/*
 * Shows a one-level list of items and closes with the item map that was tapped. Each row stores
 * its item's id text as key and its position in m_items. Without onDelete a click picks at once.
 * With onDelete the pick waits one double-click interval on m_tapTimer, and a double tap cancels
 * it and runs the confirm-then-delete coroutine. m_deleting blocks both while that coroutine runs.
 */
#include "core/dialogs/list_picker_dialog.h"

#include "core/controls/icons.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QIcon nodeIcon()
{
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Colors::grey);
  p.setFont(iconFont(12));
  p.drawText(pixmap.rect(), Qt::AlignCenter, iconGlyph(Icons::minimize));
  return QIcon(pixmap);
}

// Only a numeric id equal to zero counts (0 or 0.0); such rows are not listed.
bool isZeroId(const Json &id)
{
  return id.is_number() && id.get<double>() == 0.0;
}

// Rows carry their item's position: many lists have no id at all (link groups), and a key that is
// empty for every row would always pick the first one.
constexpr int kItemIndexRole = Qt::UserRole + 1;

QString itemLabel(const Json &item)
{
  const Json &name = jsonAt(item, "name");
  // title is used only when name is null, so an empty name string is still shown as the label.
  return name.is_null() ? jsonText(jsonAt(item, "title")) : jsonText(name);
}

} // namespace

ListPickerDialog::ListPickerDialog(const QString &title, QWidget *emptyPlaceholder, const Json &items,
                                   ListPickerOptions options, QWidget *parent)
    : FormDialog(title, Json::object(), parent), m_items(items.is_array() ? items : Json::array()),
      m_options(std::move(options))
{
  m_tapTimer.setSingleShot(true);
  connect(&m_tapTimer, &QTimer::timeout, this, [this] { tapRow(m_pendingTap); });

  // Items that are not an array were replaced by an empty array above, so they also show the
  // placeholder.
  const bool hasItems = !m_items.empty();
  // The hint appears only when there is something to delete.
  if (hasItems && m_options.onDelete) {
    m_hint = smallText(QStringLiteral("单击选中、双击删除"));
    contentLayout()->addWidget(m_hint);
    contentLayout()->addSpacing(10);
  }
  auto *box = new QWidget;
  box->setFixedSize(m_options.width, m_options.height);
  auto *boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  if (!hasItems) {
    if (emptyPlaceholder)
      boxLayout->addWidget(emptyPlaceholder);
  } else {
    delete emptyPlaceholder; // handed over by the caller, and not shown
    m_list = new QListWidget;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(12, 12));
    m_list->setSpacing(0);
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { outline: none; font-size: 14px; }"
                       "QListWidget::item { padding: 10px 4px 10px 20px; border-radius: 4px; color: %1; }"
                       "QListWidget::item:hover { background: rgba(0,0,0,0.04); }"
                       "QListWidget::item:selected { background: rgba(63,81,181,0.12); color: %2; }")
            .arg(colorCss(Colors::black87), Colors::primary.name()));
    const QIcon icon = nodeIcon();
    // Preselection compares id text, so a value of 5 matches an item whose id is 5.
    const QString selected = m_options.value ? jsonText(*m_options.value) : QString();
    for (size_t index = 0; index < m_items.size(); ++index) {
      const Json &item = m_items[index];
      const Json &id = jsonAt(item, "id");
      if (isZeroId(id))
        continue;
      auto *node = new QListWidgetItem(icon, itemLabel(item), m_list);
      node->setData(Qt::UserRole, jsonText(id));
      // Skipped rows make row and index differ: for items [{"id":0},{"id":7}] row 0 stores index
      // 1.
      node->setData(kItemIndexRole, qint64(index));
      // When several ids match, the last matching row stays current.
      if (m_options.value && jsonText(id) == selected)
        m_list->setCurrentItem(node);
    }
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *node) {
      // Without onDelete there is no double tap to wait for.
      if (!m_options.onDelete) {
        tapRow(m_list->row(node));
        return;
      }
      if (m_deleting)
        return;
      // Within the interval after a double tap, the click reported by its release is ignored, so
      // it cannot start a new pick.
      if (m_sinceDoubleTap.isValid() && m_sinceDoubleTap.elapsed() < QApplication::doubleClickInterval())
        return;
      // A second tap may follow: the pick waits until it can no longer become a double tap.
      m_pendingTap = m_list->row(node);
      m_tapTimer.start(QApplication::doubleClickInterval());
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *node) {
      // Stops the pending pick, so the first tap of a double tap does not close the dialog.
      m_tapTimer.stop();
      m_sinceDoubleTap.start();
      if (m_options.onDelete)
        onItemDoubleTap(node->data(Qt::UserRole).toString());
    });
    boxLayout->addWidget(m_list);
  }
  contentLayout()->addWidget(box);
}

QStringList ListPickerDialog::keys() const
{
  QStringList list;
  if (m_list) {
    for (int i = 0; i < m_list->count(); ++i)
      list << m_list->item(i)->data(Qt::UserRole).toString();
  }
  return list;
}

QString ListPickerDialog::selectedKey() const
{
  if (!m_list || !m_list->currentItem())
    return {};
  return m_list->currentItem()->data(Qt::UserRole).toString();
}

void ListPickerDialog::onItemTap(const QString &key)
{
  const QStringList listed = keys();
  // An absent key gives -1, which tapRow ignores.
  tapRow(listed.indexOf(key));
}

void ListPickerDialog::tapRow(int row)
{
  // isDone stops a late timer or a repeated tap from closing the dialog twice.
  if (isDone() || !m_list || row < 0 || row >= m_list->count())
    return;
  const qint64 index = m_list->item(row)->data(kItemIndexRole).toLongLong();
  // done receives the item map itself, found through the stored index.
  if (index >= 0 && size_t(index) < m_items.size())
    done(m_items[size_t(index)]);
}

QCoro::Task<void> ListPickerDialog::onItemDoubleTap(QString key)
{
  if (!m_options.onDelete || m_deleting)
    co_return;
  // Set before the first await, so taps and more double taps are refused while the question or the
  // delete runs.
  m_deleting = true;
  // Checked after each await, since the dialog may be destroyed while the alert or the delete is
  // pending.
  QPointer<ListPickerDialog> self = this;
  QString label;
  // There is no break, so the label comes from the last item with that id.
  for (const Json &item : m_items) {
    if (jsonText(jsonAt(item, "id")) == key)
      label = itemLabel(item);
  }
  // A double tap is easily made by accident: deleting asks first.
  ConfirmAlertOptions ask;
  ask.title = QStringLiteral("删除");
  ask.description = QStringLiteral("是否删除「") + label + QStringLiteral("」？");
  ask.confirmText = QStringLiteral("删除");
  const bool confirmed = co_await Alerts::askConfirm(ask);
  if (!self)
    co_return;
  if (!confirmed) {
    self->m_deleting = false;
    co_return;
  }
  // The std::function is copied into the coroutine, so it survives the await even if the dialog
  // goes.
  const auto onDelete = self->m_options.onDelete;
  const bool deleted = co_await onDelete(key);
  if (!self)
    co_return;
  self->m_deleting = false;
  // m_items keeps the deleted item, so the stored indices of the remaining rows stay valid.
  if (!deleted || !self->m_list)
    co_return;
  for (int i = 0; i < self->m_list->count(); ++i) {
    if (self->m_list->item(i)->data(Qt::UserRole).toString() == key) {
      // Only the first row with the key is removed; takeItem detaches it and delete frees it.
      delete self->m_list->takeItem(i);
      break;
    }
  }
}

} // namespace tarvik
