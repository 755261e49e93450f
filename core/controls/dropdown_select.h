#pragma once

#include "core/base/json.h"
#include "core/controls/form_field.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;

namespace tarvik {

// A drop-down over item maps ({"id", "title"} or {"id", "name"}); its value is the chosen id's text.
class DropdownSelect : public QWidget, public FormField {
  Q_OBJECT
public:
  using Validator = std::function<std::optional<QString>(const std::optional<QString> &selectedId)>;

  DropdownSelect(const QString &hint, const QString &selectedId, const Json &items, QWidget *parent = nullptr);

  void setItems(const Json &items);
  void setHint(const QString &hint);     // shown while nothing is chosen
  void setSelectedId(const QString &id); // by the owner: onChanged is not called
  QString selectedId() const { return m_selectedId; }
  void setValidator(Validator validator) { m_validator = std::move(validator); }
  void setOnChanged(std::function<void(const QString &)> onChanged) { m_onChanged = std::move(onChanged); }
  QStringList choiceIds() const; // the ids offered, in order
  QString shownText() const;     // the chosen item's label, or the hint
  QComboBox *comboBox() const { return m_combo; }
  void pick(const QString &id); // as the user picking

  std::optional<QString> checkError() override;
  void showFailureToast(const QString &message) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  QWidget *outlinedEditor() const override;

private:
  void rebuildChoices();
  void placeArrow();
  QComboBox *m_combo;
  QLabel *m_arrow;
  QString m_hint;
  QString m_selectedId;
  Json m_items;
  Validator m_validator;
  std::function<void(const QString &)> m_onChanged;
  bool m_syncing = false;
};

} // namespace tarvik
