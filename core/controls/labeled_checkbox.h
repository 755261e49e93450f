#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace tarvik {

// A square box with an optional label. The owner may refuse a change through onChangedAsync:
// the box then shows the previous value again and onChanged is told that value too.
class LabeledCheckbox : public QWidget {
  Q_OBJECT
public:
  // Any value other than nullopt refuses the change.
  using AsyncCheck = std::function<QCoro::Task<std::optional<Json>>(bool value)>;

  LabeledCheckbox(bool value, int size, QWidget *label = nullptr, QWidget *parent = nullptr);

  // The owner's value: the shown value follows it when it differs from the owner's last value.
  void setValue(bool value);
  bool shownValue() const { return m_shown; }
  void setOnChanged(std::function<void(bool)> onChanged) { m_onChanged = std::move(onChanged); }
  void setOnChangedAsync(AsyncCheck check) { m_onChangedAsync = std::move(check); }
  void setDisabled(bool disabled);
  QWidget *box() const { return m_box; }
  QWidget *label() const { return m_label; }
  // The label before the box, `gap` px from it.
  void setLabelFirst(int gap);

  void tapBox();   // as the user tapping the box
  void tapLabel(); // as the user tapping the label

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QCoro::Task<void> change(bool value);
  QWidget *m_box;
  QWidget *m_label;
  bool m_value;
  bool m_shown;
  int m_size;
  bool m_disabled = false;
  std::function<void(bool)> m_onChanged;
  AsyncCheck m_onChangedAsync;
};

} // namespace tarvik
