/*
 * Lists code snippets in pages of 20, fetched through searchSnippets with the group id and
 * m_search. The title and the add button depend on isGroupMode. Each row has an editable field, an
 * 优先插入 box, and delete and save buttons. Typed text is kept per id in m_drafts, so rebuilt or
 * updated cards show it instead of the record's content; drafts are dropped when the list resets
 * or their row is removed. Saving sends the field's text with the current sort, marking sends the
 * saved content with a new sort, and adding prepends the dialog's snippets.
 */
#include "media/code_snippet_list_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_binding.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/page_frame.h"
#include "media/add_snippet_dialog.h"
#include "media/library_requests.h"
#include "media/media_list_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace tarvik {

namespace {

// The sort value that a ticked 优先插入 box writes; unticking writes 0.
constexpr qint64 kFirstSort = 9999;
constexpr uint kDeleteIcon = 0xE872;
constexpr uint kSaveIcon = 0xE161;

qint64 idOf(const Json &snippet)
{
  return jsonInt(jsonAt(snippet, "id"));
}

QToolButton *rowButton(uint icon, const QString &tooltip, const QString &name, std::function<void()> onPressed)
{
  QToolButton *button = iconButton(Icon{icon, 16, Colors::black54}, std::move(onPressed), 22, tooltip);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

} // namespace

// A group that is not a JSON object becomes an empty object, so m_groupId reads 0. The loader
// reads m_search at each call.
CodeSnippetListPage::CodeSnippetListPage(Json group, QString keyword, QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "code_list", .pageSize = 20},
          [this](qint64 page, qint64) { return searchSnippets(m_groupId, m_search, page); },
          CardGridView::Geometry{
              .maxCardWidth = 800, .aspect = 0, .cardHeight = 120, .spacing = 10, .margins = QMargins(0, 0, 10, 12)},
          parent),
      m_group(group.is_object() ? std::move(group) : Json::object()), m_groupId(jsonInt(jsonAt(m_group, "id"))),
      m_search(std::move(keyword)), m_searchField(new TextInputField(QStringLiteral("关键词搜索代码...")))
{
  setObjectName(QStringLiteral("codeSnippetListPage"));
  frame()->setTitle(isGroupMode() ? jsonText(jsonAt(m_group, "name")) : QStringLiteral("搜索结果"));
  m_searchField->setObjectName(QStringLiteral("snippetSearch"));
  m_searchField->setInitialValue(m_search);
  // Every edit rewrites m_search, so any page loaded afterwards uses the typed text, even before
  // search is pressed.
  m_searchField->setOnChanged([this](const QString &text) { m_search = text; });
  QWidget *add = isGroupMode() ? accentAddButton(
                                     QStringLiteral("addSnippet"), QStringLiteral("插入代码"), [this] { addSnippet(); },
                                     QStringLiteral("插入代码"))
                               : nullptr;
  frame()->setActions(mediaListActions(
      m_searchField, [this] { search(); }, add));

  setCounter(QStringLiteral("snippetCounter"), [this] {
    return QStringLiteral("共发现 ") + QString::number(snippets()->total()) + QStringLiteral(" 条代码");
  });
  // A reset drops every draft. A removed row drops its own draft, its key string being read back
  // as the id.
  connect(snippets(), &RecordList::rowsReset, this, [this] { m_drafts.clear(); });
  connect(snippets(), &RecordList::rowRemoved, this,
          [this](int, const QString &key) { m_drafts.remove(key.toLongLong()); });

  grid()->setEmptyPlaceholder(QStringLiteral("暂无代码，点击右上角导入代码。"));
  grid()->setCardFactory([this](const Json &snippet, QWidget *parent) { return buildRow(snippet, parent); });
  grid()->setCardUpdater([this](QWidget *card, const Json &snippet) { updateRow(card, snippet); });
}

QCoro::Task<bool> CodeSnippetListPage::search()
{
  return snippets()->reloadQuietly();
}

QString CodeSnippetListPage::shownText(qint64 id) const
{
  const auto draft = m_drafts.constFind(id);
  // A draft wins over the record: if id 7 has the draft "x", the row shows "x" whatever its
  // content holds.
  return draft != m_drafts.cend() ? *draft : jsonText(jsonAt(snippets()->recordFor(Json(id)), "content"));
}

QWidget *CodeSnippetListPage::buildRow(const Json &snippet, QWidget *parent)
{
  const qint64 id = idOf(snippet);
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(8, 8, 8, 6);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(0);

  auto *field = new TextInputField(QStringLiteral("请输入代码"));
  field->setObjectName(QStringLiteral("snippetText"));
  field->setMultiLine(true, 100);
  field->setMaxLines(10);
  field->setFontSize(13);
  field->setContentPadding(QMargins(8, 6, 8, 6));
  field->setInitialValue(shownText(id));
  // Blank text is no snippet: it would insert nothing into an article.
  field->setValidator(requiredText(QStringLiteral("请输入代码")));
  // Every edit is stored as the row's draft, so the text survives the card being rebuilt.
  field->setOnChanged([this, id](const QString &text) { m_drafts.insert(id, text); });
  grid->addWidget(field, 0, 0, 3, 1);

  // The box starts ticked only when the row's sort equals kFirstSort.
  auto *first = new LabeledCheckbox(jsonInt(jsonAt(snippet, "sort")) == kFirstSort, 16,
                                    plainText(QStringLiteral("优先插入"), Colors::black87, 13));
  first->setObjectName(QStringLiteral("insertFirst"));
  // Each toggle sends the change at once through markSnippet.
  first->setOnChanged([this, id](bool ticked) { markSnippet(id, ticked); });
  grid->addWidget(first, 0, 1, Qt::AlignTop | Qt::AlignRight);

  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  buttons->addStretch(1);
  buttons->addWidget(rowButton(kDeleteIcon, QStringLiteral("删除代码"), QStringLiteral("deleteSnippet"),
                               [this, id] { deleteSnippetRow(id); }));
  buttons->addWidget(
      rowButton(kSaveIcon, QStringLiteral("保存"), QStringLiteral("saveSnippet"), [this, id] { saveSnippet(id); }));
  grid->addLayout(buttons, 2, 1, Qt::AlignBottom | Qt::AlignRight);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(1, 1);
  return new SelectableCard(inner, 0.5, false, {}, parent);
}

void CodeSnippetListPage::updateRow(QWidget *card, const Json &snippet)
{
  // The field keeps what is typed; only the mark follows the row.
  if (auto *first = card->findChild<LabeledCheckbox *>(QStringLiteral("insertFirst")))
    first->setValue(jsonInt(jsonAt(snippet, "sort")) == kFirstSort);
  // The content is rewritten only for rows with no draft, so an update never overwrites typing.
  if (auto *field = card->findChild<TextInputField *>(QStringLiteral("snippetText"));
      field && !m_drafts.contains(idOf(snippet)))
    field->setText(jsonText(jsonAt(snippet, "content")));
}

QCoro::Task<void> CodeSnippetListPage::saveSnippet(qint64 id)
{
  QPointer<CodeSnippetListPage> self(this);
  // The row's current sort is sent along, so saving keeps the mark.
  Json row = snippets()->recordFor(Json(id));
  QWidget *card = grid()->cardFor(Json(id));
  auto *field = card ? card->findChild<TextInputField *>(QStringLiteral("snippetText")) : nullptr;
  // The action stops if the row or its card is gone, or if the field fails its non-blank check.
  if (!row.is_object() || !field || !checkField(field))
    co_return;
  const QString text = field->text();
  const std::optional<Json> saved =
      co_await runAction(updateSnippet(id, text, jsonInt(jsonAt(row, "sort"))), QStringLiteral("保存代码"));
  if (!saved || !self)
    co_return;
  showSuccessToast(QStringLiteral("已保存"));
  Json current = self->snippets()->recordFor(Json(id));
  if (!current.is_object())
    co_return;
  // The draft is dropped only if it still equals the text sent. If "ab" was saved while "abc" was
  // typed, the draft "abc" stays. With no draft at all, the default makes the test pass and the
  // removal does nothing.
  if (self->m_drafts.value(id, text) == text)
    self->m_drafts.remove(id);
  // Replacing the record redraws the card; with the draft gone, the field is set to the text just
  // saved.
  current["content"] = toStd(text);
  self->snippets()->replace(current);
}

QCoro::Task<void> CodeSnippetListPage::markSnippet(qint64 id, bool first)
{
  QPointer<CodeSnippetListPage> self(this);
  const Json row = snippets()->recordFor(Json(id));
  if (!row.is_object())
    co_return;
  const qint64 sort = first ? kFirstSort : 0;
  // The saved content goes with the mark, never unsaved typing.
  const Json marked =
      co_await runBusy(updateSnippet(id, jsonText(jsonAt(row, "content")), sort), QString(), FailureToast::Notice);
  if (!isSuccess(marked) || !self)
    co_return;
  Json current = self->snippets()->recordFor(Json(id));
  if (!current.is_object())
    co_return;
  // Replacing the record runs updateRow, which sets the box from the new sort.
  current["sort"] = sort;
  self->snippets()->replace(current);
}

QCoro::Task<void> CodeSnippetListPage::deleteSnippetRow(qint64 id)
{
  return confirmAndRemove(Json(id), QStringLiteral("删除代码"), QStringLiteral("确认删除当前代码？"),
                          [id] { return deleteSnippet(id); });
}

QCoro::Task<void> CodeSnippetListPage::addSnippet()
{
  QPointer<CodeSnippetListPage> self(this);
  auto *dialog = new AddSnippetDialog(m_groupId);
  const std::optional<Json> added = co_await showDialog(dialog);
  // A closed dialog, a non-array answer or an empty list adds nothing.
  if (!self || !added || !added->is_array() || added->empty())
    co_return;
  // The total grows by the number added; for example, 12 with 2 added becomes 14.
  const qint64 total = self->snippets()->total();
  // On top in their order: the first of them first.
  for (auto it = added->rbegin(); it != added->rend(); ++it)
    self->snippets()->prepend(*it);
  self->snippets()->setTotal(total + qint64(added->size()));
}

} // namespace tarvik
