/*
 * Runs SQL against the websites the list handed over. On first show, prepareSqlScript fetches the
 * selected domains and, in per-website mode, a script skeleton. The mode box switches `m_allSame`
 * and fetches again. A dropped workbook is turned by the backend into a per-website script. The
 * run chip confirms the run, cuts `m_script` into blocks and sends them in order. On full success
 * it returns to the list's task tab. `m_script` mirrors the editor, `m_domains` holds the last
 * domain list, and `m_running` blocks a second run.
 */
#include "websites/site_run_sql_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/file_drop_area.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "websites/site_run_logic.h"
#include "websites/site_run_parts.h"
#include "websites/site_run_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kSuccessToastMs = 10000;

const QString kOneScriptHint = QStringLiteral("请输入需要批量执行的sql语句，一行一条；举例：\n"
                                              "update `table` set `key`=\"value\" where `id` = 1;\n"
                                              "update `table` set `key`=\"value\" where `id` = 2;");
// The example shows the layout that sqlScriptBlocks cuts at: a blank line followed by a domain
// line.
const QString kPerSiteHint = QStringLiteral("请输入sql语句一行一条，不同网站用两个换行符隔开；举例：\n"
                                            "xxx1.com\n"
                                            "update `table` set `key`=\"value\" where `id` = 1;\n"
                                            "update `table` set `key`=\"value\" where `id` = 2;\n\n"
                                            "xxx2.com\n"
                                            "update `table` set `key`=\"value\" where `id` = 1;\n\n");

// The lambda holds its own copies, so sending does not depend on the page. An index past the end
// would send an empty block.
std::function<QCoro::Task<Json>(int)> blockSender(SiteTarget target, QStringList blocks, bool allSame)
{
  return [target, blocks, allSame](int index) { return runSiteSql(target, blocks.value(index), allSame); };
}

} // namespace

SiteRunSqlPage::SiteRunSqlPage(Json args, QWidget *parent)
    : FramedPage(parent), m_args(args.is_object() ? std::move(args) : Json::object()), m_target(runnerTarget(m_args))
{
  frame()->setTitle(QStringLiteral("执行SQL"));
  frame()->setActions({runChip(QStringLiteral("执行SQL脚本"), [this] { startRun(); })});

  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 15);
  column->setSpacing(10);
  column->addWidget(buildDropArea());
  column->addWidget(buildEditor(), 1);
  frame()->setBody(body);
}

void SiteRunSqlPage::firstShown()
{
  prepareSqlScript();
}

QWidget *SiteRunSqlPage::buildDropArea()
{
  m_dropArea = new FileDropArea;
  m_dropArea->setObjectName(QStringLiteral("sqlDropArea"));
  m_dropArea->setStyleSheet(QStringLiteral("#sqlDropArea { background: #F5F6F8; border-radius: 6px; }"));
  m_dropArea->setFixedHeight(130);
  auto *column = new QVBoxLayout(m_dropArea);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(8);

  auto *top = new QHBoxLayout;
  top->addStretch(1);
  QWidget *download = iconLabelLink(
      Icon{Icons::download, 16, Colors::accent}, [this] { downloadSqlExcelTemplate(); },
      QStringLiteral("下载EXCEL范本"), Colors::accent, 4, true);
  download->setObjectName(QStringLiteral("downloadSqlTemplate"));
  top->addWidget(download);
  column->addLayout(top);

  m_dropIcon = iconLabel(Icon{Icons::import, 48, Colors::grey});
  column->addWidget(m_dropIcon, 0, Qt::AlignHCenter);
  m_dropText = bodyText(QString());
  m_dropText->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_dropText, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // Sets the idle icon colour and text before any drag happens.
  updateDropHint(false);

  connect(m_dropArea, &FileDropArea::hoverChanged, this, &SiteRunSqlPage::updateDropHint);
  connect(m_dropArea, &FileDropArea::filesDropped, this,
          [this](const QStringList &paths) { generateSqlFromExcel(paths); });
  return m_dropArea;
}

void SiteRunSqlPage::updateDropHint(bool dragging)
{
  if (auto *icon = qobject_cast<QLabel *>(m_dropIcon)) {
    QPalette palette = icon->palette();
    palette.setColor(QPalette::WindowText, dragging ? Colors::black87 : Colors::grey);
    icon->setPalette(palette);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(dragging ? Colors::black87 : Colors::grey)));
  }
  m_dropText->setText(dragging ? QStringLiteral("请请松开鼠标")
                               : QStringLiteral("将EXCEL文件拖到此处，自动生成SQL脚本。"));
  m_dropText->setColor(dragging ? Colors::accent : Colors::grey);
}

QWidget *SiteRunSqlPage::buildEditor()
{
  auto *header = new QWidget;
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 12, 0);
  m_header = bodyText(QString(), {.color = Colors::black87, .maxLines = 1, .onTap = {}});
  m_header->setMinimumWidth(200);
  row->addWidget(m_header);
  row->addStretch(1);
  m_modeBox = new LabeledCheckbox(m_allSame, 18, plainText(QStringLiteral("统一执行以下脚本"), Colors::black87, 14));
  m_modeBox->setObjectName(QStringLiteral("sqlModeBox"));
  // updateHeader later sets the box to `m_allSame`. If that setter reports the change, the
  // equal-value return in setAllSame stops it from fetching again.
  m_modeBox->setOnChanged([this](bool value) { setAllSame(value); });
  row->addWidget(m_modeBox);

  // `m_script`, not the editor, is what prepare and run read, so it follows each keystroke.
  m_editor = runnerEditor(kOneScriptHint, 20, [this](const QString &text) { m_script = text; });
  m_editor->setObjectName(QStringLiteral("sqlEditor"));
  updateHeader();
  return editorBox(header, m_editor);
}

void SiteRunSqlPage::updateHeader()
{
  // The count is the size of the last domain list from the backend, and it is 0 before the first
  // answer.
  m_header->setText(QStringLiteral("已选%1个网站，%2执行脚本")
                        .arg(m_domains.is_array() ? m_domains.size() : 0)
                        .arg(m_allSame ? QStringLiteral("统一") : QStringLiteral("分别")));
  if (auto *edit = qobject_cast<QPlainTextEdit *>(m_editor->editor()))
    edit->setPlaceholderText(m_allSame ? kOneScriptHint : kPerSiteHint);
  m_modeBox->setValue(m_allSame);
}

void SiteRunSqlPage::showScript(const QString &script)
{
  m_script = script;
  m_editor->setText(script);
}

void SiteRunSqlPage::setAllSame(bool allSame)
{
  // An unchanged mode neither redraws the header nor fetches again.
  if (allSame == m_allSame)
    return;
  m_allSame = allSame;
  updateHeader();
  prepareSqlScript();
}

QCoro::Task<void> SiteRunSqlPage::prepareSqlScript()
{
  QPointer<SiteRunSqlPage> self(this);
  // The current text goes along with the request. A failed answer leaves the domains and the
  // editor as they were.
  const Json answer = co_await runBusy(prepareSiteSql(m_target, m_script), QString(), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  // A skeleton from the backend fills an empty editor only: typed text is never replaced.
  if (!m_allSame && m_script.trimmed().isEmpty())
    showScript(jsonText(jsonAt(answer, "script")));
  const Json list = jsonAt(answer, "domain_list");
  m_domains = list.is_array() ? list : Json::array();
  updateHeader();
}

QCoro::Task<void> SiteRunSqlPage::startRun()
{
  QPointer<SiteRunSqlPage> self(this);
  const bool confirmed =
      co_await confirmRun(m_running, m_editor, QStringLiteral("请认真检查SQL脚本，此操作不可撤回！"));
  if (self && confirmed)
    co_await runSqlScript();
}

QCoro::Task<void> SiteRunSqlPage::runSqlScript()
{
  // runSqlScript is guarded again because it sets `m_running` before its first await, and a second
  // caller must find it set.
  if (m_running)
    co_return;
  QPointer<SiteRunSqlPage> self(this);
  m_running = true;
  const QStringList blocks = sqlScriptBlocks(m_script, m_allSame);
  if (blocks.isEmpty()) {
    // Nothing would be sent: never report that as a finished run.
    m_running = false;
    showNoticeToast(QStringLiteral("请输入执行脚本"));
    co_return;
  }
  // The hand-over map is copied before the await, since the page may be gone when the run ends.
  const Json args = m_args;
  BusyScope busy(QStringLiteral("提交并执行SQL脚本"));
  const RunOutcome outcome = co_await runInOrder(int(blocks.size()), blockSender(m_target, blocks, m_allSame));
  if (self)
    self->m_running = false;
  // A failure notice is still shown if the page has closed, because it needs only the outcome.
  if (outcome.failure) {
    showNoticeToast(sqlRunFailureText(outcome));
    co_return;
  }
  // The page returns to the list only if the operator is still on this page.
  if (self && Navigator::instance()->currentPage() == self)
    openTaskTab(args);
}

QCoro::Task<void> SiteRunSqlPage::downloadSqlExcelTemplate()
{
  QPointer<SiteRunSqlPage> self(this);
  const Json answer = co_await runBusy(makeSqlExcelTemplate(m_domains), QString(), FailureToast::Notice);
  if (isSuccess(answer))
    showSuccessToast(QStringLiteral("已保存至 ") + jsonText(jsonAt(answer, "excel_path")), kSuccessToastMs);
}

QCoro::Task<void> SiteRunSqlPage::generateSqlFromExcel(QStringList paths)
{
  QPointer<SiteRunSqlPage> self(this);
  // More than one file is refused before the type check. An empty drop or a name not ending in
  // ".xlsx" gets the type notice.
  if (paths.size() > 1) {
    showNoticeToast(QStringLiteral("每次最多只能导入一个文档"));
    co_return;
  }
  if (paths.isEmpty() || !isExcelWorkbookName(paths.first())) {
    showNoticeToast(QStringLiteral("请检查EXCEL文档类型是否正确"));
    co_return;
  }
  const Json answer =
      co_await runBusy(makeSqlFromExcel(paths.first()), QStringLiteral("正在生成脚本"), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  // The mode switches to per-website without calling setAllSame, so no skeleton fetch follows. The
  // generated script replaces whatever was typed.
  m_allSame = false;
  showScript(jsonText(jsonAt(answer, "script")));
  updateHeader();
}

} // namespace tarvik
