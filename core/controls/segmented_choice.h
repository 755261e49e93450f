#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace tarvik {

// Adjoining choices (a mode, a tab) drawn as segment tabs (see styleSegmentTab): the chosen one
// filled indigo with white bold text, the others white; only the row's outer corners are rounded.
class SegmentedChoice : public QWidget {
  Q_OBJECT
public:
  SegmentedChoice(const QStringList &labels, int selected, QWidget *parent = nullptr);

  void setSelected(int index);
  int selected() const { return m_selected; }
  QPushButton *button(int index) const { return m_buttons.value(index); }

signals:
  void picked(int index); // a tap on a choice (also on the one already chosen)

private:
  void restyle();
  QList<QPushButton *> m_buttons;
  int m_selected;
};

} // namespace tarvik
