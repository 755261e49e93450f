/*
 * Runs the "GPT写文章" dialog: article rows of title and keywords, category chips, a
 * WritingSettingsPanel for model and prompt settings, and a publishing choice. m_rows is the JSON
 * model of the rows and m_rowFields holds the widgets built from it. readRows copies the field
 * texts into the model, and showRows rebuilds every row widget from it, so any step that changes
 * the rows reads first and rebuilds after. Async steps take a beginAction guard and hold a
 * QPointer, because the dialog can close while they wait. startWriting checks the input and the
 * prompt, queues one write task per filled row, may start publishing, and closes with the queued
 * articles.
 */
#include "ai_writing/ai_write_dialog.h"

#include "ai_writing/account_choice.h"
#include "ai_writing/ai_writing_dialogs.h"
#include "ai_writing/ai_writing_links.h"
#include "ai_writing/ai_writing_requests.h"
#include "ai_writing/ai_writing_settings.h"
#include "ai_writing/batch_title_dialog.h"
#include "ai_writing/keyword_text.h"
#include "ai_writing/write_rows.h"
#include "ai_writing/writing_settings_panel.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr QSize kBodySize(780, 560);
constexpr int kRowHeight = 114;
constexpr int kScrollJumpMinHeight = 237;
constexpr int kLabelWidth = 50;

Json storedPublishSetting()
{
  SettingsStore *store = GlobalState::settingsStore;
  // With no store, or with a stored value that is not an object, the publish setting starts as an
  // empty object.
  const Json stored = store ? store->readJson(aiWritePublishKey, Json::object()) : Json::object();
  return stored.is_object() ? stored : Json::object();
}

TextInputField *rowField(const QString &hint, int lines)
{
  auto *field = new TextInputField(hint);
  field->setContentPadding(QMargins(10, 7, 10, 7));
  if (lines > 1)
    field->setMultiLine(true, 58);
  return field;
}

// The confirmation of "提取": true with whether every row is meant, nothing when cancelled.
QCoro::Task<std::optional<bool>> askExtraction(bool severalRows)
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("提取关键词");
  options.confirmText = QStringLiteral("提取");
  // The flag is shared with the checkbox callback so the coroutine can read it after the alert.
  // With a single row there is no checkbox, so the answer is always false.
  auto all = std::make_shared<bool>(false);
  if (severalRows) {
    auto *box = new LabeledCheckbox(false, 18, plainText(QStringLiteral("提取所有文章关键词"), Colors::black87, 14));
    box->setObjectName(QStringLiteral("extractAll"));
    box->setOnChanged([all](bool ticked) { *all = ticked; });
    options.content = box;
  } else {
    options.content = plainText(QStringLiteral("使用GPT提取标题关键词"), Colors::black87, 14, QFont::Bold);
  }
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (!confirmed)
    co_return std::nullopt;
  co_return *all;
}

QCoro::Task<bool> askPublishReminder()
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("发布提醒");
  options.description = QStringLiteral("已开启写完后自动发布到网站，是否继续？");
  options.confirmText = QStringLiteral("继续");
  const bool confirmed = co_await Alerts::askConfirm(options);
  co_return confirmed;
}

} // namespace

AiWriteDialog::AiWriteDialog(Json start, QWidget *parent)
    : FormDialog(QStringLiteral("GPT写文章"), readAiWritingSettingsOrDefault(), parent), m_rows(rowsFromStart(start)),
      m_publish(storedPublishSetting())
{
  // When start brings a non-empty keyword_list, the last row built from start is pinned as the
  // start row that writeByHand hands on.
  if (jsonAt(start, "keyword_list").is_array() && !jsonAt(start, "keyword_list").empty()) {
    Json last = m_rows.back();
    m_fixedStartRow = last;
  }

  auto *body = new QWidget;
  body->setFixedSize(kBodySize);
  auto *bodyColumn = columnOf(body, 12);
  auto *parts = new QHBoxLayout;
  parts->setSpacing(16);
  bodyColumn->addLayout(parts, 1);

  auto *left = new QWidget;
  auto *leftColumn = columnOf(left, 10);
  WritingSettingsPanel::Look look;
  look.labelWidth = kLabelWidth;
  look.commandHeight = 160;
  look.sectionWordsInfo = true;
  look.historyHeight = 500;
  m_panel = new WritingSettingsPanel(this, look, true);
  leftColumn->addWidget(labeledRow(QStringLiteral("模型"), m_panel->accountSelect(), kLabelWidth));

  m_categoryChips = new CategoryChips;
  auto *categoryScroll = new QScrollArea;
  categoryScroll->setFrameShape(QFrame::NoFrame);
  categoryScroll->setWidgetResizable(true);
  categoryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The category chips scroll vertically within at most 72 px.
  categoryScroll->setMaximumHeight(72);
  categoryScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  categoryScroll->setWidget(m_categoryChips);
  setScrollAreaColor(categoryScroll, Qt::white);
  leftColumn->addWidget(labeledRow(QStringLiteral("分类"), categoryScroll, kLabelWidth));

  auto *rowsHolder = new QWidget;
  m_rowsColumn = columnOf(rowsHolder, 0);
  m_rowsArea = new QScrollArea;
  m_rowsArea->setObjectName(QStringLiteral("writeRows"));
  m_rowsArea->setFrameShape(QFrame::NoFrame);
  m_rowsArea->setWidgetResizable(true);
  m_rowsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_rowsArea->setWidget(rowsHolder);
  setScrollAreaColor(m_rowsArea, Qt::white);
  leftColumn->addWidget(m_rowsArea, 1);

  auto *links = new QWidget;
  auto *linkRow = rowOf(links, 24);
  QWidget *batch = iconLabelLink(
      Icon{Icons::list, 18, Colors::primary}, [this] { makeBatchTitles(); }, QStringLiteral("批量生成标题"),
      Colors::primary, 4);
  batch->setObjectName(QStringLiteral("batchTitles"));
  linkRow->addWidget(batch);
  QPushButton *more = flatTextButton(QStringLiteral("+ 继续增加文章"), [this] { addRow(); });
  more->setObjectName(QStringLiteral("addRow"));
  linkRow->addWidget(more);
  linkRow->addStretch(1);
  leftColumn->addWidget(links);
  parts->addWidget(left, 2);

  auto *divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(Colors::divider)));
  parts->addWidget(divider);

  auto *right = new QWidget;
  auto *rightColumn = columnOf(right, 10);
  rightColumn->addWidget(m_panel);
  m_publishBox = publishChoiceBox([this] { choosePublishing(); });
  rightColumn->addWidget(labeledRow(QStringLiteral("发布"), m_publishBox, kLabelWidth));
  // The box starts from the stored setting read in the initialiser.
  setPublishChoiceOn(m_publishBox, isPublishSettingOn(m_publish));
  rightColumn->addStretch(1);
  parts->addWidget(right, 1);

  QPushButton *byHand = flatButton(QStringLiteral("人工撰写"), [this] { writeByHand(); });
  bodyColumn->addLayout(footer({.submitText = QStringLiteral("开始写作"),
                                .onSubmit = [this] { startWriting(); },
                                .cancel = false,
                                .trailing = {byHand}}));
  contentLayout()->addWidget(body);

  // The rows are built last, once m_rowsColumn exists.
  showRows();
}

QCoro::Task<void> AiWriteDialog::load()
{
  // The remembered text-model choice supplies only an id, which the panel uses when it loads its
  // accounts.
  const qint64 wanted = jsonInt(jsonAt(rememberedAccountChoice(textAccountChoiceKey, Json::object()), "id"));
  co_await m_panel->loadAccounts(wanted);
}

Json AiWriteDialog::startRow() const
{
  // Precedence: the pinned start row, then the first row, then a blank row. The categories always
  // come from the chips.
  Json row = m_fixedStartRow ? *m_fixedStartRow : (m_rows.empty() ? emptyRow() : m_rows.front());
  row["cate_keys"] = m_categoryChips->choice()["cate_keys"];
  row["cate_list"] = m_categoryChips->choice()["cate_list"];
  return row;
}

const Json &AiWriteDialog::categories() const
{
  return m_categoryChips->choice();
}

TextInputField *AiWriteDialog::titleField(int index) const
{
  return index >= 0 && index < m_rowFields.size() ? m_rowFields[index].title : nullptr;
}

TextInputField *AiWriteDialog::keywordsField(int index) const
{
  return index >= 0 && index < m_rowFields.size() ? m_rowFields[index].keywords : nullptr;
}

QWidget *AiWriteDialog::rowWidget(int index) const
{
  return index >= 0 && index < m_rowFields.size() ? m_rowFields[index].row : nullptr;
}

QWidget *AiWriteDialog::buildRow(int index)
{
  const QString n = QString::number(index + 1);
  // The callbacks capture the index and check it against m_rows, because the rows can shrink while
  // old widgets still wait for deferred deletion.
  const Json &data = m_rows[size_t(index)];
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("writeRow"));
  row->setFixedHeight(kRowHeight);
  auto *grid = new QGridLayout(row);
  grid->setContentsMargins(0, 4, 8, 8);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  TextLabel *label = plainText(QStringLiteral("文章") + n, Colors::black87, 14);
  label->setFixedWidth(kLabelWidth - 6);
  grid->addWidget(label, 0, 0, Qt::AlignVCenter);

  TextInputField *title = rowField(QStringLiteral("输入文章") + n + QStringLiteral("标题"), 1);
  title->setText(jsonText(jsonAt(data, "title")));
  title->setOnChanged([this, index](const QString &text) {
    if (index < int(m_rows.size()))
      m_rows[size_t(index)]["title"] = toStd(text);
  });
  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(4);
  titleRow->addWidget(title, 1);
  // A delete button only appears with two or more rows, and removeRow also refuses below two, so
  // one row always remains.
  if (m_rows.size() >= 2) {
    QToolButton *remove = iconButton(
        Icon{Icons::trash, 18, Colors::grey}, [this, index] { removeRow(index); }, 22, QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("removeRow"));
    titleRow->addWidget(remove);
  }
  grid->addLayout(titleRow, 0, 1);

  TextInputField *keywords =
      rowField(QStringLiteral("请输入文章") + n + QStringLiteral("需要包含的关键词 多个用,隔开"), 2);
  keywords->setText(keywordText(jsonAt(data, "keywords")));
  // The 44 px right padding leaves room for the "提取" button laid over the field's right edge in
  // the same grid cell.
  keywords->setContentPadding(QMargins(10, 7, 44, 7));
  keywords->setOnChanged([this, index](const QString &text) {
    if (index < int(m_rows.size()))
      m_rows[size_t(index)]["keywords"] = parseKeywordText(text);
  });
  auto *holder = new QWidget;
  auto *over = new QGridLayout(holder);
  over->setContentsMargins(0, 0, 0, 0);
  over->addWidget(keywords, 0, 0);
  auto *tap = flatTextButton(QStringLiteral("提取"), [this, index] { extractKeywords(index); });
  tap->setObjectName(QStringLiteral("extractKeywords"));
  tap->setToolTip(QStringLiteral("从标题提取关键词"));
  over->addWidget(tap, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(holder, 1, 1);
  grid->setColumnStretch(1, 1);
  // m_rowFields is filled in m_rows order, so index i names the same row in both.
  m_rowFields << RowFields{row, title, keywords};
  return row;
}

void AiWriteDialog::showRows()
{
  // Old rows are hidden and deleted later rather than at once, because showRows can run from
  // inside a row's own delete handler.
  for (const RowFields &fields : std::as_const(m_rowFields)) {
    m_rowsColumn->removeWidget(fields.row);
    fields.row->hide();
    fields.row->deleteLater();
  }
  m_rowFields.clear();
  // The old stretch and any other leftover layout items are removed, so the new stretch is the
  // only one at the end.
  while (QLayoutItem *item = m_rowsColumn->takeAt(0))
    delete item;
  for (int i = 0; i < int(m_rows.size()); ++i)
    m_rowsColumn->addWidget(buildRow(i));
  m_rowsColumn->addStretch(1);
}

void AiWriteDialog::scrollRowsTo(int offset)
{
  // adjustSize comes first, so the scroll range covers the rebuilt rows before the value is set.
  m_rowsArea->widget()->adjustSize();
  m_rowsArea->verticalScrollBar()->setValue(offset);
}

void AiWriteDialog::scrollRowsToEnd(int beyond)
{
  // Viewports of 237 px or less keep their scroll position.
  if (m_rowsArea->viewport()->height() <= kScrollJumpMinHeight)
    return;
  QScrollBar *bar = m_rowsArea->verticalScrollBar();
  // The maximum is read before the layout is activated. With beyond = 114 after adding a row, the
  // bar lands on the old end plus one row height, which brings the new row into view.
  const int lastMaximum = bar->maximum();
  m_rowsArea->widget()->layout()->activate();
  m_rowsArea->widget()->adjustSize();
  bar->setValue(lastMaximum + beyond);
}

void AiWriteDialog::addRow()
{
  // Typed texts are read into the model first, so the rebuild keeps them.
  readRows();
  m_rows.push_back(emptyRow());
  showRows();
  scrollRowsToEnd(kRowHeight);
}

void AiWriteDialog::removeRow(int index)
{
  if (m_rows.size() < 2 || index < 0 || index >= int(m_rows.size()))
    return;
  readRows();
  m_rows.erase(m_rows.begin() + index);
  showRows();
}

QCoro::Task<void> AiWriteDialog::makeBatchTitles()
{
  // Without the guard, for example while another action runs, nothing happens.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<AiWriteDialog> self(this);
  readRows();
  // The batch dialog receives the current rows and the selected model. self is checked after the
  // await because the dialog may have closed meanwhile.
  const std::optional<Json> rows = co_await showBatchTitleDialog(m_rows, m_panel->selectedAccountId());
  if (!self)
    co_return;
  if (rows && rows->is_array()) {
    // An empty answer still leaves one blank row.
    self->m_rows = rows->empty() ? Json::array({emptyRow()}) : *rows;
    self->showRows();
  }
  // With beyond = 0, the bar goes to the maximum it had before the rebuild.
  self->scrollRowsToEnd(0);
}

QCoro::Task<void> AiWriteDialog::extractKeywords(int index)
{
  if (index < 0 || index >= int(m_rows.size()))
    co_return;
  readRows();
  const QString title = jsonText(jsonAt(m_rows[size_t(index)], "title"));
  // The title is checked before the action guard, so an empty title only shows a toast.
  if (title.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入文章") + QString::number(index + 1) + QStringLiteral("的标题"));
    co_return;
  }
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<AiWriteDialog> self(this);
  // Extracting for every row is only offered when there are two or more rows.
  const std::optional<bool> all = co_await askExtraction(m_rows.size() >= 2);
  if (!self || !all)
    co_return;
  const qint64 apiId = self->m_panel->selectedAccountId();
  BusyScope spinner;
  if (!*all) {
    const Json answer = co_await extractKeywordsWithAi(apiId, title);
    if (!isSuccess(answer)) {
      showNoticeToast(answerMessage(answer));
      co_return;
    }
    if (!self || index >= int(self->m_rows.size()))
      co_return;
    // The answer's keywords pass through keywordText and parseKeywordText, so they take the same
    // form that typed keywords get.
    self->m_rows[size_t(index)]["keywords"] = parseKeywordText(keywordText(jsonAt(answer, "keywords")));
    self->showRows();
    co_return;
  }
  // Each row with a title and no keywords is done in turn; rows with keywords or with no title are
  // passed over. A failed answer skips its row without a toast.
  for (int i = 0; self && i < int(self->m_rows.size()); ++i) {
    // The row being worked on is kept in view. From i = 2 on, the view starts one row above it, so
    // i = 3 scrolls to 2 × 114 = 228.
    self->scrollRowsTo(i < 2 ? 0 : (i - 1) * kRowHeight);
    // The row is copied because m_rows can be rebuilt during the await.
    const Json row = self->m_rows[size_t(i)];
    const QString rowTitle = jsonText(jsonAt(row, "title"));
    if (rowTitle.isEmpty() || !jsonAt(row, "keywords").empty())
      continue;
    const Json answer = co_await extractKeywordsWithAi(apiId, rowTitle);
    if (!self || !isSuccess(answer) || i >= int(self->m_rows.size()))
      continue;
    self->m_rows[size_t(i)]["keywords"] = parseKeywordText(keywordText(jsonAt(answer, "keywords")));
    self->showRows();
    self->scrollRowsTo(i * kRowHeight);
  }
}

QCoro::Task<void> AiWriteDialog::choosePublishing()
{
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<AiWriteDialog> self(this);
  const std::optional<Json> setting = co_await aiWritingLinks().publishToSites(m_publish);
  // Cancelling turns automatic publishing off.
  const Json chosen = setting && setting->is_object() ? *setting : Json::object();
  // The choice is saved even when the dialog has closed in the meantime.
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeJson(aiWritePublishKey, chosen);
  if (!self)
    co_return;
  self->m_publish = chosen;
  setPublishChoiceOn(self->m_publishBox, isPublishSettingOn(chosen));
}

void AiWriteDialog::writeByHand()
{
  if (isActionRunning())
    return;
  readRows();
  const Json arguments = startRow();
  // The arguments are taken before done() closes the dialog, and only then does the editor open.
  done();
  aiWritingLinks().openArticleEditor(arguments);
}

void AiWriteDialog::readRows()
{
  // The fields are what the operator sees: the rows take their texts before anything uses them.
  for (int i = 0; i < m_rowFields.size() && i < int(m_rows.size()); ++i) {
    m_rows[size_t(i)]["title"] = toStd(m_rowFields[i].title->text());
    m_rows[size_t(i)]["keywords"] = parseKeywordText(m_rowFields[i].keywords->text());
  }
}

QCoro::Task<void> AiWriteDialog::startWriting()
{
  if (isActionRunning() || !validateForm())
    co_return;
  readRows();
  // An id of 0 means no model is chosen; a language id of 0 is refused in the same way.
  if (m_panel->selectedAccountId() == 0) {
    showNoticeToast(QStringLiteral("请选择GPT模型"));
    co_return;
  }
  if (m_panel->languageId() == 0) {
    showNoticeToast(QStringLiteral("请指定文章语种"));
    co_return;
  }
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<AiWriteDialog> self(this);
  // What is queued is what the operator saw when pressing.
  const Json settings = record();
  // The rows, categories, publish setting and model are snapshotted here, so edits made during the
  // awaits below do not change what is queued.
  const Json rows = m_rows;
  const Json cateKeys = m_categoryChips->choice()["cate_keys"];
  const Json publish = m_publish;
  const qint64 apiId = m_panel->selectedAccountId();
  {
    // The inner scope ends this spinner before the publish reminder can appear. A failed prompt
    // check queues nothing.
    BusyScope spinner;
    const Json checked = co_await checkAiPrompt(mapDisplayText(settings));
    if (!isSuccess(checked)) {
      showNoticeToast(answerMessage(checked));
      co_return;
    }
  }
  if (!isPublishSettingOn(publish)) {
    // With publishing off, the stored publish setting is removed altogether.
    if (SettingsStore *store = GlobalState::settingsStore)
      store->remove(aiWritePublishKey);
  } else {
    // After the prompt check the dialog or the action may be gone; in that case nothing is asked
    // or queued.
    if (!self || !action->alive())
      co_return;
    const bool go = co_await askPublishReminder();
    if (!go)
      co_return;
  }

  BusyScope spinner(QStringLiteral("正在添加写作任务"));
  Json queued = Json::array();
  QList<qint64> ids;
  int failed = 0;
  QString failure;
  for (const Json &row : rows) {
    // Rows that isFilledRow rejects count as neither queued nor failed.
    if (!isFilledRow(row))
      continue;
    const Json request{{"title", jsonAt(row, "title")},
                       {"keywords", jsonAt(row, "keywords")},
                       {"cate_keys", cateKeys},
                       {"language", jsonAt(settings, "language")},
                       {"api_id", apiId},
                       {"script", settings.dump()}};
    const Json answer = co_await addArticleWriteTask(request);
    const Json &article = jsonAt(answer, "article");
    // Success needs a success answer and an "article" object with a positive id.
    if (!isSuccess(answer) || !article.is_object() || jsonInt(jsonAt(article, "id")) <= 0) {
      // Only the first failure's message is kept. For example, 3 failures whose first message is M
      // give "3 行失败：M".
      if (failed++ == 0)
        failure = answerMessage(answer);
      continue;
    }
    Json record = article;
    record["msg"] = toStd(queuedForWritingText);
    queued.push_back(record);
    ids << jsonInt(jsonAt(article, "id"));
  }
  const QString failedRows = failed ? QStringLiteral("%1 行失败：%2").arg(failed).arg(failure) : QString();
  if (queued.empty()) {
    // If every filled row failed, the failure text is shown; if no row was filled, a prompt to
    // fill at least one is shown.
    showNoticeToast(failed ? failedRows : QStringLiteral("文章标题、关键词请至少填写1项"));
    co_return;
  }
  // The settings are remembered once they have queued something.
  saveAiWritingSettings(settings);
  // The settings also join the script history under the writing-settings key.
  co_await addScriptHistory(aiWritingSettingsKey, settings);
  // Queued articles are handed back whatever happens next, so that no row is queued twice.
  QString publishFailure;
  if (isPublishSettingOn(publish)) {
    qint64 started = 0;
    // Publishing starts range by range over the queued ids. The first refusal records how many of
    // ids.size() had started, then stops.
    for (const PublishRange &range : publishRanges(ids)) {
      const Json answer =
          co_await startArticlePublish(range.excludeIds, range.maxId, range.minId, toQString(publish.dump()));
      if (!isSuccess(answer)) {
        publishFailure = publishStartFailure(started, ids.size(), answerMessage(answer));
        break;
      }
      started += publishedCount(range);
    }
  }
  QStringList problems;
  // Row failures and a publish failure share one toast, one per line.
  for (const QString &problem : {failedRows, publishFailure})
    if (!problem.isEmpty())
      problems << problem;
  if (!problems.isEmpty())
    showNoticeToast(problems.join(u'\n'));
  // The dialog closes with the queued articles even when some rows or the publishing failed.
  action->close(queued);
}

QCoro::Task<std::optional<Json>> showAiWriteDialog(Json start)
{
  auto *dialog = new AiWriteDialog(std::move(start));
  // load() runs under the loading dialog. The result is what the dialog closed with, or nullopt.
  const std::optional<Json> result = co_await showLoadingDialog(dialog, [dialog] { dialog->load(); });
  co_return result;
}

} // namespace tarvik
