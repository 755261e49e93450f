#pragma once

#include "core/base/json.h"

#include <QString>

// The article map the editor works on, and the rules of its fields.
namespace tarvik {

// The map of an article that is not stored yet:
// {"id": 0, "status": 1, "title": "", "content": "", "description": "", "keywords": [], "album_id": 0}.
Json newArticle();

// Whether the editor opened with `arguments` loads a stored article: only an `article_id` above 0
// names one (a new article has nothing to load).
bool namesStoredArticle(const Json &arguments);
// A new article with the keys the opener may hand over (`language`, `title`, `keywords`,
// `album_id`) copied from `arguments`; nothing else of the map is read.
Json articleFromArguments(const Json &arguments);

// The keyword field's text as a list: full-width commas count as commas, and every piece is
// trimmed; empty and repeated pieces are dropped (the first of a repeat stays).
Json parseKeywordText(const QString &text);
// The list as the field shows it, joined by ",".
QString keywordText(const Json &keywords);

// What a save as a new article sends: a copy of `article` whose `parent_id` is the article's id
// and whose `id` is 0. The article itself is left as it is until the backend has stored the copy.
Json saveAsNewCopy(const Json &article);

} // namespace tarvik
