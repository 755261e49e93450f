/*
 * Makes the converters and the validator that FormBinding uses for the writing settings' text
 * fields. Each is a small lambda over the parsing rules of the settings module.
 */
#include "ai_writing/ai_writing_fields.h"

#include "ai_writing/ai_writing_settings.h"

namespace tarvik {

FormBinding::TextValue trimmedTextValue()
{
  return [](const QString &text) { return Json(toStd(text.trimmed())); };
}

FormBinding::TextValue commandsValue()
{
  return [](const QString &text) { return commandsFromText(text); };
}

TextInputField::Validator lengthCheck(const std::string &key)
{
  // The refusal text is worked out once, when the check is made, and not again on each edit.
  return [refusal = lengthRefusal(key)](const QString &text) -> std::optional<QString> {
    if (parseLengthText(text))
      return std::nullopt;
    return refusal;
  };
}

FormBinding::TextValue lengthValue()
{
  return [](const QString &text) { return Json(parseLengthText(text).value_or(0)); };
}

} // namespace tarvik
