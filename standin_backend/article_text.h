#pragma once

// Text helpers of the article methods: what a piece of HTML reads as, and file names made from
// article titles.

#include <QString>

namespace standin {

// The text of `html` as a reader sees it: tags dropped (block ends become line breaks), the
// common entities decoded, runs of blanks within a line made one space, blank lines dropped.
QString plainTextOfHtml(const QString &html);

// `text` safe to put between tags or into an attribute.
QString escapeHtml(const QString &text);

// A file name made from `title`: no path separators, control or reserved characters, no leading
// or trailing dots and blanks, at most `maxLength` characters; `fallback` when nothing is left.
QString safeFileName(const QString &title, const QString &fallback, int maxLength = 60);

} // namespace standin
