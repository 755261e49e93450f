#include "core/controls/segmented_choice.h"

#include "core/controls/looks.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tarvik {

SegmentedChoice::SegmentedChoice(const QStringList &labels, int selected, QWidget *parent)
    : QWidget(parent), m_selected(selected)
{
  setObjectName(QStringLiteral("segmentedChoice"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    auto *button = new QPushButton(labels.at(i));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont(13));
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
  for (int i = 0; i < m_buttons.size(); ++i)
    styleSegmentTab(m_buttons.at(i), i == m_selected, i == 0, i == m_buttons.size() - 1);
}

} // namespace tarvik
