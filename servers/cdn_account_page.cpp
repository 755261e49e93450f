/*
 * The Cloudflare accounts page lists the accounts as cards in a CardListPage and keeps that list
 * in step with the account dialog. Each dialog result is applied locally by prepending, replacing
 * or removing a record, rather than by reloading. Cards look up the current record by id when
 * their edit button is pressed, so they open what the list holds at that moment.
 */
#include "servers/cdn_account_page.h"

#include "core/base/shared_requests.h"
#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/page_frame.h"
#include "servers/card_parts.h"
#include "servers/cdn_account_dialog.h"
#include "servers/cdn_requests.h"

#include <QGridLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

CdnAccountPage::CdnAccountPage(QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "account_list"}, [](qint64, qint64) { return searchCdnAccounts(); },
          accountCardGeometry(), parent)
{
  frame()->setTitle(QStringLiteral("CDN加速"));
  QWidget *add = accentAddButton(QStringLiteral("addCdnAccount"), {}, [this] { openCdnAccountDialog(std::nullopt); });
  frame()->setActions({add});
  grid()->setEmptyPlaceholder(QStringLiteral("暂无API，点击右上角新增。"));
  grid()->setCardFactory([this](const Json &account, QWidget *parent) { return buildCdnAccountCard(account, parent); });
}

QCoro::Task<void> CdnAccountPage::openCdnAccountDialog(std::optional<Json> account)
{
  // The page may be destroyed while the dialog is open; the QPointer turns null then and the
  // result is dropped.
  QPointer<CdnAccountPage> self(this);
  const bool isNew = !account;
  // The id is kept before the await because a deletion result carries only {"is_del": true}, not
  // the id.
  const qint64 id = isNew ? 0 : jsonInt(jsonAt(*account, "id"));
  // Made before the await: temporaries inside an awaited expression are fragile with some
  // compilers.
  auto *dialog = new CdnAccountDialog(isNew ? newCdnAccount() : *account);
  const std::optional<Json> result = co_await showDialog(dialog);
  // A dialog closed without a result, or with a result that is not an object, changes nothing.
  if (!self || !result || !result->is_object())
    co_return;
  // The dialog worked on a copy: the list takes the backend's record, or drops a deleted one.
  if (result->contains("is_del"))
    cdnAccounts()->remove(Json(id));
  else if (isNew)
    cdnAccounts()->prepend(*result);
  else
    cdnAccounts()->replace(*result);
}

QWidget *CdnAccountPage::buildCdnAccountCard(const Json &account, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(14, 12, 10, 12);
  grid->setSpacing(4);
  TextLabel *name = titleText(jsonText(jsonAt(account, "name")));
  name->setObjectName(QStringLiteral("cdnName"));
  TextLabel *email = bodyText(jsonText(jsonAt(jsonAt(account, "api"), "account")),
                              {.color = Colors::grey, .maxLines = 1, .onTap = {}});
  email->setObjectName(QStringLiteral("cdnAccount"));
  auto *texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addStretch(1);
  texts->addWidget(name);
  texts->addWidget(email);
  // The stretches above and below centre the two texts vertically.
  texts->addStretch(1);
  grid->addLayout(texts, 0, 0);

  const qint64 id = jsonInt(jsonAt(account, "id"));
  QToolButton *edit = iconButton(
      Icon{Icons::edit, 14, Qt::white},
      [this, id] {
        // The record is looked up by id at click time rather than captured, so an edit opens the
        // record as last replaced. A card whose record is gone does nothing.
        const Json current = cdnAccounts()->recordFor(Json(id));
        if (current.is_object())
          openCdnAccountDialog(current);
      },
      14, QStringLiteral("修改"));
  edit->setObjectName(QStringLiteral("editCdnAccount"));
  edit->setFixedSize(24, 24);
  edit->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 12px; border: none; }")
                          .arg(colorCss(Colors::black87)));
  grid->addWidget(edit, 0, 1, Qt::AlignTop | Qt::AlignRight);
  // Column 0 takes the spare width, which pushes the edit button to the right edge.
  grid->setColumnStretch(0, 1);
  return new SelectableCard(inner, 0.5, false, {}, parent);
}

} // namespace tarvik
