#pragma once

#include "ai_writing/keyword_text.h"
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
// `album_id`, and the chosen categories `cate_keys` with `cate_list`) copied from `arguments`;
// nothing else of the map is read.
Json articleFromArguments(const Json &arguments);

// What a save as a new article sends: a copy of `article` whose `parent_id` is the article's id
// and whose `id` is 0. The article itself is left as it is until the backend has stored the copy.
Json saveAsNewCopy(const Json &article);

// Whether `now` holds edits that `kept` (the article as loaded or last saved) lacks: the title,
// content, summary, keywords or categories differ. An absent key counts as empty.
bool articleEditsDiffer(const Json &kept, const Json &now);

} // namespace tarvik
