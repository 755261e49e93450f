/*
 * Draws a row of push buttons, one per label, where the chosen index decides each button's style.
 * A tap selects its button unless that is turned off, and it always emits picked. restyle sets
 * every button's style from m_selected, after construction and after each setSelected.
 */
#include "core/controls/segmented_choice.h"

#include "core/controls/looks.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tarvik {

SegmentedChoice::SegmentedChoice(const QStringList &labels, int selected, QWidget *parent)
    : SegmentedChoice(labels, selected, Look::Segments, parent)
{
}

SegmentedChoice::SegmentedChoice(const QStringList &labels, int selected, Look look, QWidget *parent)
    : QWidget(parent), m_selected(selected), m_look(look)
{
  setObjectName(QStringLiteral("segmentedChoice"));
  auto *row = new QHBoxLayout(this);
  if (look == Look::Chips) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#segmentedChoice { background: white; border: 1px solid #E0E0E0; border-radius: 4px; }"));
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
  } else {
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
  }
  for (int i = 0; i < labels.size(); ++i) {
    auto *button = new QPushButton(labels.at(i));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont(13));
    // i is captured by value, so each button reports its own index.
    connect(button, &QPushButton::clicked, this, [this, i] {
      if (m_selectsOnTap)
        setSelected(i);
      emit picked(i);
    });
    row->addWidget(button);
    m_buttons << button;
  }
  // A fixed size keeps the row only as wide as its buttons need.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  restyle();
}

void SegmentedChoice::setSelected(int index)
{
  // There is no range check: an index outside the buttons leaves none styled as chosen.
  m_selected = index;
  restyle();
}

void SegmentedChoice::restyle()
{
  for (int i = 0; i < m_buttons.size(); ++i) {
    const bool active = i == m_selected;
    if (m_look == Look::Segments) {
      // The first and last flags let only the row's outer corners be rounded.
      styleSegmentTab(m_buttons.at(i), active, i == 0, i == m_buttons.size() - 1);
      continue;
    }
    // In the chip look the chosen chip has a primary background and white text; the others are
    // white with dark text.
    m_buttons.at(i)->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font-size: 13px; border: none;"
                       " border-radius: 3px; padding: 5px 10px; }")
            .arg(active ? Colors::primary.name() : QStringLiteral("white"),
                 active ? QStringLiteral("white") : colorCss(Colors::black87)));
  }
}

} // namespace tarvik
