#pragma once

#include "core/controls/form_field.h"

#include <QMargins>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace tarvik {

// A one-line (or multi-line) text field with the shared outline and failed-check rule.
class TextInputField : public QWidget, public FormField {
  Q_OBJECT
public:
  using Validator = std::function<std::optional<QString>(const QString &text)>;

  explicit TextInputField(const QString &hint, QWidget *parent = nullptr);

  void setReadOnly(bool readOnly);
  // Sets the text the field starts with. With keepUserText true (default) only the first value
  // counts; with false every call replaces the text and puts the caret at the end.
  void setInitialValue(const QString &text);
  void setMaxLines(int lines);
  void setObscureText(bool obscure);
  void setValidator(Validator validator) { m_validator = std::move(validator); }
  void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
  void setOnChanged(std::function<void(const QString &)> onChanged) { m_onChanged = std::move(onChanged); }
  // Enter in the one-line field runs `onSubmitted` (a search, a login) and goes no further.
  void setOnSubmitted(std::function<void()> onSubmitted) { m_onSubmitted = std::move(onSubmitted); }
  void setKeepUserText(bool keep) { m_keepUserText = keep; }
  void setFontSize(int px);
  void setContentPadding(const QMargins &padding);
  void setMultiLine(bool multiLine, int boxHeight = 240);

  QString text() const;
  void setText(const QString &text); // by the owner: onChanged is not called
  QWidget *editor() const;           // the QLineEdit or QPlainTextEdit

  std::optional<QString> checkError() override;
  void showFailureToast(const QString &message) override;

signals:
  void textEdited(const QString &text);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  QWidget *outlinedEditor() const override { return editor(); }

private:
  void userEdited(const QString &text);
  void updateLook();
  QLineEdit *m_line = nullptr;
  QPlainTextEdit *m_multi = nullptr;
  QString m_hint;
  Validator m_validator;
  std::function<void()> m_onTap;
  std::function<void(const QString &)> m_onChanged;
  std::function<void()> m_onSubmitted;
  bool m_keepUserText = true;
  bool m_initialSet = false;
  bool m_settingText = false;
  int m_fontSize = 14;
  int m_maxLines = 1;
  QMargins m_padding{15, 15, 15, 15};
};

} // namespace tarvik
