#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;
class QVBoxLayout;

namespace tarvik {

class AlertBox;

// A block button of an alert row: coloured background, white 14 px label.
QPushButton *alertButton(const QString &text, const QColor &background);
// Lays out an alert: `body` (the texts and content) above a row of `buttons` sharing its width;
// with a corner close button when the alert is closable. The last of `buttons` is the alert's
// main button (see DialogBase::setMainButton).
void layOutAlert(AlertBox *alert, QWidget *body, const QList<QPushButton *> &buttons);

} // namespace tarvik
