#pragma once

#include "core/base/json.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace tarvik {

class SelectableCard;

// The card of one site pack in a grid: its picture (or "(>_<)" when it has none), its name, a
// version badge in the bottom-right corner and, for local packs, a delete button at the top right.
class SitePackCard : public QWidget {
  Q_OBJECT
public:
  explicit SitePackCard(const Json &pack, bool deletable = false, QWidget *parent = nullptr);

  const Json &pack() const { return m_pack; }
  QToolButton *deleteButton() const { return m_deleteButton; }
  QLabel *versionBadge() const { return m_badge; }

signals:
  void opened();          // a tap on the card
  void deleteRequested(); // the delete button

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  Json m_pack;
  SelectableCard *m_card = nullptr;
  QLabel *m_badge = nullptr;
  QToolButton *m_deleteButton = nullptr;
};

// A tile's cover area of a fixed aspect that shows "(>_<)" in grey: packs without a picture.
QWidget *makeMissingCover(double aspect);

} // namespace tarvik
