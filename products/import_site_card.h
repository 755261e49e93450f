#pragma once

#include "core/base/json.h"
#include "core/controls/selectable_card.h"

class QToolButton;

namespace tarvik {

class TextLabel;

// A website of the product import dialog: its title and domains with the button that imports all
// its products; while an import of the website runs, a dark box on the card's right half shows
// the import's latest message and a button in the corner stops it.
class ImportSiteCard : public SelectableCard {
  Q_OBJECT
public:
  static constexpr int Height = 76;

  explicit ImportSiteCard(const Json &site, QWidget *parent = nullptr);
  qint64 id() const { return m_id; }
  QString title() const { return m_title; }

  // The website's entry of the import log; null when no import of it runs.
  void setLog(const Json &entry);
  bool showsImport() const;
  QString importMessage() const;

signals:
  void importRequested(qint64 id);
  void stopRequested(qint64 id);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void placeRunning();
  qint64 m_id;
  QString m_title;
  QToolButton *m_import;
  QWidget *m_running;
  TextLabel *m_message;
  QToolButton *m_stop;
};

} // namespace tarvik
