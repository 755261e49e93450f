#pragma once

#include "core/base/json.h"
#include "core/controls/selectable_card.h"

class QToolButton;

namespace tarvik {

class TextLabel;

// One product publish task: its title, its price rule and schedule (publish tasks only), its
// latest status message after a turning spinner, and a close button in the corner.
class ProductTaskCard : public SelectableCard {
  Q_OBJECT
public:
  static constexpr int Height = 110;

  explicit ProductTaskCard(const Json &task, QWidget *parent = nullptr);
  void setRecord(const Json &task);
  QString ruleText() const;
  QString message() const;
  QToolButton *closeButton() const { return m_close; }

signals:
  void closeRequested(qint64 id);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  qint64 m_id = 0;
  TextLabel *m_title;
  TextLabel *m_rule;
  TextLabel *m_message;
  QToolButton *m_close;
};

} // namespace tarvik
