#pragma once

#include "core/base/json.h"

#include <QString>

// The options of an article export ({"ext", "field", "clear_html", "prefix"}) and how the last
// ones submitted are remembered between openings of the export dialog.
namespace tarvik {

inline const QString exportFormKey = QStringLiteral("article_export_form");

// {"ext": "txt", "field": ["title", "keywords", "description", "content"], "clear_html": false,
//  "prefix": true}
Json defaultExportForm();
// The form last submitted. Whatever a stored map lacks or holds in a wrong shape is taken from
// the defaults, so a damaged setting never leaves the dialog without a value.
Json storedExportForm();
void storeExportForm(const Json &form);
// The field box of `field` tapped: removed from the list when it is there, else appended.
void toggleExportField(Json &form, const QString &field);

} // namespace tarvik
