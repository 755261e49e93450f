#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

namespace tarvik {

class LabeledCheckbox;
class SelectableCard;

// A server of the install page: its box (ticked while the server gets websites), display name,
// address and size. A tap anywhere but the box lays out the server's websites.
class InstallServerTile : public QWidget {
  Q_OBJECT
public:
  // `onTicked` gets the box's new value; a value it refuses (by answering something) flips back.
  using TickHandler = std::function<QCoro::Task<std::optional<Json>>(bool ticked)>;

  InstallServerTile(const Json &server, bool ticked, TickHandler onTicked, std::function<void()> onTapped,
                    QWidget *parent = nullptr);

  void setTicked(bool ticked);
  bool isTicked() const { return m_ticked; }
  LabeledCheckbox *box() const { return m_box; }
  SelectableCard *card() const { return m_card; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  SelectableCard *m_card;
  LabeledCheckbox *m_box;
  bool m_ticked;
};

// The tile after the servers: a white card with a plus and "添加服务器".
QWidget *makeAddServerTile(std::function<void()> onTapped);

} // namespace tarvik
