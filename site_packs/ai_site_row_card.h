#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>

class QToolButton;

namespace tarvik {

class TapArea;
class TextLabel;

// One site of the AI site building page: its title and domain, the links 预览 and 重构 once it
// is generated, a veil with a spinner and the progress message while there is one (a tap copies
// the message), and the button that removes the site. Actions name the row by its key.
class AiSiteRowCard : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void(qint64 rowKey)> preview;
    std::function<void(qint64 rowKey)> rebuild;
    std::function<void(qint64 rowKey)> remove;
    std::function<void(qint64 rowKey)> copyMessage;
  };

  AiSiteRowCard(const Json &row, Actions actions, QWidget *parent = nullptr);
  void setRow(const Json &row);

  // Tests.
  QString titleLine() const;
  QString message() const;
  bool showsVeil() const;
  bool showsLinks() const;
  TapArea *veil() const { return m_veil; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void place();

  qint64 m_key;
  QWidget *m_card;
  TextLabel *m_title;
  TextLabel *m_domain;
  QWidget *m_links;
  QWidget *m_preview;
  QWidget *m_rebuild;
  TapArea *m_veil;
  QWidget *m_spinner;
  TextLabel *m_message;
  QToolButton *m_remove;
};

} // namespace tarvik
