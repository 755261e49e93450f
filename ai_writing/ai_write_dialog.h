#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class CategoryChips;
class TextInputField;
class WritingSettingsPanel;

// "GPT写文章": rows of titles and keywords, one article each, written by the chosen text account
// with the writing settings into the chosen categories, and optionally published when written.
// "开始写作" queues one writing job per filled row and closes with the queued article records;
// "人工撰写" hands the start row to the article editor instead.
class AiWriteDialog : public FormDialog {
  Q_OBJECT
public:
  explicit AiWriteDialog(Json start, QWidget *parent = nullptr);

  QCoro::Task<void> load();
  void addRow();
  void removeRow(int index);
  QCoro::Task<void> makeBatchTitles();
  // "提取" of the row at `index` (from 0).
  QCoro::Task<void> extractKeywords(int index);
  QCoro::Task<void> choosePublishing();
  void writeByHand();
  QCoro::Task<void> startWriting();

  // Tests.
  const Json &rows() const { return m_rows; }
  const Json &categories() const;
  const Json &publishSetting() const { return m_publish; }
  WritingSettingsPanel *panel() const { return m_panel; }
  TextInputField *titleField(int index) const;
  TextInputField *keywordsField(int index) const;
  QWidget *rowWidget(int index) const;

private:
  struct RowFields {
    QWidget *row;
    TextInputField *title;
    TextInputField *keywords;
  };
  void showRows();
  void readRows();
  void scrollRowsTo(int offset);
  void scrollRowsToEnd(int beyond);
  QWidget *buildRow(int index);
  Json startRow() const;

  Json m_rows = Json::array();
  std::optional<Json> m_fixedStartRow; // opened with keyword groups: not one of the rows
  Json m_publish = Json::object();
  WritingSettingsPanel *m_panel;
  QScrollArea *m_rowsArea;
  QVBoxLayout *m_rowsColumn;
  QList<RowFields> m_rowFields;
  CategoryChips *m_categoryChips;
  QPushButton *m_publishBox;
};

// The settings key of the publish setting of the last AI write dialog.
inline const QString aiWritePublishKey = QStringLiteral("article_start_publish");
// The state text of an article queued for writing.
inline const QString queuedForWritingText = QStringLiteral("排队等待GPT辅写文章");

} // namespace tarvik
