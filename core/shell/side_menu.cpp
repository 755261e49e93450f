/*
 * Builds the side menu from a fixed table of sections: a dark rail of section destinations with
 * the logo, the account button and the version label, plus a panel listing the selected section's
 * entries. The global indices selectedMenuSection and selectedMenuEntry decide which rows are
 * highlighted and which panel shows. openFromRail changes them only after the Navigator agrees to
 * leave the open pages. sync compares a JSON fingerprint of what the rows show with the one stored
 * at the last rebuild: a change rebuilds every row, otherwise only the highlight is repainted. The
 * first-admin form arrives from outside through setFirstAdminSetup and is kept in a function-local
 * static.
 */
#include "core/shell/side_menu.h"

#include "core/base/app_state.h"
#include "core/base/session.h"
#include "core/controls/busy.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/tap_area.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/log_out.h"
#include "core/shell/logo_badge.h"
#include "core/shell/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The menu's fixed width is the rail alone (70) or the rail plus the panel (70 + 180 = 250) when
// the selected section has entries.
constexpr int kRailWidth = 70;
constexpr int kPanelWidth = 180;

// An "arg" key is added only for a non-null argument, so entries without one carry no "arg" and
// openFromRail passes std::nullopt for them.
Json entry(const char *name, const char *page, Json arg = nullptr)
{
  Json e{{"name", name}, {"page", page}};
  if (!arg.is_null())
    e["arg"] = std::move(arg);
  return e;
}

// A rail destination or sub-menu row: the click runs on release inside it; no hover shade (the
// selection alone is drawn).
TapArea *tapArea(std::function<void()> onTap)
{
  auto *area = new TapArea;
  area->setTransparentHighlight(true);
  // The callback is moved into the lambda, and the area is the connection's context, so the
  // connection ends when the area is deleted.
  QObject::connect(area, &TapArea::clicked, area, [onTap = std::move(onTap)] { onTap(); });
  return area;
}

// The version label: a double click clears the cache.
class VersionLabel : public QWidget {
public:
  explicit VersionLabel(std::function<void()> onDoubleTap) : m_onDoubleTap(std::move(onDoubleTap))
  {
    setToolTip(QStringLiteral("双击可清理软件缓存"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *caption = new QLabel(QStringLiteral("版本号"));
    caption->setFont(textFont(10));
    auto *version = new QLabel(QStringLiteral("v") + currentVersion);
    version->setTextFormat(Qt::PlainText);
    version->setFont(textFont(11));
    for (QLabel *label : {caption, version}) {
      label->setAlignment(Qt::AlignCenter);
      setTextColor(label, QColor(255, 255, 255, 0x8A));
      column->addWidget(label);
    }
  }

protected:
  // Accepting the double click and the press stops Qt from passing them on to the parent, which is
  // part of the drag area.
  void mouseDoubleClickEvent(QMouseEvent *event) override
  {
    event->accept();
    m_onDoubleTap();
  }
  void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
  std::function<void()> m_onDoubleTap;
};

// The selection moves only once the pages that close agreed to it.
QCoro::Task<void> openFromRail(Json item, int section, int entry)
{
  // The item is taken by value: rebuild can replace m_sections while this waits on confirmLeaving,
  // so a reference into it could dangle.
  const bool agreed = co_await Navigator::instance()->confirmLeaving();
  if (!agreed)
    co_return;
  // Both indices are written before the push, so the highlight and the panel match the page that
  // is opened.
  selectedMenuSection = section;
  selectedMenuEntry = entry;
  const Json &arg = jsonAt(item, "arg");
  Navigator::instance()->pushAndRemoveUntil(jsonText(jsonAt(item, "page")),
                                            arg.is_null() ? std::nullopt : std::optional<Json>(arg));
}

// The opener is empty until setFirstAdminSetup runs, and the account button checks for that before
// calling it.
std::function<void()> &firstAdminSetup()
{
  static std::function<void()> open;
  return open;
}

} // namespace

void setFirstAdminSetup(std::function<void()> open)
{
  firstAdminSetup() = std::move(open);
}

// The table is built afresh on each call. The first entries of 网站 and 文库 repeat their section's
// page and arg, so opening a section with entry 0 matches its first entry.
Json buildMenuSections()
{
  const Json allSites{{"gid", 0}, {"title", "全部网站"}, {"hide_back_button", true}};
  const Json allArticles{{"gid", 0}, {"title", "全部文章"}, {"hide_back_button", true}};
  Json sections = Json::array();
  // 开始 has an empty "sub", so while it is selected no panel is built and the menu is 70 px wide.
  sections.push_back(
      {{"name", "开始"}, {"title", "开始建站"}, {"icon", 0xF4C7}, {"page", "/"}, {"sub", Json::array()}});
  sections.push_back({{"name", "网站"},
                      {"title", "网站管理"},
                      {"icon", 0xF02B3},
                      {"page", "/site/web"},
                      {"arg", allSites},
                      {"sub",
                       {entry("全部网站", "/site/web", allSites), entry("网站分组", "/site/web_group"),
                        entry("服务器", "/site/host"), entry("CDN加速", "/site/cdn"), entry("广告代码", "/code/web"),
                        entry("内链外链", "/code/link"), entry("SEO推送", "/site/seo")}}});
  sections.push_back({{"name", "文库"},
                      {"title", "文库管理"},
                      {"icon", 0xF580},
                      {"page", "/article"},
                      {"arg", allArticles},
                      {"sub",
                       {entry("全部文章", "/article", allArticles), entry("关键词库", "/keyword"),
                        entry("分类", "/article/cate"), entry("图库", "/image"), entry("代码库", "/code"),
                        entry("接口设置", "/api"), entry("发布任务", "/article/publish")}}});
  sections.push_back(
      {{"name", "商品"},
       {"title", "商品管理"},
       {"icon", 0xF01E0},
       {"page", "/product"},
       {"arg", {{"gid", 0}, {"title", "全部商品"}, {"hide_back_button", true}}},
       {"sub",
        {entry("全部商品", "/product", {{"title", "全部商品"}, {"hide_back_button", true}}),
         entry("分类", "/product/cate"), entry("标签", "/product/tag"), entry("发布任务", "/product/publish")}}});
  // buildRail draws no destination for 设置, but it still holds a table index, so rail indices stay
  // table indices.
  sections.push_back({{"name", "设置"},
                      {"title", "设置"},
                      {"icon", nullptr},
                      {"page", "/setting/admin"},
                      {"sub", {entry("用户管理", "/setting/admin")}}});
  return sections;
}

// A negative index counts from the end: with the five sections, -1 gives index 4 (设置), while -6
// gives -1 and returns null, as does 5.
Json selectedSection(const Json &sections)
{
  const int count = int(sections.size());
  int index = selectedMenuSection;
  if (index < 0)
    index += count;
  if (index < 0 || index >= count)
    return nullptr;
  return sections[size_t(index)];
}

// Routes are kept in order of first appearance: "/site/web" is both the 网站 section's page and its
// first entry's page, but it is listed once.
QStringList menuRoutes()
{
  QStringList routes;
  const auto add = [&routes](const Json &item) {
    const QString page = jsonText(jsonAt(item, "page"));
    if (!routes.contains(page))
      routes << page;
  };
  for (const Json &section : buildMenuSections()) {
    add(section);
    for (const Json &entry : jsonAt(section, "sub"))
      add(entry);
  }
  return routes;
}

bool selectedSectionHasEntries()
{
  const Json section = selectedSection(buildMenuSections());
  return section.is_object() && !jsonAt(section, "sub").empty();
}

// The constructor only installs an empty row with no margins; rebuild fills it.
SideMenu::SideMenu(QWidget *parent) : WindowDragArea(parent)
{
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  rebuild();
}

// What the built rows show besides the highlight.
QString SideMenu::builtState() const
{
  // The fingerprint is the dump of an array holding the section index, whether the admin id is 0,
  // the logo, the site URL and show_version. These choose the panel, the account button, the logo
  // tap and the version label. selectedMenuEntry is not part of it, so a change of entry alone
  // only repaints.
  const Json &config = GlobalState::backendConfig;
  const Json shown{selectedMenuSection, jsonInt(jsonAt(GlobalState::currentAdmin, "id")) == 0, jsonAt(config, "logo"),
                   jsonAt(config, "site_url"), jsonAt(config, "show_version")};
  return QString::fromStdString(shown.dump());
}

void SideMenu::sync()
{
  if (builtState() != m_builtState)
    rebuild();
  else
    showSelection();
}

void SideMenu::rebuild()
{
  m_sections = buildMenuSections();
  m_builtState = builtState();
  // The row lists are cleared before the widgets go, so showSelection never touches labels that
  // are being removed.
  m_destinations.clear();
  m_entries.clear();
  QLayout *row = layout();
  while (QLayoutItem *item = row->takeAt(0)) {
    // deleteLater lets a widget whose signal is still being handled finish before it is freed.
    if (QWidget *w = item->widget())
      w->deleteLater();
    delete item;
  }
  row->addWidget(buildRail());
  if (QWidget *panel = buildSubMenuPanel())
    row->addWidget(panel);
  setFixedWidth(kRailWidth + (selectedSectionHasEntries() ? kPanelWidth : 0));
  showSelection();
}

void SideMenu::showSelection()
{
  // Rail rows compare their table index with selectedMenuSection. Panel rows compare with
  // selectedMenuEntry, since the panel belongs to the selected section.
  for (const Row &row : std::as_const(m_destinations)) {
    const bool selected = row.index == selectedMenuSection;
    const QColor color = selected ? QColor(Qt::white) : QColor(255, 255, 255, 0x99);
    QFont font = textFont(13, selected ? QFont::Medium : QFont::Normal);
    if (selected)
      font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    row.label->setFont(font);
    setTextColor(row.icon, color);
    setTextColor(row.label, color);
  }
  for (const Row &row : std::as_const(m_entries)) {
    const bool selected = row.index == selectedMenuEntry;
    const QColor fg = selected ? Colors::primary : Colors::subMenuText;
    row.area->setBackground(selected ? Colors::subMenuSelected : Colors::subMenu, 5);
    setTextColor(row.icon, fg);
    setTextColor(row.label, fg);
  }
}

QWidget *SideMenu::buildRail()
{
  auto *rail = new QWidget;
  rail->setObjectName(QStringLiteral("rail"));
  rail->setFixedWidth(kRailWidth);
  fillBackground(rail, Colors::rail);
  auto *column = new QVBoxLayout(rail);
  column->setContentsMargins(0, 38, 0, 5);
  column->setSpacing(0);
  column->addWidget(buildLogo(), 0, Qt::AlignHCenter);
  column->addSpacing(20);

  // Each destination keeps the table index i rather than its position in the rail, so skipping 设置
  // leaves indices aligned with m_sections and selectedMenuSection.
  for (int i = 0; i < int(m_sections.size()); ++i) {
    const Json &section = m_sections[size_t(i)];
    if (jsonText(jsonAt(section, "name")) == QStringLiteral("设置"))
      continue;
    auto *destination = tapArea([this, i] { onSectionSelected(i); });
    destination->setObjectName(QStringLiteral("section:") + jsonText(jsonAt(section, "name")));
    destination->setFixedHeight(64);
    auto *inner = new QVBoxLayout(destination);
    inner->setContentsMargins(0, 8, 0, 8);
    inner->setSpacing(4);
    auto *icon = new QLabel(iconGlyph(uint(jsonInt(jsonAt(section, "icon")))));
    icon->setFont(iconFont(24));
    auto *label = new QLabel(jsonText(jsonAt(section, "name")));
    for (QLabel *l : {icon, label}) {
      l->setAlignment(Qt::AlignCenter);
      inner->addWidget(l);
    }
    m_destinations.append(Row{i, destination, icon, label});
    column->addWidget(destination);
  }
  column->addStretch(1);
  column->addWidget(buildAccountButton(), 0, Qt::AlignHCenter);
  column->addSpacing(17);
  if (QWidget *version = buildVersionLabel())
    column->addWidget(version, 0, Qt::AlignHCenter);
  return rail;
}

QWidget *SideMenu::buildLogo()
{
  const Json &config = GlobalState::backendConfig;
  auto *logo = new LogoBadge(jsonText(jsonAt(config, "logo")));
  const QString siteUrl = jsonText(jsonAt(config, "site_url"));
  // The logo is tappable only when the configuration has a non-empty site URL.
  if (!siteUrl.isEmpty())
    logo->setOnTap([siteUrl] { openInBrowser(siteUrl); });
  return logo;
}

QWidget *SideMenu::buildAccountButton()
{
  auto *button = new QToolButton;
  button->setAutoRaise(true);
  button->setFont(iconFont(24));
  button->setFixedSize(40, 40);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }"
                                       "QToolButton:hover { background: rgba(255,255,255,0.08); border-radius: 20px; }")
                            .arg(colorCss(QColor(255, 255, 255, 0x99))));
  // An admin id of 0 means no administrator exists yet. The button then opens the registered
  // first-admin form, but only with a session key and an opener set; otherwise the click does
  // nothing.
  if (jsonInt(jsonAt(GlobalState::currentAdmin, "id")) == 0) {
    button->setObjectName(QStringLiteral("firstAdminButton"));
    button->setText(iconGlyph(Icons::adminAccount));
    button->setToolTip(QStringLiteral("设置管理员"));
    connect(button, &QToolButton::clicked, this, [] {
      if (sessionKey.isEmpty() || !firstAdminSetup())
        return;
      firstAdminSetup()();
    });
  } else {
    button->setObjectName(QStringLiteral("logOutButton"));
    button->setText(iconGlyph(Icons::logOut));
    button->setToolTip(QStringLiteral("退出"));
    // Logging out asks first, naming the current username in the confirmation.
    connect(button, &QToolButton::clicked, this, [] {
      ConfirmAlertOptions options;
      options.title = QStringLiteral("退出登录");
      options.description = QStringLiteral("是否退出当前账号 ") +
                            jsonText(jsonAt(GlobalState::currentAdmin, "username")) + QStringLiteral(" ?");
      options.confirmText = QStringLiteral("退出");
      Alerts::showConfirmAlert(
          [](AlertBox *alert) -> QCoro::Task<void> {
            // The alert is a layer of the window, not a page: it closes before the stack is replaced.
            alert->close();
            logOut();
            co_return;
          },
          options);
    });
  }
  return button;
}

QWidget *SideMenu::buildVersionLabel()
{
  const Json &shown = jsonAt(GlobalState::backendConfig, "show_version");
  // The label is left out only when show_version is the boolean false; a missing or non-boolean
  // value still shows it.
  if (shown.is_boolean() && !shown.get<bool>())
    return nullptr;
  auto *label = new VersionLabel([this] { clearCacheNow(); });
  label->setObjectName(QStringLiteral("versionLabel"));
  return label;
}

void SideMenu::clearCacheNow()
{
  bool cleared = false;
  {
    BusyScope spinner(QStringLiteral("正在清理缓存"));
    cleared = Session::instance()->clearSettingsKeepingToken();
  }
  if (cleared)
    showSuccessToast(QStringLiteral("缓存清理成功"));
  else
    showErrorToast(QStringLiteral("缓存清理失败"));
}

QWidget *SideMenu::buildSubMenuPanel()
{
  // Returns null when no section is selected or the section has no entries; rebuild then adds the
  // rail alone.
  const Json section = selectedSection(m_sections);
  if (!section.is_object() || jsonAt(section, "sub").empty())
    return nullptr;
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("subMenu"));
  panel->setFixedWidth(kPanelWidth);
  fillBackground(panel, Colors::subMenu);
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  // Together with the 16 px top margin, this puts the title 63 px below the panel's top.
  column->addSpacing(47);
  auto *title = new QLabel(jsonText(jsonAt(section, "title")));
  title->setFont(textFont(18));
  setTextColor(title, Colors::black87);
  column->addWidget(title);
  column->addSpacing(20);
  const Json &entries = jsonAt(section, "sub");
  for (int i = 0; i < int(entries.size()); ++i) {
    auto *row = tapArea([this, i] { onSubEntryTap(i); });
    row->setObjectName(QStringLiteral("entry:") + jsonText(jsonAt(entries[size_t(i)], "name")));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(5, 5, 5, 5);
    line->setSpacing(5);
    auto *icon = new QLabel(iconGlyph(Icons::entry));
    icon->setFont(iconFont(11));
    auto *name = new QLabel(jsonText(jsonAt(entries[size_t(i)], "name")));
    name->setFont(textFont(14));
    line->addWidget(icon);
    line->addWidget(name, 1);
    m_entries.append(Row{i, row, icon, name});
    column->addWidget(row);
    column->addSpacing(10);
  }
  column->addStretch(1);
  return panel;
}

void SideMenu::onSectionSelected(int index)
{
  // Ignored without a session key. Otherwise it opens the section's own page and arg and selects
  // its entry 0.
  if (sessionKey.isEmpty())
    return;
  if (index < 0 || index >= int(m_sections.size()))
    return;
  const Json &section = m_sections[size_t(index)];
  openFromRail(section, index, 0);
}

void SideMenu::onSubEntryTap(int index)
{
  // The entry is looked up in the selected section, the one the panel was built from; an
  // out-of-range index is ignored.
  const Json section = selectedSection(m_sections);
  const Json &entries = jsonAt(section, "sub");
  if (index < 0 || index >= int(entries.size()))
    return;
  openFromRail(entries[size_t(index)], selectedMenuSection, index);
}

} // namespace tarvik
