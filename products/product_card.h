#pragma once

#include "core/base/json.h"
#include "core/controls/selectable_card.h"

namespace tarvik {

class LabeledCheckbox;

// One product of the product list: the tick cell, the picture, and a column with the title, the
// price, stock and SKU, and one row each of category and tag chips (what does not fit the row is
// cut off).
class ProductCard : public SelectableCard {
  Q_OBJECT
public:
  static constexpr int Height = 130;

  ProductCard(const Json &record, bool ticked, QWidget *parent = nullptr);
  void setTicked(bool ticked);
  bool isTicked() const;
  LabeledCheckbox *tickBox() const { return m_tick; }
  // The chips, in order: categories first, then tags.
  QList<QWidget *> chips() const { return m_chips; }

signals:
  void tickChanged(qint64 id, bool ticked);
  void categoryTapped(qint64 id, const QString &name);
  void tagTapped(qint64 id, const QString &name);

private:
  QWidget *chipLine(const QString &label, const Json &items, bool categories);
  qint64 m_id;
  LabeledCheckbox *m_tick;
  QWidget *m_picture;
  QList<QWidget *> m_chips;
};

} // namespace tarvik
