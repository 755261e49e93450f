/*
 * Ties form fields to keys of a JSON working copy. Each bind call fills the field from the record
 * when the key exists, installs its check, and stores a closure that reads the field's current
 * value. validate walks the bindings in the order they were added and skips widgets that are
 * destroyed or hidden within the form. It writes each passing field's value before checking the
 * next and stops at the first failure.
 */
#include "core/controls/form_binding.h"

namespace tarvik {

namespace {

Json::json_pointer pointer(const std::string &key)
{
  // The leading "/" turns the key into a JSON pointer, so "api/key" addresses key inside the
  // nested object api.
  return Json::json_pointer("/" + key);
}

} // namespace

TextInputField::Validator requiredText(const QString &message, TextCheck read)
{
  return [message, read](const QString &typed) -> std::optional<QString> {
    // Returns the message on failure and nullopt on a pass; with Trimmed, text made only of blanks
    // counts as empty.
    const QString text = read == TextCheck::Trimmed ? typed.trimmed() : typed;
    return text.isEmpty() ? std::optional<QString>(message) : std::nullopt;
  };
}

TextInputField::Validator minimumLength(int minimum, const QString &emptyMessage, const QString &shortMessage,
                                        TextCheck read)
{
  return [=](const QString &typed) -> std::optional<QString> {
    const QString text = read == TextCheck::Trimmed ? typed.trimmed() : typed;
    if (text.isEmpty())
      return emptyMessage;
    // With Trimmed and a minimum of 3, "  ab " becomes "ab", size 2, and fails with shortMessage.
    if (text.size() < minimum)
      return shortMessage;
    return std::nullopt;
  };
}

FormBinding::FormBinding(QWidget *form, Json record) : m_form(form), m_record(std::move(record))
{
  // A record that is not an object is replaced by an empty object, so the pointer lookups and
  // writes below have an object to work on.
  if (!m_record.is_object())
    m_record = Json::object();
}

Json FormBinding::valueAt(const std::string &key) const
{
  const Json::json_pointer at = pointer(key);
  return m_record.contains(at) ? m_record.at(at) : Json();
}

void FormBinding::add(FormField *field, QWidget *widget, std::string key, std::function<Json()> value)
{
  m_bound.push_back({field, widget, std::move(key), std::move(value)});
}

TextInputField *FormBinding::bindText(TextInputField *field, const std::string &key, TextInputField::Validator check,
                                      TextValue value)
{
  // An absent key leaves the field's text as it was.
  if (m_record.contains(pointer(key)))
    field->setText(jsonText(valueAt(key)));
  field->setValidator(std::move(check));
  add(field, field, key, [field, value = std::move(value)]() -> Json {
    return value ? value(field->text()) : Json(toStd(field->text()));
  });
  return field;
}

NumberInputField *FormBinding::bindNumber(NumberInputField *field, const std::string &key,
                                          NumberInputField::Validator check, NumberValue value)
{
  if (m_record.contains(pointer(key)))
    field->setText(jsonText(valueAt(key)));
  field->setValidator(std::move(check));
  add(field, field, key,
      [field, value = std::move(value)]() -> Json { return value ? value(field->value()) : Json(field->value()); });
  return field;
}

DropdownSelect *FormBinding::bindChoice(DropdownSelect *field, const std::string &key, DropdownSelect::Validator check,
                                        ChoiceValue value)
{
  // Unlike text and number fields, the choice is not loaded from the record; the owner sets it.
  field->setValidator(std::move(check));
  add(field, field, key, [field, value = std::move(value)]() -> Json {
    return value ? value(field->selectedId()) : Json(toStd(field->selectedId()));
  });
  return field;
}

void FormBinding::addCheckedField(FormField *field, QWidget *widget)
{
  // An empty key and no value closure mean validate checks this field but writes nothing.
  add(field, widget, {}, {});
}

bool FormBinding::validate()
{
  // Drops bindings whose widget was destroyed (its QPointer became null), so later passes stop
  // visiting them.
  std::erase_if(m_bound, [](const Bound &bound) { return !bound.widget; }); // fields rebuilt since
  for (const Bound &bound : m_bound) {
    // A field hidden within the form is neither checked nor written; without a form, every live
    // widget counts.
    if (!bound.widget || (m_form && !bound.widget->isVisibleTo(m_form)))
      continue;
    if (!checkField(bound.field))
      return false;
    if (bound.value)
      m_record[pointer(bound.key)] = bound.value();
  }
  return true;
}

} // namespace tarvik
