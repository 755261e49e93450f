#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>

namespace tarvik {

class CardGridView;
class LabeledCheckbox;
class SelectableCard;
class ServerLiveStatus;
class TextLabel;

// One server of the list: a tick box and the display name, four actions, and the live status.
// The card only reports what the user asked for; the page acts on it.
class ServerCard : public QWidget {
  Q_OBJECT
public:
  static constexpr int Height = 218;

  ServerCard(const Json &record, bool ticked, std::function<void(bool)> setListScrollable, QWidget *parent = nullptr);

  void setRecord(const Json &record);
  void setTicked(bool ticked);

  LabeledCheckbox *checkbox() const { return m_checkbox; }
  ServerLiveStatus *liveStatus() const { return m_liveStatus; }
  QString title() const;

signals:
  void tickChanged(qint64 id, bool ticked);
  void openSitesRequested(qint64 id);
  void panelRequested(qint64 id);
  void bruteForceRequested(qint64 id);
  void editRequested(qint64 id);
  void deleteRequested(qint64 id);

private:
  qint64 m_id;
  Json m_record;
  LabeledCheckbox *m_checkbox;
  TextLabel *m_title;
  ServerLiveStatus *m_liveStatus;
};

// The callback through which a card's live status stops and restarts the wheel scrolling of the
// grid it stands in (while the pointer is over its log box). It reaches the grid only while the
// grid exists; the grid deletes its cards while it is still whole.
std::function<void(bool)> listScrollSwitch(CardGridView *grid);

} // namespace tarvik
