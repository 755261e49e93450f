/*
 * Shows the websites of status 1 or 2 as tickable cards, each with its own price rule, and sends
 * the ticked ones as one publish task for the target products. The PagedList fetches the sites,
 * and the CardGridView builds one card per site through makeCard. Each card's checkbox and two
 * fields write into m_rules, which lives as long as the dialog, so a card built again starts from
 * what was typed before. m_pane switches between the placeholder and the chooser whenever the
 * list's state or rows change. submit asks m_rules for the entries and stops with a toast on a
 * rule error or when no site is ticked; otherwise it hands the rest to the static send, which
 * holds the dialog only through a QPointer.
 */
#include "products/product_publish_dialog.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/paged_list.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr int PublishBodyWidth = 660;
constexpr int PublishBodyHeight = 430;
// The card height is fixed for the grid, so the head, both rule rows and their spacing must fit in
// 130 px.
constexpr int CardHeight = 130;

// `domain` may be an array or a single value. An array gives its first element, and an empty array
// gives an empty text; any other value goes through jsonText as it is.
QString firstDomain(const Json &site)
{
  const Json &domains = jsonAt(site, "domain");
  if (domains.is_array())
    return domains.empty() ? QString() : jsonText(domains.front());
  return jsonText(domains);
}

// "原价加：" or "原价乘：" with its 70 px field, at the card's right edge.
QWidget *ruleRow(const QString &label, TextInputField *field)
{
  auto *row = new QWidget;
  auto *layout = rowOf(row, 6);
  layout->addStretch(1);
  layout->addWidget(smallText(label));
  layout->addWidget(field);
  return row;
}

// The field starts with the rule's stored text, so a card the grid rebuilds shows what was typed
// into it earlier.
TextInputField *ruleField(const QString &hint, const QString &text, const QString &name)
{
  auto *field = new TextInputField(hint);
  field->setObjectName(name);
  field->setFontSize(12);
  field->setContentPadding(QMargins(6, 4, 6, 4));
  field->setFixedWidth(70);
  field->setInitialValue(text);
  return field;
}
} // namespace

ProductPublishDialog::ProductPublishDialog(ProductTarget target, QWidget *parent)
    : FormDialog(QStringLiteral("批量发布商品"), Json::object(), parent), m_target(std::move(target))
{
  auto *body = new QWidget;
  body->setFixedSize(PublishBodyWidth, PublishBodyHeight);
  auto *column = columnOf(body, 10);

  // The fetch ignores both page arguments and always asks for statuses 1 and 2; the rows are read
  // under `web_list`.
  m_sites = new PagedList(this, PagedList::Options{.listKey = "web_list", .pageSize = 0}, [](qint64, qint64) {
    return searchSitesByStatus({1, 2});
  });
  m_grid = new CardGridView(CardGridView::Geometry{
      .maxCardWidth = 300, .aspect = 0, .cardHeight = CardHeight, .spacing = 10, .margins = QMargins(2, 2, 2, 2)});
  m_grid->setSource(m_sites);
  m_grid->setCardFactory([this](const Json &site, QWidget *parent) { return makeCard(site, parent); });
  m_grid->setEmptyPlaceholder(QStringLiteral("暂无网站，请先创建或导入网站。"));

  auto *chooser = new QWidget;
  auto *chooserColumn = columnOf(chooser, 10);
  chooserColumn->addWidget(cardScrollArea(m_grid), 1);
  chooserColumn->addWidget(plainText(QStringLiteral("*原价加与原价乘同时设置取价格最高值"), Colors::black54, 13));
  // The footer's submit button is kept in m_submit so that send can disable it while the request
  // runs.
  chooserColumn->addLayout(footer({.onSubmit = [this] { submit(); }}));
  m_submit = FormDialog::submitButton();

  // Index 0 is the placeholder and index 1 the chooser; showSites and showsPlaceholder depend on
  // this order.
  m_pane = new QStackedWidget;
  m_pane->addWidget(new EmptyPlaceholder(QStringLiteral("暂无网站，请先创建或导入网站。")));
  m_pane->addWidget(chooser);
  column->addWidget(m_pane);
  contentLayout()->addWidget(body);
  connect(m_sites, &RecordList::stateChanged, this, &ProductPublishDialog::showSites);
  connect(m_sites, &RecordList::rowsReset, this, &ProductPublishDialog::showSites);
  // Sets the pane for the list as it is now, before any load has run.
  showSites();
}

// The constructor fetches nothing; showProductPublishDialog starts this load.
QCoro::Task<void> ProductPublishDialog::load()
{
  co_await m_sites->reload();
}

bool ProductPublishDialog::showsPlaceholder() const
{
  return m_pane->currentIndex() == 0;
}

void ProductPublishDialog::showSites()
{
  // Without websites only the placeholder shows, and nothing can be submitted.
  m_pane->setCurrentIndex(m_sites->isEmpty() ? 0 : 1);
}

// Gives the name used in rule error messages, falling back to the first domain. For example, a
// site with an empty title and domain ["a.com", "b.com"] is named "a.com".
QString ProductPublishDialog::siteTitle(qint64 webId) const
{
  const Json site = m_sites->recordFor(Json(webId));
  const QString title = jsonText(jsonAt(site, "title"));
  return title.isEmpty() ? firstDomain(site) : title;
}

QWidget *ProductPublishDialog::makeCard(const Json &site, QWidget *parent)
{
  const qint64 id = jsonInt(jsonAt(site, "id"));
  // This is a copy, used only for the card's starting values; every later edit goes to m_rules by
  // id.
  const PriceRule rule = m_rules.rule(id); // made on first show, kept while the dialog lives

  auto *content = new QWidget;
  auto *column = columnOf(content, 6);
  auto *head = new QWidget;
  auto *headRow = rowOf(head, 10);
  auto *tick = new LabeledCheckbox(rule.check, 18);
  tick->setObjectName(QStringLiteral("siteTick"));
  tick->setOnChanged([this, id](bool value) { m_rules.setChecked(id, value); });
  headRow->addWidget(tick, 0, Qt::AlignTop);
  auto *names = new QWidget;
  auto *namesColumn = columnOf(names, 2);
  namesColumn->addWidget(titleText(jsonText(jsonAt(site, "title"))));
  const QString domain = firstDomain(site);
  namesColumn->addWidget(
      smallText(domain.isEmpty() ? QStringLiteral("（无域名）") : domain, {.color = {}, .maxLines = 1, .onTap = {}}));
  headRow->addWidget(names, 1);
  column->addWidget(head);

  // A typed text ticks the website while either field holds something.
  auto *diff = ruleField(QStringLiteral("1或-1"), rule.diff, QStringLiteral("diffField"));
  // setDiff may tick or untick the rule, so the checkbox is set again from the stored rule. find
  // cannot return null here, because rule(id) above has already created the entry.
  diff->setOnChanged([this, id, tick](const QString &text) {
    m_rules.setDiff(id, text);
    tick->setValue(m_rules.find(id)->check);
  });
  auto *rate = ruleField(QStringLiteral("1.2或0.8"), rule.rate, QStringLiteral("rateField"));
  rate->setOnChanged([this, id, tick](const QString &text) {
    m_rules.setRate(id, text);
    tick->setValue(m_rules.find(id)->check);
  });
  column->addWidget(ruleRow(QStringLiteral("原价加："), diff));
  column->addWidget(ruleRow(QStringLiteral("原价乘："), rate));
  column->addStretch();
  return new SelectableCard(content, 0.5, false, QMargins(10, 8, 10, 8), parent);
}

QCoro::Task<void> ProductPublishDialog::submit()
{
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // A rule error takes precedence over an empty choice, so a bad entry is reported even when it is
  // the only ticked site.
  const PriceRules::Chosen chosen = m_rules.chosen([this](qint64 id) { return siteTitle(id); });
  if (!chosen.error.isEmpty()) {
    showErrorToast(chosen.error);
    co_return;
  }
  if (chosen.webIds.isEmpty()) {
    showErrorToast(QStringLiteral("请选择网站"));
    co_return;
  }
  // send is static and takes its own copies, so it can finish after the dialog has gone.
  co_await send(QPointer<ProductPublishDialog>(this), std::move(*action), chosen.webIds, chosen.entries, m_target);
}

QCoro::Task<void> ProductPublishDialog::send(QPointer<ProductPublishDialog> self, Action action, QList<qint64> webIds,
                                             QStringList entries, ProductTarget target)
{
  // Each access goes through `self`, because the dialog may be destroyed while the request is out.
  if (self)
    self->m_submit->setEnabled(false);
  const std::optional<Json> added =
      co_await runQuietly(addProductPublish(std::move(webIds), std::move(entries), std::move(target)));
  if (self)
    self->m_submit->setEnabled(true);
  if (!added)
    co_return; // the dialog stays open with what was typed
  showSuccessToast(QStringLiteral("已成功加入发布任务"));
  // On success the dialog closes through the action, with no result value.
  action.close(std::nullopt);
}

QCoro::Task<void> showProductPublishDialog(ProductTarget target)
{
  auto *dialog = new ProductPublishDialog(std::move(target));
  // load is started without being awaited, so the dialog appears while the sites are still
  // arriving.
  dialog->load();
  co_await showDialog(dialog);
}

} // namespace tarvik
