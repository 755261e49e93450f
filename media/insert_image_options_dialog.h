#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace tarvik {

class CardGridView;
class DropdownSelect;
class LabeledCheckbox;
class NumberInputField;
class RecordList;

// "图库配图": where the images put into articles come from (albums of the local library, or an AI
// image account that makes them), where they sit and how often one goes in. 插入 remembers the
// options and their source and closes with {"album_ids", "every", "replace", "align"}.
class InsertImageOptionsDialog : public FormDialog {
  Q_OBJECT
public:
  explicit InsertImageOptionsDialog(QWidget *parent = nullptr);

  // Albums and image accounts side by side, under the spinner; then the remembered source.
  QCoro::Task<void> load();
  QCoro::Task<void> chooseSource(QString id);
  void toggleAlbum(qint64 id);
  void setAlbumTicked(qint64 id, bool ticked);
  void setAlign(const QString &align, bool ticked);
  void setH2(bool on);
  void setCharacterRule(bool on);
  void insert();

  // Tests.
  const Json &options() const { return record(); }
  const Json &sources() const { return m_sources; }
  const Json &chosenSource() const { return m_chosen; }
  bool characterRule() const { return m_characterRule; }
  RecordList *albums() const { return m_albums; }
  CardGridView *albumGrid() const { return m_grid; }
  DropdownSelect *sourceSelect() const { return m_source; }
  NumberInputField *everyField() const { return m_every; }
  LabeledCheckbox *h2Box() const { return m_h2; }
  LabeledCheckbox *characterBox() const { return m_character; }
  const QList<LabeledCheckbox *> &alignBoxes() const { return m_alignBoxes; }

private:
  void redraw();

  Json m_sources;
  Json m_chosen;
  bool m_characterRule;
  RecordList *m_albums;
  CardGridView *m_grid;
  DropdownSelect *m_source;
  NumberInputField *m_every;
  LabeledCheckbox *m_h2;
  LabeledCheckbox *m_character;
  QList<LabeledCheckbox *> m_alignBoxes;
};

} // namespace tarvik
