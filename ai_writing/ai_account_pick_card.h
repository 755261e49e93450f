#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>

class QToolButton;

namespace tarvik {

class LabeledCheckbox;
class TapArea;
class TextLabel;

// One site-building account in the AI account picker: its tick, its name, the key (no more than
// its last 4 characters) and the model, with buttons for a further account of the provider and
// for its settings. An account without a key is covered by a veil that leads to its settings.
class AiAccountPickCard : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void(const Json &account, bool ticked)> tick;
    std::function<void(const Json &account)> add;
    std::function<void(const Json &account)> edit; // the settings button and the veil
  };

  AiAccountPickCard(const Json &account, bool ticked, Actions actions, QWidget *parent = nullptr);

  void setTicked(bool ticked);
  // Tests.
  LabeledCheckbox *box() const { return m_box; }
  TapArea *veil() const { return m_veil; }
  QToolButton *addButton() const { return m_add; }
  QToolButton *editButton() const { return m_edit; }
  QString keyLine() const;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  Json m_account;
  QWidget *m_card;
  LabeledCheckbox *m_box;
  TextLabel *m_key;
  TapArea *m_veil = nullptr;
  QToolButton *m_add;
  QToolButton *m_edit;
};

// A small white icon on a dark grey rounded square, 4 px larger than the icon.
QToolButton *boxedIconButton(uint icon, const QString &tooltip, std::function<void()> onPressed);

} // namespace tarvik
