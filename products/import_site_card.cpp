/*
 * Draws one website in the product import list and lays an import's progress over it. The
 * constructor builds the name, domains and import button, plus the dark running box and the corner
 * stop button, which start hidden. setLog shows or hides both from the website's log entry, and
 * placeRunning, called from setLog and on every resize, keeps them placed and above the card's
 * content. Both buttons only emit signals carrying the site id; the listener runs or stops the
 * import.
 */
#include "products/import_site_card.h"

#include "core/controls/button_builders.h"
#include "core/controls/corner_button.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/task_spinner.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvik {

namespace {

QString domainsOf(const Json &site)
{
  const Json &domains = jsonAt(site, "domain");
  // A domain that is not an array is shown as its text; an array such as ["a.com","b.com"] reads
  // "a.com b.com".
  if (!domains.is_array())
    return jsonText(domains);
  QStringList names;
  for (const Json &domain : domains)
    names.append(jsonText(domain));
  return names.join(u' ');
}
} // namespace

ImportSiteCard::ImportSiteCard(const Json &site, QWidget *parent)
    : SelectableCard(new QWidget, 0.5, false, QMargins(12, 8, 8, 8), parent), m_id(jsonInt(jsonAt(site, "id"))),
      m_title(jsonText(jsonAt(site, "title")))
{
  setFixedHeight(Height);
  auto *row = rowOf(child(), 8);
  auto *names = new QWidget;
  auto *column = columnOf(names, 5);
  column->addWidget(titleText(m_title));
  column->addWidget(smallText(QStringLiteral("域名:") + domainsOf(site), {.color = {}, .maxLines = 2, .onTap = {}}));
  column->addStretch();
  row->addWidget(names, 1);
  m_import = iconButton(
      Icon{Icons::pack, 22, {}}, [this] { emit importRequested(m_id); }, std::nullopt, QStringLiteral("导入所有商品"));
  row->addWidget(m_import, 0, Qt::AlignVCenter);

  // The running box is a child of the card outside any layout, so it floats over the row and
  // placeRunning must size it by hand.
  m_running = new QWidget(this);
  m_running->setObjectName(QStringLiteral("importRunning"));
  m_running->setAttribute(Qt::WA_StyledBackground, true);
  m_running->setStyleSheet(QStringLiteral("#importRunning { background: rgba(0, 0, 0, 190); border-radius: 4px; }"));
  auto *runningColumn = new QVBoxLayout(m_running);
  runningColumn->setContentsMargins(12, 6, 12, 6);
  runningColumn->setSpacing(4);
  runningColumn->addWidget(new TaskSpinner(16, Qt::white), 0, Qt::AlignHCenter);
  m_message = smallText({}, {.color = Qt::white, .maxLines = 2, .onTap = {}});
  runningColumn->addWidget(m_message);
  m_running->hide();

  m_stop = cornerCloseButton(
      QStringLiteral("停止导入"), [this] { emit stopRequested(m_id); }, this);
  m_stop->hide();
}

void ImportSiteCard::setLog(const Json &entry)
{
  // Any object counts as a running import, even one without msg; null or any other type hides the
  // box and the stop button.
  const bool running = entry.is_object();
  m_message->setText(running ? jsonText(jsonAt(entry, "msg")) : QString());
  m_running->setVisible(running);
  m_stop->setVisible(running);
  placeRunning();
}

bool ImportSiteCard::showsImport() const
{
  // isHidden is used because it reflects setLog even while the card itself is not on screen.
  return !m_running->isHidden();
}

QString ImportSiteCard::importMessage() const
{
  return m_message->text().remove(QChar(0x200B));
}

void ImportSiteCard::resizeEvent(QResizeEvent *event)
{
  SelectableCard::resizeEvent(event);
  placeRunning();
}

void ImportSiteCard::placeRunning()
{
  // As high as the card and as wide as what it shows, at the right end beside the buttons and
  // never past the card's middle: the site's name and domains stay readable beside it.
  constexpr int kButtons = 40; // the import button and the stop button in the corner
  // Room is half the card minus the buttons, but at least 120, which keeps the clamp's bounds
  // ordered. At width 400 the room is 160, so a 250-wide hint shrinks to 160 and the box starts at
  // x 200. At width 200 the box is 120 wide and starts at x 40.
  const int room = std::max(120, this->width() / 2 - kButtons);
  const int width = std::clamp(m_running->sizeHint().width(), 120, room);
  m_running->setGeometry(std::max(0, this->width() - kButtons - width), 0, width, height());
  // The stop button sits 6 pixels in from the card's bottom-right corner.
  m_stop->move(this->width() - m_stop->width() - 6, height() - m_stop->height() - 6);
  // Raising keeps both above the card's content, since the running box and the stop button are
  // siblings of it.
  m_running->raise();
  m_stop->raise();
}

} // namespace tarvik
