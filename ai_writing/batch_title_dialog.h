#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class TextInputField;

// "批量生成标题": the rows of the AI write dialog as lines ("title｜｜｜a,b"), edited by hand or
// replaced by titles the chosen account generates from an instruction. "提交" closes with the rows
// the lines give; "返回" and the close button with nothing.
class BatchTitleDialog : public FormDialog {
  Q_OBJECT
public:
  BatchTitleDialog(Json rows, qint64 apiId, QWidget *parent = nullptr);

  // "↓↓ 生成标题 ↓↓"
  QCoro::Task<void> generate();
  void submitTitles();

  // Tests.
  TextInputField *instructionField() const { return m_instruction; }
  TextInputField *titlesField() const { return m_titles; }

private:
  qint64 m_apiId;
  QString m_instructionText;
  TextInputField *m_instruction;
  TextInputField *m_titles;
};

// The settings key of the last instruction that produced titles.
inline const QString titleInstructionKey = QStringLiteral("article_make_title_ask");

// Opens the dialog over the current page: the new rows, or nothing.
QCoro::Task<std::optional<Json>> showBatchTitleDialog(Json rows, qint64 apiId);

} // namespace tarvik
