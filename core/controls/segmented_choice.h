#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace tarvik {

// Adjoining choices (a mode, a tab). As segments (see styleSegmentTab): the chosen one filled
// indigo with white bold text, the others white; only the row's outer corners are rounded. As
// chips: flat chips in one white box with a thin grey border, the chosen one indigo with white
// text.
class SegmentedChoice : public QWidget {
  Q_OBJECT
public:
  enum class Look { Segments, Chips };

  SegmentedChoice(const QStringList &labels, int selected, QWidget *parent = nullptr);
  SegmentedChoice(const QStringList &labels, int selected, Look look, QWidget *parent = nullptr);

  void setSelected(int index);
  int selected() const { return m_selected; }
  QPushButton *button(int index) const { return m_buttons.value(index); }
  // Off: a tap only reports the choice, which shows once the owner sets it (a tab that shows the
  // list in force rather than the one asked for).
  void setSelectsOnTap(bool selects) { m_selectsOnTap = selects; }

signals:
  void picked(int index); // a tap on a choice (also on the one already chosen)

private:
  void restyle();
  QList<QPushButton *> m_buttons;
  int m_selected;
  Look m_look;
  bool m_selectsOnTap = true;
};

} // namespace tarvik
