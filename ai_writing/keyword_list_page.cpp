/*
 * Shows the keywords of one library, or of a search, as a paged grid of selectable rows, with a
 * side panel for the entry clicked last and a bottom bar of bulk actions. Rows are fetched through
 * searchKeywordEntries with m_libraryId and m_appliedSearch. buildRow creates each card once and
 * updateRow fills it, and tick changes and setCurrent rerun updateRow over every card. Bulk
 * actions copy the selection, library id and search before any dialog is awaited, so the request
 * names what was chosen when the button was pressed. Most coroutines keep a QPointer to the page
 * and stop once it is gone, and loading or deleting sets the frame's back result to whether the
 * list ended up empty.
 */
#include "ai_writing/keyword_list_page.h"

#include "ai_writing/add_keywords_dialog.h"
#include "ai_writing/keyword_dialogs.h"
#include "ai_writing/keyword_requests.h"
#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/search_field.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr uint kArticlesIcon = 0xE873; // description
constexpr uint kWriteIcon = 0xE3C9;    // edit
constexpr uint kCountIcon = 0xE6C4;    // assessment
constexpr uint kDeleteIcon = 0xE872;
constexpr uint kEndIcon = 0xE5CC; // chevron_right
constexpr int kSidePanelWidth = 280;

} // namespace

QString KeywordListPage::displayName(const QString &name)
{
  // QString::replace works in place and the argument is const, so the work is done on a copy.
  QString shown = name;
  return shown.replace(u'|', QStringLiteral("｜"));
}

QStringList KeywordListPage::keywordsOf(const QString &name)
{
  // Full-width bars are turned back into ASCII ones before the split, so a shown name still
  // splits: "a｜b|" gives ["a", "b", ""].
  QString plain = name;
  return plain.replace(QStringLiteral("｜"), QStringLiteral("|")).split(u'|');
}

QStringList KeywordListPage::parseKeywordInput(const QString &text)
{
  QStringList keywords;
  QSet<QString> seen;
  // Static, so the pattern is compiled once for all calls.
  static const QRegularExpression separators(QStringLiteral("[，,\\n]"));
  for (const QString &piece : text.split(separators)) {
    const QString keyword = piece.trimmed();
    // The set keeps the first of each repeat in input order: " a，b\n a ,," yields ["a", "b"].
    if (keyword.isEmpty() || seen.contains(keyword))
      continue;
    seen.insert(keyword);
    keywords << keyword;
  }
  return keywords;
}

QList<QStringList> KeywordListPage::chunksOf(const QStringList &keywords)
{
  QList<QStringList> chunks;
  // With a chunk size of 100, 250 keywords give chunks of 100, 100 and 50; an empty list gives no
  // chunks, so no request is sent.
  for (qsizetype at = 0; at < keywords.size(); at += kKeywordChunkSize)
    chunks << keywords.mid(at, kKeywordChunkSize);
  return chunks;
}

// The fetch lambda reads m_libraryId and m_appliedSearch on every call, so a reload after
// pressSearch uses the new search. m_libraryId can read m_library because m_library is declared,
// and so initialised, first; a missing or negative id becomes 0.
KeywordListPage::KeywordListPage(Json library, QString keyword, QWidget *parent)
    : SelectionListPage(
          {.listKey = "keyword_list", .pageSize = kKeywordPageSize, .idKey = "id", .spinnerOnReload = true},
          [this](qint64 page, qint64) { return searchKeywordEntries(m_libraryId, m_appliedSearch, page); },
          {.maxCardWidth = 800, .aspect = 0, .cardHeight = 40, .spacing = 8, .margins = QMargins(0, 0, 10, 10)},
          parent),
      m_library(library.is_object() ? std::move(library) : Json::object()),
      m_libraryId(std::max<qint64>(0, jsonInt(jsonAt(m_library, "id")))), m_appliedSearch(keyword)
{
  const QString name = jsonText(jsonAt(m_library, "name"));
  // A library without a name falls back to a search-results title.
  frame()->setTitle(name.isEmpty() ? QStringLiteral("搜索结果") : name);
  // Stays false until start() or dropSelected finds the list empty.
  frame()->setBackResult(Json(false));
  TextInputField *search = makeSearchField(QStringLiteral("搜索关键词..."), [this] { pressSearch(); });
  search->setText(keyword);
  QList<QWidget *> actions{search};
  // When the page was opened with an empty library object there is nothing to add into, so no add
  // button is shown.
  if (!m_library.empty()) {
    actions << accentAddButton(QStringLiteral("addKeywords"), QStringLiteral("新增关键词"),
                               [this] { openAddDialog(); });
  }
  frame()->setActions(actions);

  setSelection(new SelectionModel(this), QStringLiteral("暂无关键词，不支持全选。"));
  list()->attachSelection(selection(), false);
  grid()->setEmptyPlaceholder(QStringLiteral("暂无关键词"));
  // With 100 rows loaded out of 250, this reads "共发现 100/250 个关键词".
  grid()->setCountText([](const RecordList &rows) {
    return QStringLiteral("共发现 %1/%2 个关键词").arg(rows.size()).arg(rows.total());
  });
  grid()->setCardFactory([this](const Json &entry, QWidget *parent) { return buildRow(entry, parent); });
  grid()->setCardUpdater([this](QWidget *card, const Json &entry) { updateRow(card, entry); });

  // Starts hidden with an empty column; showSidePanel fills it and shows it only once an entry is
  // current.
  m_side = new QWidget;
  m_side->setObjectName(QStringLiteral("keywordSidePanel"));
  m_side->setFixedWidth(kSidePanelWidth);
  m_side->hide();
  new QVBoxLayout(m_side);
  setSidePanel(m_side);
  buildBottomBar();
  // Any selection change, select-all included, refreshes every card so the ticks follow the model.
  connect(selection(), &SelectionModel::changed, this, &KeywordListPage::updateTicks);
}

void KeywordListPage::buildBottomBar()
{
  SelectionListPage::buildBottomBar({});
  // Each button goes into the selection part of the bar, with its label also used as its object
  // name.
  const auto add = [this](uint icon, const QString &label, const QString &tooltip, std::function<void()> onTap) {
    QWidget *button = iconTextButton(iconLabel(Icon{icon, 18, {}}), std::move(onTap),
                                     plainText(label, Colors::accent, 14), QMargins(4, 4, 4, 4), tooltip, 3);
    button->setObjectName(label);
    addBarWidget(Bar::Selection, button);
  };
  add(kWriteIcon, QStringLiteral("写文章"), QStringLiteral("通过所选关键词写文章"), [this] { writeSelection(); });
  add(kCountIcon, QStringLiteral("统计"), QStringLiteral("统计文章数量"), [this] { countSelection(); });
  add(kDeleteIcon, QStringLiteral("删除"), QStringLiteral("删除所选关键词"), [this] { deleteSelection(); });
}

QWidget *KeywordListPage::buildRow(const Json &entry, QWidget *parent)
{
  // Only the widgets are made here, named "tick", "name" and "articles" so updateRow can find
  // them; the text comes from updateRow, so building and refreshing share one path.
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(8);
  const qint64 id = jsonInt(jsonAt(entry, "id"));
  auto *tick = new LabeledCheckbox(false, 18);
  tick->setObjectName(QStringLiteral("tick"));
  // Writing the tick into the model emits changed, which then refreshes every card through
  // updateTicks.
  tick->setOnChanged([this, id](bool ticked) { selection()->setTicked(id, ticked); });
  row->addWidget(tick);
  TextLabel *name = titleText(QString());
  name->setObjectName(QStringLiteral("name"));
  row->addWidget(name, 1);
  TextLabel *count = plainText(QString(), Colors::accent, 12);
  count->setObjectName(QStringLiteral("articles"));
  count->setCursor(Qt::PointingHandCursor);
  // Tapping the count opens the articles, while a click anywhere else on the card makes the entry
  // current.
  count->setOnTap([this, id] { openArticles(id); });
  row->addWidget(count);
  row->addWidget(iconLabel(Icon{kEndIcon, 16, Colors::grey}));
  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  card->setCursor(Qt::PointingHandCursor);
  connect(card, &SelectableCard::clicked, this, [this, id] { setCurrent(id); });
  updateRow(card, entry);
  return card;
}

void KeywordListPage::updateRow(QWidget *card, const Json &entry)
{
  const qint64 id = jsonInt(jsonAt(entry, "id"));
  // The cast relies on every card having been made by buildRow.
  auto *selectable = static_cast<SelectableCard *>(card);
  // -1 is the fallback when m_current has no id, so the highlight is compared against a value no
  // entry id is expected to take.
  selectable->setSelected(id == jsonInt(jsonAt(m_current, "id"), -1));
  card->findChild<LabeledCheckbox *>(QStringLiteral("tick"))->setValue(selection()->isTicked(id));
  card->findChild<TextLabel *>(QStringLiteral("name"))->setText(displayName(jsonText(jsonAt(entry, "name"))));
  auto *count = card->findChild<TextLabel *>(QStringLiteral("articles"));
  const qint64 articles = jsonInt(jsonAt(entry, "articles"));
  // An entry with 0 articles shows no number but still gets the tooltip "0 篇文章"; with 3 it shows
  // "3".
  count->setText(articles > 0 ? QString::number(articles) : QString());
  count->setToolTip(QStringLiteral("%1 篇文章").arg(articles));
}

void KeywordListPage::updateTicks()
{
  grid()->forEachCard([this](QWidget *card, const Json &entry) { updateRow(card, entry); });
}

qint64 KeywordListPage::currentId() const
{
  return jsonInt(jsonAt(m_current, "id"));
}

void KeywordListPage::setCurrent(qint64 id)
{
  // An id that is not among the loaded rows leaves m_current empty, so the side panel hides.
  const Json entry = list()->recordFor(Json(id));
  m_current = entry.is_object() ? entry : Json::object();
  // Every card is refreshed so the highlight moves off the previous entry.
  grid()->forEachCard([this](QWidget *card, const Json &row) { updateRow(card, row); });
  showSidePanel();
}

void KeywordListPage::showSidePanel()
{
  auto *column = static_cast<QVBoxLayout *>(m_side->layout());
  // The old links are deleted each time, and the panel is rebuilt from m_current alone.
  while (QLayoutItem *item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (m_current.empty()) {
    m_side->hide();
    return;
  }
  column->setContentsMargins(14, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(
      titleText(displayName(jsonText(jsonAt(m_current, "name"))), {.color = {}, .maxLines = 10, .onTap = {}}));
  const auto add = [column](uint icon, const QString &label, std::function<void()> onTap) {
    QWidget *widget = iconLabelLink(Icon{icon, 16, {}}, std::move(onTap), label, Colors::black87, 6);
    widget->setObjectName(label);
    column->addWidget(widget);
  };
  // The articles link keeps this id, while the other three links read m_current when tapped.
  const qint64 id = currentId();
  add(kArticlesIcon, QStringLiteral("所有文章"), [this, id] { openArticles(id); });
  add(kWriteIcon, QStringLiteral("写文章"), [this] { writeCurrent(); });
  add(kCountIcon, QStringLiteral("统计文章数量"), [this] { countCurrent(); });
  add(kDeleteIcon, QStringLiteral("删除"), [this] { deleteCurrent(); });
  column->addStretch(1);
  m_side->show();
}

void KeywordListPage::firstShown()
{
  start();
}

QCoro::Task<void> KeywordListPage::start()
{
  QPointer<KeywordListPage> self(this);
  co_await load();
  if (!self)
    co_return;
  // The page counts as empty only when the load finished and reported a total below 1; a load that
  // did not finish leaves it false.
  self->m_listEmpty = self->list()->hasLoaded() && self->list()->total() < 1;
  self->frame()->setBackResult(Json(self->m_listEmpty));
}

QCoro::Task<void> KeywordListPage::pressSearch()
{
  // The typed text takes effect only on pressing search, and the fetch lambda picks it up on the
  // reload.
  m_appliedSearch = typedSearch();
  co_await list()->reload();
}

QCoro::Task<void> KeywordListPage::openAddDialog()
{
  QPointer<KeywordListPage> self(this);
  const std::optional<Json> added = co_await showAddKeywordsDialog();
  if (!self)
    co_return;
  // A cancelled dialog adds nothing, but the list is still reloaded quietly.
  if (added) {
    QStringList keywords;
    for (const Json &keyword : jsonAt(*added, "keywords"))
      keywords << jsonText(keyword);
    co_await self->addKeywordEntries(keywords);
    if (!self)
      co_return;
  }
  co_await self->list()->reloadQuietly();
}

QCoro::Task<void> KeywordListPage::addKeywordEntries(QStringList keywords)
{
  // One chunk after another under one spinner; a failed chunk is told and the rest still go.
  BusyScope busy(QStringLiteral("正在保存关键词"));
  const qint64 gid = m_libraryId;
  for (const QStringList &chunk : chunksOf(keywords)) {
    const Json answer = co_await addKeywords(gid, chunk);
    if (!isSuccess(answer))
      showErrorToast(answerMessage(answer));
  }
}

bool KeywordListPage::hasSelection()
{
  if (!selection()->isEmpty())
    return true;
  showNoticeToast(QStringLiteral("请选择关键词"));
  return false;
}

QCoro::Task<void> KeywordListPage::dropSelected(SelectionSnapshot removed, bool bulk)
{
  QPointer<KeywordListPage> self(this);
  if (bulk)
    selection()->clear();
  // The current entry may be among the deleted rows, so it is cleared and the panel hidden first.
  m_current = Json::object();
  showSidePanel();
  if (removed.checkAll()) {
    // Everything of the filter went but a few: the pages shown no longer line up with the
    // backend's, so the list starts again from page 1.
    co_await list()->reloadQuietly();
  } else {
    // Only loaded rows can be removed, and the total drops by the number actually removed, never
    // below 0: a total of 250 with three ids, two of them loaded, becomes 248.
    qint64 gone = 0;
    for (qint64 id : removed.checkIds())
      gone += list()->remove(Json(id)) ? 1 : 0;
    list()->setTotal(std::max<qint64>(0, list()->total() - gone));
  }
  if (!self)
    co_return;
  self->m_listEmpty = self->list()->total() < 1;
  self->frame()->setBackResult(Json(self->m_listEmpty));
}

QCoro::Task<void> KeywordListPage::deleteSelection()
{
  QPointer<KeywordListPage> self(this);
  if (!hasSelection())
    co_return;
  // The snapshot, search and library id are copied before the confirmation is awaited, so a search
  // typed meanwhile cannot change what is deleted.
  const SelectionSnapshot chosen = selection()->snapshot();
  const QString search = m_appliedSearch;
  const qint64 gid = m_libraryId;
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除关键词");
  options.description = QStringLiteral("此操作无法撤销，是否确认删除选中关键词？");
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (!confirmed || !self)
    co_return;
  const std::optional<Json> done = co_await runAction(deleteKeywords(chosen, gid, search), QString());
  if (!done || !self)
    co_return;
  co_await self->dropSelected(chosen, true);
}

QCoro::Task<void> KeywordListPage::countSelection()
{
  QPointer<KeywordListPage> self(this);
  if (!hasSelection())
    co_return;
  // Counting asks for no confirmation; on success the selection is cleared and the list reloaded
  // so the new counts show.
  const std::optional<Json> done = co_await runAction(
      countKeywordArticles(selection()->snapshot(), m_libraryId, m_appliedSearch), QStringLiteral("统计文章"));
  if (!done || !self)
    co_return;
  self->selection()->clear();
  co_await self->list()->reloadQuietly();
}

QCoro::Task<void> KeywordListPage::writeSelection()
{
  QPointer<KeywordListPage> self(this);
  if (!hasSelection())
    co_return;
  const SelectionSnapshot chosen = selection()->snapshot();
  const QString search = m_appliedSearch;
  const qint64 gid = m_libraryId;
  const std::optional<Json> options =
      co_await keywordPageDialogs().writingOptions(QStringLiteral("关键词写文章"), 0, nullptr, QString());
  if (!options || !self)
    co_return;
  KeywordWriting writing;
  writing.apiId = jsonInt(jsonAt(*options, "api_id"));
  writing.script = jsonText(jsonAt(*options, "script"));
  // A cate_keys value that is not an array is sent as an empty array.
  writing.cateKeys = jsonAt(*options, "cate_keys").is_array() ? jsonAt(*options, "cate_keys") : Json::array();
  writing.publish = jsonText(jsonAt(*options, "publish"));
  const Json answer = co_await runBusy(writeArticlesForKeywords(std::move(writing), chosen, gid, search),
                                       QStringLiteral("正在添加写作任务"), FailureToast::Notice);
  if (!isSuccess(answer))
    co_return;
  // An answer with total 5 reads "已成功添加5个写作任务"; the toast is shown even if the page is gone, but
  // the selection is cleared only if it still exists.
  showNoticeToast(QStringLiteral("已成功添加%1个写作任务").arg(jsonInt(jsonAt(answer, "total"))));
  if (self)
    self->selection()->clear();
}

void KeywordListPage::openArticles(qint64 id)
{
  const Json entry = list()->recordFor(Json(id));
  // Does nothing for an entry that is not loaded; otherwise the article page gets a title prefixed
  // with "关键词：" and the keyword id.
  if (!entry.is_object())
    return;
  Navigator::instance()->push(
      QStringLiteral("/article"),
      Json{{"title", toStd(QStringLiteral("关键词：") + jsonText(jsonAt(entry, "name")))}, {"keyword_id", id}});
}

QCoro::Task<void> KeywordListPage::writeCurrent()
{
  Json keywords = Json::array();
  // The entry's name is split at either bar, so "a|b" is written as the two keywords "a" and "b".
  for (const QString &keyword : keywordsOf(jsonText(jsonAt(m_current, "name"))))
    keywords.push_back(toStd(keyword));
  co_await keywordPageDialogs().aiWrite(Json{{"keywords", keywords}});
}

QCoro::Task<void> KeywordListPage::countCurrent()
{
  QPointer<KeywordListPage> self(this);
  const qint64 id = currentId();
  // An id of 0 or less means no entry is current.
  if (id <= 0)
    co_return;
  const std::optional<Json> done = co_await runAction(
      countKeywordArticles(SelectionSnapshot::single(id), m_libraryId, QString()), QStringLiteral("统计文章"));
  if (!done || !self)
    co_return;
  Json entry = self->list()->recordFor(Json(id));
  // On success the row's count is set from the answer's total and the row replaced, so the card
  // updates without a reload; a row gone meanwhile is left alone.
  if (entry.is_object()) {
    entry["articles"] = jsonInt(jsonAt(*done, "total"));
    self->list()->replace(entry);
  }
}

QCoro::Task<void> KeywordListPage::deleteCurrent()
{
  QPointer<KeywordListPage> self(this);
  const qint64 id = currentId();
  if (id <= 0)
    co_return;
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除关键词");
  options.description = QStringLiteral("是否删除关键词「%1」？").arg(jsonText(jsonAt(m_current, "name")));
  const qint64 gid = m_libraryId;
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (!confirmed || !self)
    co_return;
  const std::optional<Json> done =
      co_await runAction(deleteKeywords(SelectionSnapshot::single(id), gid, QString()), QString());
  if (!done || !self)
    co_return;
  // bulk is false here, so the ticked selection survives deleting the current entry.
  co_await self->dropSelected(SelectionSnapshot::single(id), false);
}

} // namespace tarvik
