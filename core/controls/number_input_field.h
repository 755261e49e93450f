#pragma once

#include "core/controls/form_field.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace tarvik {

// The number of a text: trimmed, read as an integer or else a decimal; nullopt when neither.
std::optional<double> parseFieldNumber(const QString &text);
// A number as the field writes it: whole numbers without a decimal point.
QString formatFieldNumber(double value);
// The height of the compact text fields of the option dialogs, which their number boxes match.
inline constexpr int kCompactFieldHeight = 36;

// A number field with up and down arrows. What it shows and what its owner was last told are
// always the same value: a refused edit puts back the last accepted text; an empty field stands
// for the minimum and shows it once editing ends.
class NumberInputField : public QWidget, public FormField {
  Q_OBJECT
public:
  using Validator = std::function<std::optional<QString>(double value)>;

  NumberInputField(const QString &hint, const QString &initialValue, QWidget *parent = nullptr);
  ~NumberInputField() override;

  void setMinimum(int minimum) { m_minimum = minimum; } // 0 switches the check of edits off
  void setValidator(Validator validator) { m_validator = std::move(validator); }
  void setOnChanged(std::function<void(double)> onChanged) { m_onChanged = std::move(onChanged); }
  void setKeepUserText(bool keep) { m_keepUserText = keep; }
  // The box `px` high with its text centred, to stand in a row of fields of that height (the
  // default box is as high as a full-size text field).
  void setBoxHeight(int px);
  // With keepUserText false, a new value from the owner replaces the text.
  void setInitialValue(const QString &text);

  QString text() const;
  void setText(const QString &text); // by the owner
  double value() const;              // the number shown; the minimum while empty
  QLineEdit *editor() const { return m_edit; }
  void stepUp();
  void stepDown();

  std::optional<QString> checkError() override;
  void showFailureToast(const QString &message) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  QWidget *outlinedEditor() const override;

private:
  void userEdited(const QString &text);
  void applyStep(double value);
  QLineEdit *m_edit;
  QString m_accepted; // the last text the owner was told about
  int m_minimum = 0;
  Validator m_validator;
  std::function<void(double)> m_onChanged;
  bool m_keepUserText = true;
};

} // namespace tarvik
