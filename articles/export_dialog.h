#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QHash>

namespace tarvik {

class LabeledCheckbox;
class SegmentedChoice;

// "导出文章": the format (TXT or EXCEL), the fields and the prefix (TXT only) and whether HTML
// tags are removed. It sends nothing; "提交" remembers the options and closes with them
// ({"ext", "field", "clear_html", "prefix"}), and the next opening starts from them.
class ArticleExportDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ArticleExportDialog(QWidget *parent = nullptr);

  void submitArticleExport();
  void setFormat(const QString &ext);
  void toggleField(const QString &field);
  void setFlag(const char *key, bool value);

  // Tests.
  const Json &exportForm() const { return m_form; }
  SegmentedChoice *formatChoice() const { return m_format; }
  LabeledCheckbox *fieldBox(const QString &field) const { return m_fieldBoxes.value(field); }
  LabeledCheckbox *prefixBox() const { return m_prefix; }
  LabeledCheckbox *clearHtmlBox() const { return m_clearHtml; }
  bool showsTxtOptions() const;

private:
  void redraw();
  Json m_form;
  QWidget *m_content;
  SegmentedChoice *m_format;
  QWidget *m_fieldRow;
  QHash<QString, LabeledCheckbox *> m_fieldBoxes;
  LabeledCheckbox *m_prefix;
  LabeledCheckbox *m_clearHtml;
};

// Opens the dialog over the current page: the options after "提交", nothing when it was closed.
QCoro::Task<std::optional<Json>> showArticleExportDialog();

} // namespace tarvik
