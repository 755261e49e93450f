/*
 * Builds, from JSON records, the cards and the panel that dialogs use to choose site groups and
 * websites. The show functions update a card made earlier by the matching builder. They reach it
 * through its SelectableCard and, for tick cards, the LabeledCheckbox inside it, and do nothing
 * for any other widget.
 */
#include "core/controls/site_choice.h"

#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Used both when a group card is built and by showSiteGroupChosen, so a card looks the same
// whether it starts out chosen or is chosen later.
constexpr double kChosenBorder = 1.8;
constexpr double kPlainBorder = 0.5;

} // namespace

QString firstSiteDomain(const Json &site)
{
  const Json &domain = jsonAt(site, "domain");
  // A list gives its first element, and an empty list gives empty text. A text gives the part
  // before its first ';', so "a.com;b.com" gives "a.com", and a text without ';' is returned
  // whole.
  if (domain.is_array())
    return domain.empty() ? QString() : jsonText(domain.front());
  return jsonText(domain).section(u';', 0, 0);
}

QWidget *siteGroupPanel(CardGridView *grid)
{
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("groupPanel"));
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(
      QStringLiteral("#groupPanel { background: %1; border-radius: 5px; }").arg(Colors::subMenu.name()));
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  QScrollArea *area = cardScrollArea(grid);
  // The scroll area takes the panel's colour, so its background matches the rounded panel around
  // it.
  setScrollAreaColor(area, Colors::subMenu);
  column->addWidget(area);
  return panel;
}

QWidget *siteGroupCard(const Json &group, bool chosen, std::function<void()> onTap, QWidget *parent)
{
  auto *card = new SelectableCard(titleText(jsonText(jsonAt(group, "name"))), chosen ? kChosenBorder : kPlainBorder,
                                  chosen, QMargins(15, 0, 15, 0), parent);
  card->setCursor(Qt::PointingHandCursor);
  // With the card as the context, the connection ends when the card is destroyed.
  QObject::connect(card, &SelectableCard::clicked, card, std::move(onTap));
  return card;
}

void showSiteGroupChosen(QWidget *card, bool chosen)
{
  if (auto *frame = qobject_cast<SelectableCard *>(card)) {
    frame->setSelected(chosen);
    frame->setBorderWidth(chosen ? kChosenBorder : kPlainBorder);
  }
}

QWidget *siteTickCard(const Json &site, const QString &subtitle, bool ticked, std::function<void(bool)> onTicked,
                      std::function<void()> onTap, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(titleText(jsonText(jsonAt(site, "title"))));
  if (!subtitle.isEmpty())
    texts->addWidget(smallText(subtitle, {.color = Colors::grey, .maxLines = 1, .onTap = {}}));
  row->addLayout(texts, 1);
  auto *box = new LabeledCheckbox(ticked, 18);
  // The box reports its new value through onTicked; a tap on the row reaches onTap through the
  // card's clicked signal.
  box->setOnChanged(std::move(onTicked));
  row->addWidget(box, 0, Qt::AlignVCenter);
  // Tick cards keep the plain border width whether ticked or not; only the outline colour follows
  // the tick.
  auto *card = new SelectableCard(inner, kPlainBorder, ticked, QMargins(10, 8, 10, 8), parent);
  card->setCursor(Qt::PointingHandCursor);
  QObject::connect(card, &SelectableCard::clicked, card, std::move(onTap));
  return card;
}

void showSiteTicked(QWidget *card, bool ticked)
{
  if (auto *frame = qobject_cast<SelectableCard *>(card))
    frame->setSelected(ticked);
  // findChild searches recursively, so it reaches the box inside the inner row widget.
  if (auto *box = card->findChild<LabeledCheckbox *>())
    box->setValue(ticked);
}

} // namespace tarvik
