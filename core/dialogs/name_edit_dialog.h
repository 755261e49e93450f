#pragma once

#include "core/dialogs/form_dialog.h"

namespace tarvik {

class TextInputField;

// Creates, renames or deletes a named thing of one kind ("分组", "任务").
class NameEditDialog : public FormDialog {
  Q_OBJECT
public:
  NameEditDialog(const QString &kind, const QString &value, QWidget *parent = nullptr);
  TextInputField *field() const { return m_field; }
  void submit();
  QCoro::Task<void> confirmDelete();

private:
  QString m_kind;
  QString m_nameText;
  TextInputField *m_field;
};

} // namespace tarvik
