#pragma once

#include "core/controls/form_binding.h"

#include <string>

// How the dialogs that edit the AI writing settings bind their text fields (FormBinding::bindText):
//   角色 "role", 风格 "style"      -> trimmedTextValue()
//   指令 "command"                 -> commandsValue(), shown with commandsText()
//   字数 "words", 章节数量 "section", 章节长度 "section_words"
//                                  -> lengthCheck(key), lengthValue(), shown with lengthText()
// Bind 角色 before 风格: a map built from the default gains the two keys in that order.
namespace tarvik {

FormBinding::TextValue trimmedTextValue();
FormBinding::TextValue commandsValue();
TextInputField::Validator lengthCheck(const std::string &key);
FormBinding::TextValue lengthValue();

} // namespace tarvik
