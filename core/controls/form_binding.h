#pragma once

#include "core/base/json.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/number_input_field.h"
#include "core/controls/text_input_field.h"

#include <QPointer>
#include <functional>
#include <vector>

namespace tarvik {

// How the checks most text fields use read the text: without blanks around it, or, for a password,
// as typed (its blanks are part of it).
enum class TextCheck { Trimmed, AsTyped };
// Fails with `message` when the text is empty.
TextInputField::Validator requiredText(const QString &message, TextCheck read = TextCheck::Trimmed);
// Fails with `emptyMessage` when empty, with `shortMessage` when shorter than `minimum`.
TextInputField::Validator minimumLength(int minimum, const QString &emptyMessage, const QString &shortMessage,
                                        TextCheck read = TextCheck::Trimmed);

// A form's fields bound to keys of a working copy of the record it edits.
//
// Checks only judge: they return the message of a failed check and write nothing. Validation
// goes through the bound fields top to bottom; a passing field's value is written into its key
// at once (so a later check may read what an earlier field accepted), and the first failing
// field reports itself (red outline, its message as a toast) and ends the pass. A field that is
// hidden in the form (the other side of a choice) is neither checked nor written.
//
// Keys are paths into the record: "name", or "api/key" for a key of a nested map.
class FormBinding {
public:
  using TextValue = std::function<Json(const QString &text)>;
  using NumberValue = std::function<Json(double value)>;
  using ChoiceValue = std::function<Json(const QString &id)>;

  // `form` is the widget the fields stand in (what "hidden" is judged against).
  explicit FormBinding(QWidget *form, Json record = Json::object());

  Json &record() { return m_record; }
  const Json &record() const { return m_record; }
  // The value at `key`, null when absent.
  Json valueAt(const std::string &key) const;

  // The field shows the key's value and writes `value(text)` (default: the text as typed) into it
  // when its check passes.
  TextInputField *bindText(TextInputField *field, const std::string &key, TextInputField::Validator check = {},
                           TextValue value = {});
  NumberInputField *bindNumber(NumberInputField *field, const std::string &key, NumberInputField::Validator check = {},
                               NumberValue value = {});
  // The owner sets the shown choice; a pass writes `value(id)` (default: the id's text).
  DropdownSelect *bindChoice(DropdownSelect *field, const std::string &key, DropdownSelect::Validator check,
                             ChoiceValue value = {});
  // A field checked with the form that writes no key (a repeated password, a confirmation word).
  void addCheckedField(FormField *field, QWidget *widget);

  // One validation pass; true when every shown field passed.
  bool validate();

private:
  struct Bound {
    FormField *field;
    QPointer<QWidget> widget;
    std::string key; // empty: checked only
    std::function<Json()> value;
  };
  void add(FormField *field, QWidget *widget, std::string key, std::function<Json()> value);
  QPointer<QWidget> m_form;
  Json m_record;
  std::vector<Bound> m_bound;
};

} // namespace tarvik
