#include "core/controls/segmented_choice.h"

#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tarvik {

SegmentedChoice::SegmentedChoice(const QStringList &labels, int selected, QWidget *parent)
    : QWidget(parent), m_selected(selected)
{
  setObjectName(QStringLiteral("segmentedChoice"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#segmentedChoice { border: 1px solid %1; border-radius: 4px; background: white; }")
                    .arg(colorCss(Colors::faintBorder)));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    auto *button = new QPushButton(labels.at(i));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont(14, QFont::Bold));
    button->setMinimumHeight(32);
    connect(button, &QPushButton::clicked, this, [this, i] {
      setSelected(i);
      emit picked(i);
    });
    row->addWidget(button);
    m_buttons << button;
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  restyle();
}

void SegmentedChoice::setSelected(int index)
{
  m_selected = index;
  restyle();
}

void SegmentedChoice::restyle()
{
  for (int i = 0; i < m_buttons.size(); ++i) {
    const bool chosen = i == m_selected;
    const int left = i == 0 ? 3 : 0;
    const int right = i == m_buttons.size() - 1 ? 3 : 0;
    m_buttons.at(i)->setProperty("selected", chosen);
    m_buttons.at(i)->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 6px 16px;"
                       " border-top-left-radius: %3px; border-bottom-left-radius: %3px;"
                       " border-top-right-radius: %4px; border-bottom-right-radius: %4px; }")
            .arg(chosen ? Colors::primary.name() : QStringLiteral("white"),
                 chosen ? QStringLiteral("white") : colorCss(Colors::black87))
            .arg(left)
            .arg(right));
  }
}

} // namespace tarvik
