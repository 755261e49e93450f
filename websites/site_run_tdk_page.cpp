/*
 * Loads the TDK lines the backend prepares for the ticked websites into a one-line-per-website
 * editor, then on the run action confirms, checks the lines locally and sends them in batches
 * through runInOrder. m_text mirrors the editor through its change callback and is what a run
 * reads, while m_lineCount reflects only the last prepared list. m_running blocks a second run
 * while batches are in flight, and each await is followed by a QPointer check because the page can
 * close meanwhile.
 */
#include "websites/site_run_tdk_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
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
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

std::function<QCoro::Task<Json>(int)> batchSender(QList<QStringList> batches)
{
  // The batches are captured by value, so the sender outlives this call; an index past the end
  // sends an empty list, as QList::value returns a default value.
  return [batches](int index) { return runSiteTdk(batches.value(index)); };
}

} // namespace

SiteRunTdkPage::SiteRunTdkPage(Json args, QWidget *parent)
    : FramedPage(parent), m_args(args.is_object() ? std::move(args) : Json::object()), m_target(runnerTarget(m_args))
{
  frame()->setTitle(QStringLiteral("设置TDK"));
  frame()->setActions({runChip(QStringLiteral("运行设置TDK"), [this] { startRun(); })});

  auto *header = new QWidget;
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 12, 0);
  m_header = bodyText(QString(), {.color = Colors::black87, .maxLines = 1, .onTap = {}});
  row->addWidget(m_header, 1);
  m_editor = runnerEditor(
      QStringLiteral(
          "请按格式批量输入网站tdk信息，一行一个；举例：\nxxx.com||网站标题||网站副标题||网站关键词||网站描述"),
      30, [this](const QString &text) { m_text = text; });
  m_editor->setObjectName(QStringLiteral("tdkEditor"));
  updateHeader();
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 15);
  column->addWidget(editorBox(header, m_editor));
  frame()->setBody(body);
}

void SiteRunTdkPage::firstShown()
{
  prepareTdkLines();
}

void SiteRunTdkPage::updateHeader()
{
  m_header->setText(
      QStringLiteral("已选%1个网站，格式：xxx.com||网站标题||网站副标题||网站关键词||网站描述").arg(m_lineCount));
}

QCoro::Task<void> SiteRunTdkPage::prepareTdkLines()
{
  QPointer<SiteRunTdkPage> self(this);
  const Json answer = co_await runBusy(prepareSiteTdk(m_target), QString(), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  QStringList lines;
  for (const Json &line : jsonAt(answer, "tdk_list"))
    lines.append(jsonText(line));
  // The header counts the prepared lines, not the websites still ticked: three entries in tdk_list
  // show 已选3个网站.
  m_lineCount = int(lines.size());
  m_text = lines.join(u'\n');
  m_editor->setText(m_text);
  updateHeader();
}

QCoro::Task<void> SiteRunTdkPage::startRun()
{
  QPointer<SiteRunTdkPage> self(this);
  const bool confirmed =
      co_await confirmRun(m_running, m_editor, QStringLiteral("请认真检查网站TDK，此操作不可撤回！"));
  if (self && confirmed)
    co_await runTdkLines();
}

QCoro::Task<void> SiteRunTdkPage::runTdkLines()
{
  if (m_running)
    co_return;
  const QStringList lines = tdkLines(m_text);
  if (const std::optional<QString> error = tdkFormatError(lines)) {
    showErrorToast(*error);
    co_return;
  }
  QPointer<SiteRunTdkPage> self(this);
  // Set before the first await, so a repeated run action returns at the check above until the
  // batches finish.
  m_running = true;
  const QList<QStringList> batches = tdkBatches(lines);
  const Json args = m_args;
  BusyScope busy(QStringLiteral("提交并设置TDK"));
  const RunOutcome outcome = co_await runInOrder(int(batches.size()), batchSender(batches));
  if (self)
    self->m_running = false;
  if (outcome.failure) {
    showNoticeToast(tdkRunFailureText(outcome, batches));
    co_return;
  }
  // Leaves for the task tab only while this page is alive and on top; a failure stays here with
  // the toast.
  if (self && Navigator::instance()->currentPage() == self)
    openTaskTab(args);
}

} // namespace tarvik
