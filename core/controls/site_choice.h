#pragma once

#include "core/base/json.h"

#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

class CardGridView;

// Pieces of the dialogs that choose websites: a column of site groups on a light grey panel, and
// website rows with a tick box.

// The first of a website's domains (a list, or one text with ";" between domains); empty when none.
QString firstSiteDomain(const Json &site);

// The light grey rounded panel that holds `grid` (the group cards) in its own scroll area.
QWidget *siteGroupPanel(CardGridView *grid);
// A group's card: its name in bold; the chosen one has a thicker indigo outline.
QWidget *siteGroupCard(const Json &group, bool chosen, std::function<void()> onTap, QWidget *parent);
void showSiteGroupChosen(QWidget *card, bool chosen);

// A website row: the title over `subtitle` (small, grey; left out when empty) and a tick box on the
// right. A tap on the row calls `onTap`; the box calls `onTicked` with its new value.
QWidget *siteTickCard(const Json &site, const QString &subtitle, bool ticked, std::function<void(bool)> onTicked,
                      std::function<void()> onTap, QWidget *parent);
void showSiteTicked(QWidget *card, bool ticked);

} // namespace tarvik
