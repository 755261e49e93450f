#pragma once

#include "core/base/json.h"

#include <QString>
#include <functional>
#include <optional>

// The ad-code item's rules without widgets: the types, the JavaScript made for the three ad types,
// and the checks of what an item may hold.
namespace tarvik {

// "左侧栏广告", "右侧栏广告", "对联广告": the types whose code is made from their fields.
bool isGeneratedAdType(const QString &base);

// The item a new page edits: type "左侧栏广告", two empty texts, images and links, no file, no code.
Json newAdCodeItem();

// A value as the inside of a single- or double-quoted JavaScript string: backslash, both quotes,
// line breaks, U+2028/U+2029 and other control characters escaped, and every "<" written "\x3C" so
// that no value can open a comment or open or close a script element in the page.
QString jsStringContent(const QString &value);

// An http or https address with a host, blanks around it dropped and what an address can't hold
// as typed percent-encoded; empty when it is none.
QString encodedWebLink(const QString &value);
bool isWebLink(const QString &value);
// Why `value` is not such an address ("须以http://或https://开头" or "不是有效的网址"), or nothing.
std::optional<QString> webLinkError(const QString &value);

// The script of an ad type from its setup (`text`, `image`, `link`: two values each). Every value
// is escaped as a string literal and the placeholders are replaced in one pass, so a value that
// holds a placeholder stays as it is; an image or link that is not an http(s) address is left out.
// The element ids are "left-ad-" / "right-ad-" and a number from `randomId` (0 to 998). Other
// types give an empty text.
QString generateAdScript(const QString &base, const Json &setup, const std::function<int()> &randomId);
QString generateAdScript(const QString &base, const Json &setup);

// A file to replace, named from the site root: it begins with "/" and holds no ".." segment,
// backslash or NUL.
bool isSiteFilePath(const QString &path);

// What keeps an item from being saved, in the order the page checks: the notice, or nothing.
std::optional<QString> adCodeSaveError(const Json &item);

// Setup values by index.
QString setupValue(const Json &setup, const char *key, int index);

} // namespace tarvik
