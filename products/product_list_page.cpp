/*
 * Product list page: a paged grid of ProductCard widgets showing the products of an optional
 * category or tag filter from the route map, with a SelectionModel behind the ticks. Cards report
 * tick changes to the model, and each model change re-ticks every built card and shows or hides
 * the delete control. Delete and publish both turn the current selection plus the filter into a
 * ProductTarget. Deletion waits for confirmation and the deletion gate, then reloads the list.
 * Closing the import dialog reloads the list only when the dialog reports that something came in.
 */
#include "products/product_list_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "products/product_card.h"
#include "products/product_import_dialog.h"
#include "products/product_publish_dialog.h"

#include <QPointer>

namespace tarvik {

namespace {

QString titleOf(const Json &args)
{
  const Json &title = jsonAt(args, "title");
  // A missing or non-string title falls back to the all-products title.
  return title.is_string() ? jsonText(title) : QStringLiteral("全部商品");
}
} // namespace

ProductListPage::ProductListPage(Json args, QWidget *parent)
    : SelectionListPage(
          PagedList::Options{.listKey = "product_list", .pageSize = 10},
          [this](qint64 page, qint64) { return searchProducts(cateId(), page, tagId()); },
          // Cards in columns of at most 800 px; the bottom bar lies over the list's end.
          CardGridView::Geometry{.maxCardWidth = 800,
                                 .aspect = 0,
                                 .cardHeight = ProductCard::Height,
                                 .spacing = 10,
                                 .margins = QMargins(0, 0, 10, pageBottomBarHeight + 10)},
          parent),
      m_args(std::move(args))
{
  // The placeholder text is what select-all reports when there is nothing to tick.
  setSelection(new SelectionModel(this), QStringLiteral("暂无商品，不支持全选。"));
  list()->attachSelection(selection(), false);
  connect(selection(), &SelectionModel::changed, this, &ProductListPage::showSelection);
  // The delete control is disabled while a deletion runs.
  connect(this, &CardListPage::deletingChanged, this,
          [this](bool deleting) { m_deleteControl->setEnabled(!deleting); });

  frame()->setTitle(titleOf(m_args));
  frame()->setHideBackButton(jsonBool(jsonAt(m_args, "hide_back_button")));
  QWidget *import = iconTextButton(
      iconLabel(Icon{Icons::pack, 20, {}}), [this] { openImport(); },
      plainText(QStringLiteral("导入"), Colors::accent, 14), QMargins(6, 4, 6, 4), QStringLiteral("导入商品"), 4);
  frame()->setActions({import});
  buildBottomBar();

  grid()->setEmptyPlaceholder(QStringLiteral("暂无商品，点击右上角按钮导入商品。"));
  // Example: with 10 of 57 products loaded, the text reads 共发现 10/57 个商品.
  grid()->setCountText(
      [](const RecordList &rows) { return QStringLiteral("共发现 %1/%2 个商品").arg(rows.size()).arg(rows.total()); });
  grid()->setCardFactory([this](const Json &record, QWidget *parent) { return makeCard(record, parent); });
  showSelection();
}

qint64 ProductListPage::cateId() const
{
  return jsonInt(jsonAt(m_args, "cate_id"));
}

qint64 ProductListPage::tagId() const
{
  return jsonInt(jsonAt(m_args, "tag_id"));
}

void ProductListPage::buildBottomBar()
{
  SelectionListPage::buildBottomBar({.spacing = 16});
  m_publishButton =
      addBarAction(Bar::Selection, QStringLiteral("发布到网站"), QString(), [this] { publishSelected(); });
  m_deleteControl = addBarWidget(Bar::Selection,
                                 iconTextButton(
                                     iconLabel(Icon{Icons::trash, 20, Colors::red}), [this] { deleteSelected(); },
                                     plainText(QStringLiteral("删除"), Colors::red, 14), QMargins(6, 4, 6, 4), {}, 4));
  m_deleteControl->setObjectName(QStringLiteral("删除"));
}

QWidget *ProductListPage::makeCard(const Json &record, QWidget *parent)
{
  // A new card starts ticked as the model says, so cards built while scrolling keep earlier ticks
  // and a select-all.
  auto *card = new ProductCard(record, selection()->isTicked(jsonInt(jsonAt(record, "id"))), parent);
  // Tick changes go straight to the model; its changed signal then re-ticks every card through
  // showSelection.
  connect(card, &ProductCard::tickChanged, selection(), &SelectionModel::setTicked);
  connect(card, &ProductCard::categoryTapped, this,
          [this](qint64 id, const QString &name) { openFiltered("cate_id", id, QStringLiteral("分类：") + name); });
  connect(card, &ProductCard::tagTapped, this,
          [this](qint64 id, const QString &name) { openFiltered("tag_id", id, QStringLiteral("标签：") + name); });
  return card;
}

ProductCard *ProductListPage::cardFor(qint64 id) const
{
  return qobject_cast<ProductCard *>(grid()->cardFor(Json(id)));
}

void ProductListPage::showSelection()
{
  grid()->forEachCard([this](QWidget *card, const Json &record) {
    static_cast<ProductCard *>(card)->setTicked(selection()->isTicked(jsonInt(jsonAt(record, "id"))));
  });
  // The delete control is hidden while nothing is ticked.
  m_deleteControl->setVisible(!selection()->isEmpty());
}

void ProductListPage::openFiltered(const char *key, qint64 id, const QString &title)
{
  // The new list carries that one filter, whatever this one is filtered by.
  Navigator::instance()->push(QStringLiteral("/product"), Json{{"title", toStd(title)}, {key, id}});
}

ProductTarget ProductListPage::target() const
{
  // The filter travels with the selection, so a select-all names the same products the list shows.
  return ProductTarget{cateId(), tagId(), selection()->snapshot()};
}

QCoro::Task<void> ProductListPage::deleteSelected()
{
  if (selection()->isEmpty()) {
    showErrorToast(QStringLiteral("请选择商品"));
    co_return;
  }
  QPointer<ProductListPage> self(this);
  std::optional<ActionGate::Ticket> deleting;
  // Select-all goes through confirmDeletion, where the operator types the confirmation and the
  // gate ticket comes back. A hand-picked selection takes the ticket first and then asks a plain
  // yes or no.
  if (selection()->checkAll()) {
    // Everything of the filter: the operator types the confirmation, told how many go.
    const qint64 count = selection()->count(list()->total());
    deleting = co_await confirmDeletion(deletionGate(), QStringLiteral("所选的 %1 个商品").arg(count));
  } else {
    deleting = deletionGate().tryEnter();
    if (!deleting)
      co_return;
    ConfirmAlertOptions options;
    options.title = QStringLiteral("删除商品");
    options.description = QStringLiteral("此操作无法撤销，是否确认删除选中商品？");
    const bool confirmed = co_await Alerts::askConfirm(options);
    if (!confirmed)
      co_return;
  }
  // A refused confirmation, or a page deleted in the meantime, ends here.
  if (!deleting || !self)
    co_return;
  // What is ticked now that the operator confirmed.
  const ProductTarget chosen = self->target();
  // The selection may have emptied while the confirmation was open.
  if (chosen.namesNothing()) {
    showErrorToast(QStringLiteral("请选择商品"));
    co_return;
  }
  // deletingChanged brackets the request and keeps the delete control disabled meanwhile; the end
  // is signalled only if the page still exists.
  emit deletingChanged(true);
  co_await deleteTarget(chosen);
  if (self)
    emit self->deletingChanged(false);
}

QCoro::Task<void> ProductListPage::deleteTarget(ProductTarget chosen)
{
  QPointer<ProductListPage> self(this);
  const std::optional<Json> deleted = co_await runAction(deleteProducts(chosen));
  if (!self || !deleted)
    co_return;
  // The list as the backend now has it, with nothing ticked.
  selection()->clear();
  // The list is reloaded after the selection is cleared, so the new cards come up unticked.
  co_await list()->reload();
}

QCoro::Task<void> ProductListPage::publishSelected()
{
  const ProductTarget chosen = target();
  if (chosen.namesNothing()) {
    showErrorToast(QStringLiteral("请选择商品"));
    co_return;
  }
  co_await showProductPublishDialog(chosen);
}

QCoro::Task<void> ProductListPage::openImport()
{
  QPointer<ProductListPage> self(this);
  const bool imported = co_await showProductImportDialog();
  // The list is reloaded only when the dialog reports an import, and only if the page outlived the
  // dialog.
  if (imported && self)
    co_await self->list()->reload();
}

} // namespace tarvik
