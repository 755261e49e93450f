#include "core/dialogs/alert_parts.h"

#include "core/controls/button_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_close_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

QPushButton *alertButton(const QString &text, const QColor &background)
{
  auto *button = new QPushButton(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  button->setFont(textFont(14));
  button->setProperty("focusMarkRadius", 6); // the mark follows the button's corners
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                       " padding: 0 12px; }"
                                       "QPushButton:hover { background: %2; }"
                                       "QPushButton:pressed { background: %3; }")
                            .arg(background.name(), background.darker(108).name(), background.darker(120).name()));
  return button;
}

void layOutAlert(AlertBox *alert, QWidget *body, const QList<QPushButton *> &buttons)
{
  auto *grid = new QGridLayout(alert);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto *column = new QVBoxLayout;
  column->setContentsMargins(20, alert->isClosable() ? 20 : 15, 20, 0);
  column->setSpacing(0);
  column->addWidget(body);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  for (QPushButton *button : buttons)
    row->addWidget(button, 1);
  // The last button of the row (the accent one on the right) is the alert's main one: the keys
  // start on it when the alert has no text field, and Enter in a field presses it.
  if (!buttons.isEmpty())
    alert->setMainButton(buttons.last());
  column->addLayout(row);
  grid->addLayout(column, 0, 0);
  if (alert->isClosable()) {
    QToolButton *close = dialogCloseButton([alert] { alert->close(); });
    close->setObjectName(QStringLiteral("alertClose"));
    grid->addWidget(close, 0, 0, Qt::AlignTop | Qt::AlignRight);
    grid->setContentsMargins(0, 3, 3, 0);
  }
  alert->setMinimumWidth(360);
}

} // namespace tarvik
