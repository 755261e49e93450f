#pragma once

#include "core/base/json.h"
#include "core/controls/action_gate.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class FlowLayout;

// The chips of a category choice ({"cate_keys", "cate_list"}): one removable chip per chosen
// category, "A > B > C", followed by the button "选择分类" that adds one through the picker. A
// category already chosen is refused with "当前分类已存在".
class CategoryChoiceView : public QWidget {
  Q_OBJECT
public:
  explicit CategoryChoiceView(QWidget *parent = nullptr);

  // Shows the choice of `form` (its `cate_keys` and `cate_list`; missing lists are empty).
  void setChoice(const Json &form);
  // {"cate_keys": [...], "cate_list": [...]}
  const Json &choice() const { return m_choice; }

  // The add link's text and tooltip (default "选择分类", "增加文章分类").
  void setAddLink(const QString &label, const QString &tooltip);

  QCoro::Task<void> addPickedCategory();
  void removeCategory(const QString &key);

  // Tests.
  QStringList chipLabels() const;
  QWidget *addButton() const { return m_addButton; }
  bool isPicking() const { return m_picking.isRunning(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

signals:
  // The operator added or removed a category; choice() holds the new lists.
  void changed();

private:
  void rebuild();
  Json m_choice;
  FlowLayout *m_flow;
  QWidget *m_addButton = nullptr;
  QString m_addLabel = QStringLiteral("选择分类");
  QString m_addTooltip = QStringLiteral("增加文章分类");
  QList<QWidget *> m_chips;
  ActionGate m_picking;
};

} // namespace tarvik
