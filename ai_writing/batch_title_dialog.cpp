/*
 * Dialog with an instruction box and a titles box. generate checks the instruction with
 * checkAiPrompt and asks makeAiTitles, under the chosen API id, for titles. It writes them one per
 * line into the titles box and stores the instruction for the next opening. Submitting validates
 * the bound titles text and closes with the rows that rowsFromBatchText parses from it.
 */
#include "ai_writing/batch_title_dialog.h"

#include "ai_writing/write_rows.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kBodyWidth = 700;
constexpr int kBodyHeight = 470;

QString storedInstruction()
{
  SettingsStore *store = GlobalState::settingsStore;
  // With no settings store, or no stored text, the instruction starts empty.
  return store ? store->readText(titleInstructionKey).value_or(QString()) : QString();
}

std::optional<QString> refuseBlank(const QString &text)
{
  // Only spaces are removed before the check. Example: "   " is refused, while "a" passes.
  if (QString(text).remove(u' ').isEmpty())
    return QStringLiteral("请输入内容");
  return std::nullopt;
}

} // namespace

BatchTitleDialog::BatchTitleDialog(Json rows, qint64 apiId, QWidget *parent)
    : FormDialog(QStringLiteral("批量生成标题"), Json::object(), parent), m_apiId(apiId),
      m_instructionText(storedInstruction())
{
  auto *body = new QWidget;
  body->setFixedSize(kBodyWidth, kBodyHeight);
  auto *column = columnOf(body, 10);

  m_instruction =
      new TextInputField(QStringLiteral("通过指令生成文章标题，举例：\n第1种：请根据标题 xxx 生成10个英文文章标题\n"
                                        "第2种：请根据关键词 xxx、xxx、xxx 生成10个英文文章标题"));
  m_instruction->setObjectName(QStringLiteral("titleInstruction"));
  m_instruction->setMultiLine(true, 84);
  m_instruction->setText(m_instructionText);
  // The instruction is tracked in a member and not bound to the form, so it is neither validated
  // nor part of the result.
  m_instruction->setOnChanged([this](const QString &text) { m_instructionText = text; });
  column->addWidget(m_instruction);

  auto *generateRow = new QHBoxLayout;
  generateRow->addStretch(1);
  generateRow->addWidget(actionButton(QStringLiteral("↓↓ 生成标题 ↓↓"), [this] { generate(); }));
  generateRow->addStretch(1);
  column->addLayout(generateRow);

  m_titles = new TextInputField(
      QStringLiteral("可以手动输入标题，回车换行一行一个。\n\n举例：\n文章1标题｜｜｜文章1关键词多个用，隔开\n"
                     "文章2标题｜｜｜文章2关键词多个用，隔开"));
  m_titles->setObjectName(QStringLiteral("batchTitles"));
  m_titles->setMultiLine(true, 240);
  // The titles box starts with the text built from the rows passed in.
  m_titles->setText(batchTitleText(rows));
  form().bindText(m_titles, "titles", refuseBlank);
  column->addWidget(m_titles, 1);

  column->addLayout(footer({.onSubmit = [this] { submitTitles(); }, .cancelText = QStringLiteral("返回")}));
  contentLayout()->addWidget(body);
}

QCoro::Task<void> BatchTitleDialog::generate()
{
  const QString instruction = m_instructionText;
  // Only an exactly empty instruction is refused here; a text of blanks is left to checkAiPrompt.
  if (instruction.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入指令"));
    co_return;
  }
  // An API id of 0 means no GPT account was picked in the step before.
  if (m_apiId == 0) {
    showNoticeToast(QStringLiteral("请返回上一步选择GPT"));
    co_return;
  }
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<BatchTitleDialog> self(this);
  const qint64 apiId = m_apiId;
  std::optional<Json> titles;
  {
    // The block bounds the spinner's scope, so the spinner ends before the result check below.
    BusyScope spinner;
    const Json checked = co_await checkAiPrompt(instruction);
    if (!isSuccess(checked)) {
      showNoticeToast(answerMessage(checked));
      co_return;
    }
    // Each line of the instruction goes as a separate entry. Example: "a\nb" is sent as ["a",
    // "b"].
    const Json made = co_await makeAiTitles(apiId, instruction.split(u'\n'));
    if (!isSuccess(made)) {
      showNoticeToast(answerMessage(made));
      co_return;
    }
    titles = jsonAt(made, "title_list");
  }
  // Every early return in the block leaves, so titles is always set at this point.
  if (!titles->is_array() || titles->empty()) {
    showNoticeToast(QStringLiteral("GPT无法理解指令，请优化指令。"));
    co_return;
  }
  // The instruction is stored only after a successful generation, and it is stored even if the
  // dialog has closed meanwhile.
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeText(titleInstructionKey, instruction);
  if (!self)
    co_return;
  QStringList lines;
  for (const Json &title : *titles)
    lines << jsonText(title);
  // Generated titles replace the whole titles text, manual lines included.
  self->m_titles->setText(lines.join(u'\n'));
}

void BatchTitleDialog::submitTitles()
{
  // Submitting is ignored while a generation is running or when the titles are blank.
  if (isActionRunning() || !validateForm())
    return;
  done(rowsFromBatchText(jsonText(jsonAt(record(), "titles"))));
}

QCoro::Task<std::optional<Json>> showBatchTitleDialog(Json rows, qint64 apiId)
{
  const std::optional<Json> result = co_await showDialog(new BatchTitleDialog(std::move(rows), apiId));
  co_return result;
}

} // namespace tarvik
