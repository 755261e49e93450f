/*
 * Joins a category's ancestor names from its `path` array and then its own name with " > " into
 * one chip label.
 */
#include "core/base/category_label.h"

#include <QStringList>

namespace tarvik {

QString categoryChipLabel(const Json &entry)
{
  QStringList parts;
  const Json &path = jsonAt(entry, "path");
  // A missing or non-array `path` adds nothing, so {"name": "C"} gives just "C".
  if (path.is_array())
    for (const Json &name : path)
      parts << jsonText(name);
  parts << jsonText(jsonAt(entry, "name"));
  return parts.join(QStringLiteral(" > "));
}

} // namespace tarvik
