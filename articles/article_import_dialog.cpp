/*
 * Builds the 批量导入文章 dialog. Two road cards on the left choose TXT or Excel, and a stack on the
 * right shows one of four views, which redraw picks from the road, the dropped TXT paths and the
 * parsed Excel header. The TXT road collects dropped paths, asks for categories and sends both.
 * The Excel road checks and uploads one workbook, fetches its header, preselects a mark per column
 * and lets the operator change the marks before the file and marks are sent. Each backend step
 * runs under beginAction, and a finished import closes the dialog with true.
 */
#include "articles/article_import_dialog.h"

#include "articles/article_requests.h"
#include "articles/category_choice_view.h"
#include "articles/import_marks.h"
#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/file_drop_area.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Fixed size of the whole content. The roads panel and the stack share its width at stretch 1
// against 2, after the 20 px gap.
constexpr int kContentWidth = 630;
constexpr int kContentHeight = 570;
constexpr uint kTxtIcon = 0xE2C7;   // folder
constexpr uint kExcelIcon = 0xE24D; // grid on
const QColor kIdleGrey = QColor::fromRgba(0xFF9E9E9E);
const QColor kIconDefault = QColor::fromRgba(0xDE000000);

// One import road: its type key and its card's title.
struct Road {
  const char *type;
  const char *name;
};
// The type is what redraw compares: "excel" picks the Excel views, and any other value picks the
// TXT views.
constexpr Road kRoads[] = {{"txt", "从TXT文件导入"}, {"excel", "从Excel文件导入"}};

} // namespace

ArticleImportDialog::ArticleImportDialog(QWidget *parent)
    : FormDialog(QStringLiteral("批量导入文章"), Json::object(), parent)
{
  auto *content = new QWidget;
  content->setFixedSize(kContentWidth, kContentHeight);
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);
  row->addWidget(buildRoads(), 1);

  m_views = new QStackedWidget;
  m_txtDropView = buildDropArea(QStringLiteral("将txt或包含txt的文件夹拖到这里"), false, &m_txtDrop);
  connect(m_txtDrop, &FileDropArea::filesDropped, this, &ArticleImportDialog::onTxtFilesDropped);
  m_excelDropView = buildDropArea(QStringLiteral("请将Excel文件拖到此处"), true, &m_excelDrop);
  // The coroutine takes the paths by value, so they outlive the signal's reference across its
  // awaits.
  connect(m_excelDrop, &FileDropArea::filesDropped, this,
          [this](const QStringList &paths) { onExcelFileDropped(paths); });
  m_txtCategories = buildTxtCategories();
  // Empty until an Excel header arrives; buildFieldView fills it.
  m_fieldView = new QWidget;
  for (QWidget *view : {m_txtDropView, m_txtCategories, m_excelDropView, m_fieldView})
    m_views->addWidget(view);
  row->addWidget(m_views, 2);
  contentLayout()->addWidget(content);
  redraw();
}

QWidget *ArticleImportDialog::buildRoads()
{
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("importRoads"));
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("#importRoads { background: #F5F5F5; border-radius: 4px; }"));
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(10);
  for (const Road &road : kRoads) {
    const QString type = QString::fromLatin1(road.type);
    auto *card = new SelectableCard(plainText(QString::fromUtf8(road.name), Colors::black87, 14, QFont::Bold), 0.5,
                                    false, QMargins(12, 14, 12, 14));
    // Read back by redraw to find the chosen card.
    card->setProperty("importType", type);
    card->setCursor(Qt::PointingHandCursor);
    connect(card, &SelectableCard::clicked, this, [this, type] { setImportType(type); });
    column->addWidget(card);
    m_roads << card;
  }
  column->addStretch(1);
  return panel;
}

QWidget *ArticleImportDialog::buildDropArea(const QString &text, bool templateLink, FileDropArea **area)
{
  auto *drop = new FileDropArea;
  auto *column = new QVBoxLayout(drop);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(10);
  column->addStretch(1);
  auto *icon = new QLabel(iconGlyph(templateLink ? kExcelIcon : kTxtIcon));
  icon->setAlignment(Qt::AlignCenter);
  QFont iconFont(iconFontFamily());
  iconFont.setPixelSize(48);
  icon->setFont(iconFont);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label, 0, Qt::AlignHCenter);
  // Grey at rest; while files hover over the area the icon takes its own colour and the text the accent.
  const auto paint = [icon, label](bool hovering) {
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(hovering ? kIconDefault : kIdleGrey)));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(colorCss(hovering ? Colors::accent : kIdleGrey)));
  };
  paint(false);
  connect(drop, &FileDropArea::hoverChanged, drop, paint);
  if (templateLink) {
    // The negative spacing pulls the template link up toward the text.
    column->addSpacing(-5);
    TextLabel *link =
        smallText(QStringLiteral("下载EXCEL范本"),
                  {.color = Colors::accent, .maxLines = 1, .onTap = [this] { downloadArticleExcelTemplate(); }});
    link->setObjectName(QStringLiteral("excelTemplate"));
    link->setCursor(Qt::PointingHandCursor);
    column->addWidget(link, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  *area = drop;
  return drop;
}

QWidget *ArticleImportDialog::buildTxtCategories()
{
  auto *view = new QWidget;
  auto *column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(15);
  m_txtCount = plainText(QString(), Colors::black87, 14, QFont::Bold);
  column->addWidget(m_txtCount);
  m_choice = new CategoryChoiceView;
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(m_choice);
  QWidget *choiceRow = labeledRow(QStringLiteral("分类"), scroll, 70);
  QLayout *rowLayout = choiceRow->layout();
  // The label sits at the top of the row instead of at the middle of the tall scroll area.
  rowLayout->setAlignment(rowLayout->itemAt(0)->widget(), Qt::AlignTop);
  column->addWidget(choiceRow, 1);
  column->addLayout(footer({.submitText = QStringLiteral("开始导入"), .onSubmit = [this] { startTxtImport(); }}));
  return view;
}

void ArticleImportDialog::buildFieldView()
{
  // Runs again for each new header. The old layout and direct children go first, because a widget
  // holds only one layout, and the lists drop their pointers to the deleted widgets.
  delete m_fieldView->layout();
  for (QWidget *child : m_fieldView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    delete child;
  m_dropdowns.clear();
  m_samples.clear();

  const Json &head = jsonAt(m_excelHead, "head");
  const Json &example = jsonAt(m_excelHead, "example");
  auto *column = new QVBoxLayout(m_fieldView);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_fieldCount =
      plainText(QStringLiteral("共发现%1个字段，请标记以下数据：").arg(head.size()), Colors::black87, 14, QFont::Bold);
  column->addWidget(m_fieldCount);
  column->addSpacing(15);

  auto *list = new QWidget;
  auto *cards = new QVBoxLayout(list);
  cards->setContentsMargins(0, 0, 8, 0);
  cards->setSpacing(10);
  // One card per header column b. Its sample is example[b] when the example list reaches that far,
  // else 暂无: with head [标题, 内容] and example ["a"], the second card shows 示例：暂无.
  for (int b = 0; b < int(head.size()); ++b) {
    auto *body = new QWidget;
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(plainText(jsonText(head.at(size_t(b))), Colors::black87, 14, QFont::Bold));
    const bool hasSample = example.is_array() && size_t(b) < example.size();
    TextLabel *sample =
        smallText(QStringLiteral("示例：") + (hasSample ? jsonText(example.at(size_t(b))) : QStringLiteral("暂无")),
                  {.color = {}, .maxLines = 3, .onTap = {}});
    lines->addWidget(sample);
    m_samples << sample;
    lines->addSpacing(11);
    // m_marks may be shorter than the header; value(b, -1) then leaves the dropdown unchosen.
    const qint64 mark = m_marks.value(b, -1);
    auto *dropdown = new DropdownSelect(QStringLiteral("请标记当前字段"), mark >= 0 ? QString::number(mark) : QString(),
                                        importFieldOptions());
    // Each pick goes through pickMark with this column's index and the shared marks.
    dropdown->setValidator([this, b](const std::optional<QString> &id) { return validateFieldMark(b, id); });
    lines->addWidget(dropdown);
    m_dropdowns << dropdown;
    cards->addWidget(new SelectableCard(body, 0.5, false, QMargins(12, 10, 12, 12)));
  }
  cards->addStretch(1);
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  column->addSpacing(10);
  column->addLayout(
      footer({.submitText = QStringLiteral("开始导入"), .onSubmit = [this] { startExcelImport(); }, .cancel = false}));
}

void ArticleImportDialog::setImportType(const QString &type)
{
  m_importType = type;
  redraw();
}

void ArticleImportDialog::redraw()
{
  for (SelectableCard *card : std::as_const(m_roads)) {
    const bool chosen = card->property("importType").toString() == m_importType;
    // The chosen road gets the 1.8 border; the others keep 0.5.
    card->setBorderWidth(chosen ? 1.8 : 0.5);
    card->setSelected(chosen);
  }
  // Refreshed on each redraw: after two drops of 3 paths each, it reads 即将导入6篇文章.
  m_txtCount->setText(QStringLiteral("即将导入%1篇文章，请给这些文章设置分类：").arg(m_txtPaths.size()));
  // The Excel road shows the field view only once a non-empty header map is stored; the TXT road
  // shows the categories once any path has been dropped.
  if (m_importType == u"excel")
    m_views->setCurrentWidget(m_excelHead.is_object() && !m_excelHead.empty() ? m_fieldView : m_excelDropView);
  else
    m_views->setCurrentWidget(m_txtPaths.isEmpty() ? m_txtDropView : m_txtCategories);
}

// Drops add to the list, so repeated drops accumulate, duplicates included.
void ArticleImportDialog::onTxtFilesDropped(const QStringList &paths)
{
  // The backend judges each path; the dialog counts what was dropped.
  m_txtPaths.append(paths);
  redraw();
}

QCoro::Task<void> ArticleImportDialog::startTxtImport()
{
  // Without an Action nothing is sent.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  const QStringList paths = m_txtPaths;
  // A choice without a cate_keys array sends [].
  const Json keys = jsonAt(m_choice->choice(), "cate_keys");
  const Json answer = co_await runBusy(importArticlesFromText(paths, keys.is_array() ? keys : Json::array()), QString(),
                                       FailureToast::Notice);
  if (!isSuccess(answer))
    co_return;
  const QString message = answerMessage(answer);
  // An empty success message shows no toast.
  if (!message.isEmpty())
    showSuccessToast(message);
  // Closes with true, which showArticleImportDialog turns into its result.
  action->close(Json(true));
}

QCoro::Task<void> ArticleImportDialog::onExcelFileDropped(QStringList paths)
{
  // A refusal with empty text stops the drop without a toast.
  if (const std::optional<QString> refusal = checkWorkbookDrop(paths)) {
    if (!refusal->isEmpty())
      showErrorToast(*refusal);
    co_return;
  }
  // The checks come before beginAction, so a refused drop starts no action.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // Only the first path is uploaded.
  const Json uploaded = co_await runBusy(uploadFile(paths.first()), QStringLiteral("载入Excel文件"));
  // After each await the action must still be alive before the dialog's state is touched.
  if (!isSuccess(uploaded) || !action->alive())
    co_return;
  // Kept for startExcelImport, which sends this uploaded file name rather than the dropped path.
  m_uploadedFile = jsonText(jsonAt(uploaded, "file"));
  const QString file = m_uploadedFile;
  const Json header = co_await runBusy(getExcelHeader(file), QStringLiteral("解析Excel文件"));
  if (!isSuccess(header) || !action->alive())
    co_return;
  // A header that is not a map is stored as {}, so redraw keeps the Excel drop view.
  m_excelHead = jsonAt(header, "excel").is_object() ? jsonAt(header, "excel") : Json::object();
  QStringList names;
  // The header's texts in column order, which preselectMarks works from.
  for (const Json &name : jsonAt(m_excelHead, "head"))
    names << jsonText(name);
  // Marked once, as the header arrives; later picks are the operator's.
  m_marks = preselectMarks(names);
  // The action is not closed here: the dialog stays open for marking.
  buildFieldView();
  redraw();
}

std::optional<QString> ArticleImportDialog::validateFieldMark(int column, const std::optional<QString> &id)
{
  // A cleared dropdown counts as mark -1.
  return pickMark(m_marks, column, id ? id->toLongLong() : -1);
}

QCoro::Task<void> ArticleImportDialog::startExcelImport()
{
  // Marks are checked before beginAction, so a refusal shows its toast without starting anything.
  if (const std::optional<QString> refusal = checkMarks(m_marks)) {
    showErrorToast(*refusal);
    co_return;
  }
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  const QString file = m_uploadedFile;
  const QList<qint64> marks = m_marks;
  const Json answer = co_await runBusy(importArticlesFromExcel(file, marks), QStringLiteral("正在导入文章"));
  if (!isSuccess(answer))
    co_return;
  // What the backend says of the import (rows it skipped, say), as the TXT road shows it.
  if (const QString message = answerMessage(answer); !message.isEmpty())
    showSuccessToast(message);
  action->close(Json(true));
}

QCoro::Task<void> ArticleImportDialog::downloadArticleExcelTemplate()
{
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  const Json answer = co_await runBusy(getArticleExcelTemplate(), QString(), FailureToast::Notice);
  // The saved path stays on screen for 10000 ms.
  if (isSuccess(answer))
    showSuccessToast(QStringLiteral("已保存至 ") + jsonText(jsonAt(answer, "excel_path")), 10000);
}

QWidget *ArticleImportDialog::shownView() const
{
  return m_views->currentWidget();
}

QWidget *ArticleImportDialog::txtDropArea() const
{
  return m_txtDrop;
}

QWidget *ArticleImportDialog::excelDropArea() const
{
  return m_excelDrop;
}

QString ArticleImportDialog::txtCountText() const
{
  return m_txtCount->text();
}

QString ArticleImportDialog::fieldCountText() const
{
  // Null until the first header has built the field view.
  return m_fieldCount ? m_fieldCount->text() : QString();
}

QStringList ArticleImportDialog::sampleTexts() const
{
  QStringList texts;
  for (TextLabel *sample : m_samples)
    texts << sample->text().remove(QChar(0x200B)); // without the label's break points
  return texts;
}

QCoro::Task<bool> showArticleImportDialog()
{
  const std::optional<Json> result = co_await showDialog(new ArticleImportDialog);
  // A dialog closed without a result gives false.
  co_return result &&jsonBool(*result);
}

} // namespace tarvik
