#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>

class QToolButton;

namespace tarvik {

class TapArea;
class TextLabel;

// One provider account on the accounts page: its name and two lines of settings (keys masked).
// An account whose credentials are not set is covered by a veil that offers to set it up; a set
// one carries its edit button, and key accounts an add button for a further account too.
class ApiAccountCard : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void(const Json &account)> setUp; // the veil
    std::function<void(const Json &account)> add;
    std::function<void(const Json &account)> edit;
  };

  ApiAccountCard(const Json &account, Actions actions, QWidget *parent = nullptr);

  // Tests.
  TapArea *veil() const { return m_veil; }
  QToolButton *addButton() const { return m_add; }
  QToolButton *editButton() const { return m_edit; }
  QString titleLine() const;
  QStringList lines() const;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QToolButton *cardButton(uint icon, const QString &tooltip, std::function<void()> onPressed);

  Json m_account;
  QWidget *m_card;
  TextLabel *m_title;
  QList<TextLabel *> m_lines;
  TapArea *m_veil = nullptr;
  QToolButton *m_add = nullptr;
  QToolButton *m_edit = nullptr;
};

} // namespace tarvik
