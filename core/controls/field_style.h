#pragma once

#include <QMargins>
#include <QString>

class QWidget;

namespace tarvik {

// The outline shared by the input fields: black 45 % while idle, indigo while focused, red accent
// while a check failed. `selector` is the editor's class name in the style sheet.
QString fieldStyleSheet(const QString &selector, const QMargins &padding, int fontPx);
// Marks the editor invalid or valid and repaints its outline.
void setFieldInvalid(QWidget *editor, bool invalid);

} // namespace tarvik
