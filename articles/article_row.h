#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>

namespace tarvik {

class FlowLayout;
class LabeledCheckbox;
class SelectableCard;
class TextLabel;

// One tile of the article list: the tick box, the thumbnail, title, description and keywords,
// and, while the article has work in progress, a badge with its message in the top right corner
// (a tap copies the message).
class ArticleRow : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 110;

  explicit ArticleRow(QWidget *parent = nullptr);

  void setRecord(const Json &record, bool ticked);
  void setTicked(bool ticked);
  qint64 articleId() const { return m_id; }
  bool isTicked() const;
  bool showsBadge() const;
  QString badgeText() const;
  QString title() const;
  LabeledCheckbox *checkbox() const { return m_checkbox; }
  QWidget *tickArea() const { return m_tickArea; }
  void open() { emit openRequested(m_id); }

  // Asked for every tick change, with `fromBox` when the box itself was tapped (rather than the
  // area around it); a change it refuses (false) is not shown.
  using TickHandler = std::function<bool(qint64 id, bool ticked, bool fromBox)>;
  void setTickHandler(TickHandler handler) { m_tickHandler = std::move(handler); }

signals:
  void openRequested(qint64 id);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void placeBadge();

  TickHandler m_tickHandler;
  qint64 m_id = 0;
  QString m_thumbnail;
  SelectableCard *m_card;
  LabeledCheckbox *m_checkbox;
  QWidget *m_tickArea;
  QWidget *m_pictureSlot;
  QWidget *m_picture = nullptr;
  TextLabel *m_title;
  TextLabel *m_description;
  QWidget *m_keywordLine;
  FlowLayout *m_keywords;
  QWidget *m_badge;
  TextLabel *m_badgeText;
};

} // namespace tarvik
