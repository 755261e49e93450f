#pragma once

#include "core/dialogs/form_dialog.h"

namespace tarvik {

class TextInputField;

// "输入代码": one new snippet for a group. The text is sent trimmed and whole (one submission adds
// one snippet, whatever lines it has). Closes with the backend's new snippets, or nothing.
class AddSnippetDialog : public FormDialog {
  Q_OBJECT
public:
  explicit AddSnippetDialog(qint64 groupId, QWidget *parent = nullptr);
  QCoro::Task<void> submitSnippet();
  TextInputField *field() const { return m_field; }

private:
  qint64 m_groupId;
  TextInputField *m_field;
};

} // namespace tarvik
