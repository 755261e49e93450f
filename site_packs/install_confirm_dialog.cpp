/*
 * Builds the install confirmation dialog: a scrolling list of site cards grouped by server, the
 * HTTPS row under it, and a footer whose submit starts confirmInstall. confirmInstall takes the
 * form's action and hands it, with the chosen mode, to the static confirmAndClose. That step
 * checks a Cloudflare account, optionally asks for the administrator account, saves the mode and
 * closes after a short pause. Each await there can outlive the dialog, so it works from copies and
 * a QPointer. showInstallConfirmDialog shows a new dialog and turns anything but an object result
 * into an empty map.
 */
#include "site_packs/install_confirm_dialog.h"

#include "core/base/app_state.h"
#include "core/base/record_list.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "site_packs/https_choice.h"
#include "site_packs/install_admin_alert.h"
#include "site_packs/install_settings.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The pause in milliseconds between saving the mode and closing the dialog.
constexpr int closeDelayMs = 200;

QWidget *serverHeader(const QString &name)
{
  auto *header = new QWidget;
  header->setObjectName(QStringLiteral("serverHeader"));
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(0, 10, 0, 8);
  row->setSpacing(8);
  auto *bar = new QWidget;
  bar->setFixedSize(4, 16);
  bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colorCss(Colors::accent)));
  row->addWidget(bar);
  TextLabel *title = plainText(name, Colors::black87, 16, QFont::Bold);
  title->setObjectName(QStringLiteral("serverHeaderName"));
  row->addWidget(title, 1);
  return header;
}

QWidget *siteCard(const Json &row, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(4);
  const QString title = jsonText(jsonAt(row, "title"));
  // An empty title shows a fallback text, so every card has a visible name.
  TextLabel *name = titleText(title.isEmpty() ? QStringLiteral("默认标题") : title);
  name->setObjectName(QStringLiteral("siteTitle"));
  column->addWidget(name);
  column->addWidget(smallText(jsonText(jsonAt(row, "domain")), {.color = Colors::grey, .maxLines = 2, .onTap = {}}));
  column->addStretch(1);
  return new SelectableCard(inner, 0.5, false, {}, parent);
}

} // namespace

InstallConfirmDialog::InstallConfirmDialog(const Json &siteLists, QWidget *parent)
    : InstallConfirmDialog(siteLists, InstallConfirmOptions{}, parent)
{
}

InstallConfirmDialog::InstallConfirmDialog(const Json &siteLists, InstallConfirmOptions options, QWidget *parent)
    : FormDialog(QStringLiteral("确认是否安装以下网站"), Json::object(), parent), m_options(options),
      m_https(new HttpsChoiceRow(initialHttpsChoice(GlobalState::settingsStore)))
{
  setObjectName(QStringLiteral("installConfirmDialog"));
  auto *content = new QWidget;
  content->setFixedWidth(600);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QWidget *list = buildSiteList(siteLists);
  // Sizes the list so that list, spacing and HTTPS row add up to 300 px: a row hint of 24 leaves
  // 300 - 15 - 24 = 261.
  list->setFixedHeight(300 - 15 - m_https->sizeHint().height());
  column->addWidget(list);
  column->addSpacing(15);
  column->addWidget(m_https);
  column->addSpacing(20);

  column->addLayout(footer({.submitText = QStringLiteral("确认安装"), .onSubmit = [this] { confirmInstall(); }}));
  contentLayout()->addWidget(content);
}

QWidget *InstallConfirmDialog::buildSiteList(const Json &siteLists)
{
  auto *area = new QScrollArea;
  area->setObjectName(QStringLiteral("confirmSiteList"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list = new QWidget;
  auto *column = new QVBoxLayout(m_list);
  column->setContentsMargins(0, 0, 4, 0);
  column->setSpacing(0);
  // A single server gets no header unless alwaysHeaded is set; two or more servers are always
  // headed.
  const bool headed = m_options.alwaysHeaded || siteLists.size() > 1;
  for (auto it = siteLists.begin(); it != siteLists.end(); ++it) {
    const Json &rows = it.value();
    // A server whose rows are empty or not an array adds neither a header nor a grid.
    if (!rows.is_array() || rows.empty())
      continue;
    if (headed)
      column->addWidget(serverHeader(jsonText(jsonAt(rows.front(), "host_name"))));
    // Parented to m_list, so each server's rows live as long as the list does.
    auto *source = new RecordList(m_list, std::string());
    source->setRows(rows);
    auto *grid =
        new CardGridView(CardGridView::Geometry{.maxCardWidth = 200, .aspect = 0, .cardHeight = 80, .spacing = 8});
    grid->setCardFactory(siteCard);
    grid->setSource(source);
    column->addWidget(grid);
  }
  column->addStretch(1);
  area->setWidget(m_list);
  return area;
}

QStringList InstallConfirmDialog::headers() const
{
  QStringList names;
  // Found by object name, so only server headers are read and card labels are not.
  for (TextLabel *label : m_list->findChildren<TextLabel *>(QStringLiteral("serverHeaderName")))
    names << label->text();
  return names;
}

QStringList InstallConfirmDialog::cardTitles() const
{
  QStringList titles;
  for (CardGridView *grid : m_list->findChildren<CardGridView *>())
    for (QWidget *card : grid->cards())
      if (auto *title = card->findChild<TextLabel *>(QStringLiteral("siteTitle")))
        titles << title->text();
  return titles;
}

QCoro::Task<void> InstallConfirmDialog::confirmInstall()
{
  std::optional<Action> action = beginAction();
  // Without an action from beginAction nothing runs.
  if (!action)
    co_return;
  // The choice and the flag are read now, so later changes to the row do not affect this run.
  co_await confirmAndClose(QPointer<InstallConfirmDialog>(this), std::move(*action), m_https->choice(),
                           m_options.askAdminAccount);
}

QCoro::Task<void> InstallConfirmDialog::confirmAndClose(QPointer<InstallConfirmDialog> self, Action action,
                                                        qint64 choice, bool askAdminAccount)
{
  const bool usable = co_await checkHttpsChoice(choice);
  // An unusable Cloudflare account or a destroyed dialog ends the run without closing.
  if (!usable || !self)
    co_return;
  Json result = Json::object();
  if (askAdminAccount) {
    result = co_await showInstallAdminAccountAlert();
    // An empty map means the account alert was cancelled; the dialog is not closed here.
    if (result.empty() || !self)
      co_return;
  }
  // Without the account step, the result holds ssl_auto alone.
  result["ssl_auto"] = choice;
  // The mode is saved only after every step passed, so a cancelled run keeps the remembered mode.
  saveWebInstallSsl(GlobalState::settingsStore, choice);
  QTimer pause;
  pause.setSingleShot(true);
  pause.start(closeDelayMs);
  co_await pause;
  action.close(result);
}

QCoro::Task<Json> showInstallConfirmDialog(Json siteLists)
{
  auto *dialog = new InstallConfirmDialog(siteLists);
  const std::optional<Json> result = co_await showDialog(dialog);
  // A missing or non-object result becomes an empty map.
  co_return result && result->is_object() ? *result : Json::object();
}

} // namespace tarvik
