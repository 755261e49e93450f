#include "websites/code_list_page.h"

#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "websites/website_requests.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr uint kSearchIcon = 0xE8B6;
constexpr uint kAddIcon = 0xE145;
constexpr uint kChevronIcon = 0xE5CC;
} // namespace

CodeListPage::CodeListPage(Kind kind, QWidget *parent) : QWidget(parent), m_kind(std::move(kind)), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_frame->setTitle(m_kind.title);

  m_entries = new PagedList(this, {m_kind.listKey, 0, m_kind.idKey, true, {}},
                            [this, search = m_kind.search](qint64, qint64) { return search(m_keyword); });

  auto *searchBox = new QWidget;
  searchBox->setFixedWidth(270);
  auto *searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(0, 0, 0, 0);
  searchRow->setSpacing(2);
  m_search = new TextInputField(QStringLiteral("搜索网站域名、标题..."));
  m_search->setFontSize(13);
  m_search->setContentPadding(QMargins(10, 6, 10, 6));
  m_search->setOnChanged([this](const QString &text) { m_keyword = text; });
  searchRow->addWidget(m_search, 1);
  QToolButton *go = iconButton(Icon{kSearchIcon, 20, {}}, [this] { search(); }, 24, QStringLiteral("搜索"));
  go->setObjectName(QStringLiteral("searchCodeList"));
  searchRow->addWidget(go);

  QWidget *add = iconTextButton(plainText(QStringLiteral("新增"), Qt::white, 14, QFont::Bold), [this] { addEntry(); },
                                iconLabel(Icon{kAddIcon, 18, Qt::white}), QMargins(12, 5, 8, 5), m_kind.addTooltip, 2);
  add->setObjectName(QStringLiteral("addCodeEntry"));
  add->setStyleSheet(QStringLiteral("#addCodeEntry { background: %1; border-radius: 14px; }").arg(colorCss(Colors::accent)));
  add->setAttribute(Qt::WA_StyledBackground, true);
  auto *gap = new QWidget;
  gap->setFixedWidth(40);
  m_frame->setActions({searchBox, gap, add});

  m_grid = new CardGridView({300, 3.0, 100, 12, QMargins(0, 0, 0, 12)});
  m_grid->setSource(m_entries);
  m_grid->setCardFactory([this](const Json &entry, QWidget *) { return buildCard(entry); });
  m_grid->setEmptyPlaceholder(m_kind.emptyMessage);
  m_frame->setBody(cardScrollArea(m_grid));
}

void CodeListPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!m_started) {
    m_started = true;
    m_entries->reload();
  }
}

QWidget *CodeListPage::buildCard(const Json &entry)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(14, 0, 8, 0);
  row->addWidget(titleText(m_kind.label(entry)), 1);
  row->addWidget(iconLabel(Icon{kChevronIcon, 20, Colors::grey}));
  auto *card = new SelectableCard(inner, 0.5, false);
  card->setCursor(Qt::PointingHandCursor);
  connect(card, &SelectableCard::clicked, this, [this, entry] { openEntry(entry); });
  return card;
}

QCoro::Task<bool> CodeListPage::search()
{
  co_return co_await m_entries->reload();
}

QCoro::Task<void> CodeListPage::openEntry(Json entry)
{
  QPointer<CodeListPage> self(this);
  const Json id = jsonAt(entry, m_kind.idKey.c_str());
  Json args = Json::object();
  args[m_kind.detailKey] = id;
  const Json result = co_await Navigator::instance()->push(m_kind.detailRoute, args);
  if (!self || !result.is_object() || result.empty())
    co_return;
  if (result.contains("is_delete")) {
    m_entries->remove(id);
  } else if (m_kind.takeReturnedMap) {
    // The detail page hands back its item; the entry keeps its place and its id.
    Json shown = result;
    shown[m_kind.idKey] = id;
    m_entries->replace(shown);
  }
}

QCoro::Task<void> CodeListPage::addEntry()
{
  QPointer<CodeListPage> self(this);
  co_await Navigator::instance()->push(m_kind.detailRoute);
  if (self && Navigator::instance()->currentPage() == self)
    Navigator::instance()->pushReplacement(m_kind.route);
}

CodeListPage *newAdCodeListPage()
{
  return new CodeListPage({QStringLiteral("广告和代码"), QStringLiteral("/code/web"), QStringLiteral("/code/web_detail"), "code_id",
                           "code_list", "id", QStringLiteral("新增代码"), QStringLiteral("暂无代码，点击右上角新增代码。"),
                           [](const Json &entry) { return jsonText(jsonAt(entry, "name")); },
                           [](QString keyword) { return searchAdCodes(keyword); }, true});
}

CodeListPage *newLinkGroupListPage()
{
  return new CodeListPage({QStringLiteral("内链外链"), QStringLiteral("/code/link"), QStringLiteral("/code/link_detail"), "gid",
                           "link_list", "gid", QStringLiteral("新增链接组"), QStringLiteral("暂无链接，点击右上角新增链接。"),
                           [](const Json &entry) { return QString::number(jsonInt(jsonAt(entry, "gid"))); },
                           [](QString keyword) { return searchLinkGroups(0, keyword); }, false});
}

} // namespace tarvik
