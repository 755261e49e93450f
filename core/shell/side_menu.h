#pragma once

#include "core/base/json.h"
#include "core/shell/window_drag_area.h"

#include <QStringList>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace tarvik {

// The fixed menu: sections with "name", "title", "icon", "page", optional "arg" and "sub" entries.
Json buildMenuSections();
// The section `selectedMenuSection` names (negative counts from the end); null when out of range.
Json selectedSection(const Json &sections);
// Every route the rail opens (its sections and their entries), each once, in table order.
QStringList menuRoutes();
// True when the selected section has sub-menu entries (the 180 px panel shows).
bool selectedSectionHasEntries();

// What the rail's account button opens while no administrator exists. The accounts layer, which
// owns that form, hands it over when it registers its pages; without it the button does nothing.
void setFirstAdminSetup(std::function<void()> open);

class TapArea;

// The dark rail with the sub-menu panel of the selected section.
class SideMenu : public WindowDragArea {
  Q_OBJECT
public:
  explicit SideMenu(QWidget *parent = nullptr);
  // Brings the menu in line with the selection, the administrator and the configuration. A new
  // highlight is set on the existing rows, so it shows in the same frame as the page it belongs
  // to; the rows are built again only when the section, the administrator or the configuration
  // they show changed.
  void sync();

  void onSectionSelected(int index);
  void onSubEntryTap(int index);
  void clearCacheNow(); // what a double click on the version label runs

private:
  struct Row {
    int index = 0; // of the section (rail) or the entry (sub-menu)
    TapArea *area = nullptr;
    QLabel *icon = nullptr;
    QLabel *label = nullptr;
  };
  QString builtState() const;
  void rebuild();
  void showSelection();
  QWidget *buildRail();
  QWidget *buildSubMenuPanel();
  QWidget *buildLogo();
  QWidget *buildAccountButton();
  QWidget *buildVersionLabel();
  Json m_sections;
  QString m_builtState;
  QList<Row> m_destinations;
  QList<Row> m_entries;
};

} // namespace tarvik
