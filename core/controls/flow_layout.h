#pragma once

#include <QLayout>
#include <QList>

namespace tarvik {

// Items side by side at their preferred size, wrapping onto further lines as the width requires.
class FlowLayout : public QLayout {
public:
  FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem *item) override;
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem *takeAt(int index) override;
  // Removes and deletes every item with its widget.
  void clearItems();

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect &rect) override;

private:
  int arrange(const QRect &rect, bool apply) const;
  QList<QLayoutItem *> m_items;
  int m_hSpacing;
  int m_vSpacing;
};

} // namespace tarvik
