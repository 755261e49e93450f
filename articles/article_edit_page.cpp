/*
 * Builds the article editor page: four bound text fields with tool links laid over them, the
 * category chips, and 删除 and 保存 in the frame's action row. Each field writes its text into the
 * form record, which is the article map, as it changes, so the tools and the unsaved check see the
 * current edits. Saving, deleting and the leave prompt share one ActionGate, so they take turns. A
 * load or a successful save replaces the map, resets the kept copy and refreshes every field.
 */
#include "articles/article_edit_page.h"

#include "articles/article_fields.h"
#include "articles/article_requests.h"
#include "articles/category_choice_view.h"
#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kLabelWidth = 50;
constexpr int kToolbarHeight = 37;

// One tool link: the tool it runs, its icon glyph, the label (also the link's object name) and the
// tooltip.
struct ToolLook {
  ArticleTool tool;
  uint icon;
  const char16_t *label;
  const char16_t *tooltip;
};
const ToolLook kTitleTool{ArticleTool::Title, 0xE264, u"生成标题", u"GPT生成文章标题"};
// Right-aligned across the top of the content, in this order.
const ToolLook kContentTools[] = {
    {ArticleTool::Code, 0xE86F, u"插入代码", u"给文章插入代码"},
    {ArticleTool::Images, 0xE3F4, u"图库配图", u"随机给文章配图"},
    {ArticleTool::Translation, 0xE8E2, u"翻译", u"全文翻译"},
    {ArticleTool::Writing, 0xE663, u"智能辅写", u"GPT改写文章"},
};
// Overlaid on the keywords field's right end; the field's right padding of 155 keeps typed text
// out from under both links.
const ToolLook kKeywordTools[] = {
    {ArticleTool::AiKeywords, 0xE663, u"智能提取", u"GPT提取关键词"},
    {ArticleTool::LocalKeywords, 0xE54E, u"本地提取", u"从本地关键词库提取"},
};
const ToolLook kSummaryTool{ArticleTool::Summary, 0xE8D2, u"提取摘要", u"GPT生成文章摘要"};

QWidget *labeled(const QString &label, QWidget *control)
{
  return labeledRow(label, control, kLabelWidth, Qt::AlignTop);
}

// A field with controls laid over it (the field's padding keeps its text clear of them).
QWidget *overlaid(TextInputField *field, QWidget *over, Qt::Alignment alignment, const QMargins &inset)
{
  auto *holder = new QWidget;
  auto *grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(field, 0, 0);
  auto *wrap = new QWidget;
  auto *wrapLayout = new QHBoxLayout(wrap);
  wrapLayout->setContentsMargins(inset);
  wrapLayout->addWidget(over);
  // The wrapper shares cell 0,0 with the field but is given an alignment, so it takes only its own
  // size at that edge instead of stretching over the whole field.
  grid->addWidget(wrap, 0, 0, alignment);
  return holder;
}

QWidget *toolRow(const QList<QWidget *> &tools, int spacing)
{
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  layout->addStretch(1);
  for (QWidget *tool : tools)
    layout->addWidget(tool);
  return row;
}

// Finishes at once with `value`, so both branches of a work lambda return the same task type.
QCoro::Task<bool> yield(bool value)
{
  co_return value;
}

// What 确定 of the "保存" alert runs, made outside any coroutine.
std::function<QCoro::Task<bool>()> saveWork(QPointer<ArticleEditPage> page, std::shared_ptr<bool> asNew)
{
  // The QPointer covers the alert running this after the page is gone. The shared flag is read
  // when 确定 is pressed, so it carries the 另存为新文章 box's final state. Validation comes first and
  // also stores the field texts into the article map.
  return [page, asNew] {
    if (!page || !page->validateForm())
      return yield(false);
    return page->saveArticleMap(*asNew);
  };
}

// What 确定 of the "删除" alert runs: an article never stored has nothing to delete.
std::function<QCoro::Task<bool>()> deleteWork(qint64 id)
{
  return [id] {
    // A never-stored article reports success at once, so confirmDelete still closes the page.
    if (id <= 0)
      return yield(true);
    // The id goes in as a parameter, not a capture: a coroutine frame copies its parameters, while
    // the captures of this temporary lambda die once the call returns at its first suspension.
    return [](qint64 id) -> QCoro::Task<bool> {
      const std::optional<Json> answer =
          co_await runAction(deleteArticles({.selection = SelectionSnapshot::single(id)}));
      co_return answer.has_value();
    }(id);
  };
}

} // namespace

ArticleEditPage::ArticleEditPage(const Json &arguments, QWidget *parent)
    : FramedPage(parent), m_form(this, articleFromArguments(arguments))
{
  frame()->setActions({buildActions()});
  frame()->setBody(buildForm());
  // The back result starts as the empty map; applySaved hands a new one after each save.
  frame()->setBackResult(m_result);
  // Kept before any load, so the form as opened counts as unchanged.
  m_kept = article();
  refreshFields();
  // Started without awaiting: the page shows at once and fills in when the article arrives.
  if (namesStoredArticle(arguments))
    loadArticle(jsonInt(jsonAt(arguments, "article_id")));
}

QWidget *ArticleEditPage::buildActions()
{
  auto *actions = new QWidget;
  auto *row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  QToolButton *remove = iconButton(
      Icon{Icons::trash, 22, Colors::red}, [this] { confirmDelete(); }, 32, QStringLiteral("删除"));
  remove->setObjectName(QStringLiteral("deleteArticle"));
  row->addWidget(remove);

  auto *save = new TapArea;
  save->setObjectName(QStringLiteral("saveArticle"));
  save->setBackground(Colors::primary, 4);
  save->setToolTip(QStringLiteral("保存"));
  auto *saveRow = new QHBoxLayout(save);
  saveRow->setContentsMargins(14, 7, 12, 7);
  saveRow->setSpacing(4);
  saveRow->addWidget(plainText(QStringLiteral("保存"), Qt::white, 13, QFont::Bold));
  saveRow->addWidget(iconLabel(Icon{Icons::save, 16, Qt::white}));
  connect(save, &QAbstractButton::clicked, this, [this] { confirmSave(); });
  row->addWidget(save);
  return actions;
}

QWidget *ArticleEditPage::toolLink(ArticleTool tool, uint icon, const QString &label, const QString &tooltip)
{
  QPointer<ArticleEditPage> self(this);
  // The link holds a QPointer rather than `this`, so runArticleTool receives a null page once the
  // page is destroyed.
  QWidget *link = iconLabelLink(
      Icon{icon, 15, Colors::accent}, [self, tool] { runArticleTool(self, tool); }, label, Colors::accent, 3);
  link->setToolTip(tooltip);
  link->setObjectName(label);
  // Kept by tool for toolButton; each of the eight tools has its own link.
  m_toolButtons.insert(int(tool), link);
  return link;
}

TextInputField *ArticleEditPage::addField(const QString &key, const QString &hint, int lines, const QMargins &padding)
{
  auto *field = new TextInputField(hint);
  field->setObjectName(key);
  field->setKeepUserText(false);
  if (lines > 1)
    field->setMaxLines(lines);
  field->setFontSize(14);
  field->setContentPadding(padding);
  m_fields.insert(key, field);
  return field;
}

QWidget *ArticleEditPage::buildForm()
{
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(20, 10, 25, 25);
  column->setSpacing(10);

  // The right padding of 75 keeps the title text clear of the 生成标题 link laid over it.
  TextInputField *title =
      addField(QStringLiteral("title"), QStringLiteral("输入文章标题"), 1, QMargins(15, 13, 75, 13));
  m_form.bindText(title, "title", requiredText(QStringLiteral("输入文章标题")));
  // Writes through on each change, so the tools and hasUnsavedWork see the text without a
  // validation first.
  title->setOnChanged([this](const QString &text) { article()["title"] = toStd(text); });
  QWidget *titleTool = toolLink(kTitleTool.tool, kTitleTool.icon, QString::fromUtf16(kTitleTool.label),
                                QString::fromUtf16(kTitleTool.tooltip));
  column->addWidget(labeled(QStringLiteral("标题"),
                            overlaid(title, titleTool, Qt::AlignRight | Qt::AlignVCenter, QMargins(0, 0, 10, 0))));

  // Fourteen lines tall. The top padding of 45 starts the text below the toolbar: 1 px of inset
  // plus the 37 px bar leaves 7 px above the first line.
  TextInputField *content =
      addField(QStringLiteral("content"), QStringLiteral("输入文章内容"), 14, QMargins(15, 45, 15, 15));
  m_form.bindText(content, "content", requiredText(QStringLiteral("输入文章内容")));
  content->setOnChanged([this](const QString &text) { article()["content"] = toStd(text); });
  QList<QWidget *> contentTools;
  for (const ToolLook &look : kContentTools)
    contentTools << toolLink(look.tool, look.icon, QString::fromUtf16(look.label), QString::fromUtf16(look.tooltip));
  QWidget *toolbar = toolRow(contentTools, 15);
  toolbar->setObjectName(QStringLiteral("contentToolbar"));
  toolbar->setAttribute(Qt::WA_StyledBackground, true);
  toolbar->setStyleSheet(QStringLiteral("#contentToolbar { border-bottom: 1px solid %1; background: transparent; }")
                             .arg(colorCss(Colors::divider)));
  toolbar->setFixedHeight(kToolbarHeight);
  toolbar->layout()->setContentsMargins(10, 0, 12, 0);
  // Aligned to the top only: the toolbar spans the field's width.
  column->addWidget(labeled(QStringLiteral("内容"), overlaid(content, toolbar, Qt::AlignTop, QMargins(1, 1, 1, 0))));

  TextInputField *keywords =
      addField(QStringLiteral("keywords"), QStringLiteral("输入文章关键词 多个用,隔开"), 2, QMargins(15, 13, 155, 13));
  // Parsed on both paths, so validation and typing both store the keyword list rather than the raw
  // comma text.
  m_form.bindText(keywords, "keywords", {}, [](const QString &text) { return parseKeywordText(text); });
  keywords->setOnChanged([this](const QString &text) { article()["keywords"] = parseKeywordText(text); });
  QList<QWidget *> keywordTools;
  for (const ToolLook &look : kKeywordTools)
    keywordTools << toolLink(look.tool, look.icon, QString::fromUtf16(look.label), QString::fromUtf16(look.tooltip));
  column->addWidget(
      labeled(QStringLiteral("关键词"),
              overlaid(keywords, toolRow(keywordTools, 10), Qt::AlignRight | Qt::AlignVCenter, QMargins(0, 0, 12, 0))));

  TextInputField *summary =
      addField(QStringLiteral("description"), QStringLiteral("输入文章摘要"), 3, QMargins(15, 30, 15, 13));
  m_form.bindText(summary, "description");
  summary->setOnChanged([this](const QString &text) { article()["description"] = toStd(text); });
  QWidget *summaryTool = toolLink(kSummaryTool.tool, kSummaryTool.icon, QString::fromUtf16(kSummaryTool.label),
                                  QString::fromUtf16(kSummaryTool.tooltip));
  column->addWidget(labeled(QStringLiteral("摘要"),
                            overlaid(summary, summaryTool, Qt::AlignRight | Qt::AlignTop, QMargins(0, 7, 12, 0))));

  m_categories = new CategoryChoiceView;
  // Both keys are copied on each change so the map and the chips hold the same choice;
  // hasUnsavedWork compares only cate_keys.
  connect(m_categories, &CategoryChoiceView::changed, this, [this] {
    article()["cate_keys"] = m_categories->choice()["cate_keys"];
    article()["cate_list"] = m_categories->choice()["cate_list"];
  });
  auto *chipsHolder = new QWidget;
  auto *chipsLayout = new QVBoxLayout(chipsHolder);
  chipsLayout->setContentsMargins(0, 4, 0, 0);
  chipsLayout->addWidget(m_categories);
  column->addWidget(labeled(QStringLiteral("分类"), chipsHolder));
  column->addStretch(1);

  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width with no horizontal scrolling; only the height scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(body);
  return scroll;
}

// Each key read here must have been added by buildForm, because m_fields.value gives null for a
// missing key.
void ArticleEditPage::refreshFields()
{
  const Json &map = article();
  m_fields.value(QStringLiteral("title"))->setText(jsonText(jsonAt(map, "title")));
  m_fields.value(QStringLiteral("content"))->setText(jsonText(jsonAt(map, "content")));
  m_fields.value(QStringLiteral("keywords"))->setText(keywordText(jsonAt(map, "keywords")));
  m_fields.value(QStringLiteral("description"))->setText(jsonText(jsonAt(map, "description")));
  m_categories->setChoice(map);
  // An id above 0 marks a stored article (编辑文章); otherwise the title is 新增文章.
  frame()->setTitle(jsonInt(jsonAt(map, "id")) > 0 ? QStringLiteral("编辑文章") : QStringLiteral("新增文章"));
}

bool ArticleEditPage::validateForm()
{
  return m_form.validate();
}

QCoro::Task<void> ArticleEditPage::loadArticle(qint64 id)
{
  // The page may close while the request runs; the QPointer tells whether it is still there
  // afterwards.
  QPointer<ArticleEditPage> self(this);
  BusyScope spinner;
  const Json answer = co_await getArticle(id);
  // A failed answer shows its message even if the page has already closed, and leaves the map as
  // it was.
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  // Only an object under "article" replaces the map. The kept copy follows it, so the loaded state
  // does not count as an edit.
  if (self && jsonAt(answer, "article").is_object()) {
    self->article() = answer.at("article");
    self->m_kept = self->article();
    self->refreshFields();
  }
}

QCoro::Task<bool> ArticleEditPage::saveArticleMap(bool asNew)
{
  QPointer<ArticleEditPage> self(this);
  // A save as new sends a copy with id 0 and parent_id set; the map changes only in applySaved
  // below.
  const Json sent = asNew ? saveAsNewCopy(article()) : article();
  const std::optional<Json> answer = co_await runAction(saveArticle(sent));
  // No answer means the action failed, and the page stays as it was.
  if (!answer)
    co_return false;
  if (self)
    self->applySaved(jsonAt(*answer, "article"));
  // The toast shows even when the page closed during the save.
  showSuccessToast(QStringLiteral("文章保存成功"));
  co_return true;
}

void ArticleEditPage::applySaved(const Json &saved)
{
  // An answer without an article object leaves the page untouched, though the save still reports
  // success.
  if (!saved.is_object())
    return;
  article() = saved;
  m_kept = saved;
  // The saved record becomes what going back hands the opener, and also the kept copy, so
  // hasUnsavedWork is false until the next edit.
  m_result = saved;
  frame()->setBackResult(m_result);
  refreshFields();
}

bool ArticleEditPage::hasUnsavedWork() const
{
  return articleEditsDiffer(m_kept, m_form.record());
}

QCoro::Task<bool> ArticleEditPage::askToLeave()
{
  // With no ticket the answer is false and the page stays.
  std::optional<ActionGate::Ticket> ticket = m_actions.tryEnter();
  if (!ticket)
    co_return false;
  // Saving before leaving always saves in place, never as a new article.
  std::function<QCoro::Task<bool>()> save = saveWork(QPointer<ArticleEditPage>(this), std::make_shared<bool>(false));
  const bool leave =
      co_await Alerts::askBeforeLeaving(std::move(save), QStringLiteral("当前文章有未保存的修改，是否保存后离开？"));
  co_return leave;
}

QCoro::Task<void> ArticleEditPage::confirmSave()
{
  std::optional<ActionGate::Ticket> ticket = m_actions.tryEnter();
  if (!ticket)
    co_return;
  // Shared between the checkbox and the save work; it starts unchecked.
  auto asNew = std::make_shared<bool>(false);
  auto *box = new LabeledCheckbox(false, 18, plainText(QStringLiteral("另存为新文章"), Colors::black87, 14));
  box->setObjectName(QStringLiteral("saveAsNew"));
  box->setOnChanged([asNew](bool value) { *asNew = value; });
  ConfirmAlertOptions options;
  options.title = QStringLiteral("保存");
  options.content = Alerts::contentBelowTitle(box);
  std::function<QCoro::Task<bool>()> work = saveWork(QPointer<ArticleEditPage>(this), asNew);
  co_await Alerts::confirmAsAction(std::move(work), std::move(options));
}

QCoro::Task<void> ArticleEditPage::confirmDelete()
{
  std::optional<ActionGate::Ticket> ticket = m_actions.tryEnter();
  if (!ticket)
    co_return;
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除");
  options.description = QStringLiteral("是否确定删除当前文章？");
  QPointer<ArticleEditPage> self(this);
  // Read before the alert, so the deletion and the pop use the id the article had when the user
  // was asked.
  const qint64 id = jsonInt(jsonAt(article(), "id"));
  std::function<QCoro::Task<bool>()> work = deleteWork(id);
  const bool deleted = co_await Alerts::confirmAsAction(std::move(work), std::move(options));
  // Pops only when the work reported success and the page still exists. A stored article's opener
  // gets {"is_delete": true}; a never-stored one gets an empty map.
  if (deleted && self)
    Navigator::instance()->pop(self, id > 0 ? Json{{"is_delete", true}} : Json::object());
}

} // namespace tarvik
