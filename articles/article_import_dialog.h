#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

class QStackedWidget;
class QVBoxLayout;

namespace tarvik {

class CategoryChoiceView;
class DropdownSelect;
class FileDropArea;
class SelectableCard;
class TextLabel;

// "批量导入文章": articles from dropped TXT files and folders (the backend reads the paths) with
// the categories chosen for them, or from one workbook whose columns the operator marks with
// article fields. It closes with true after an import and with nothing when it is closed.
class ArticleImportDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ArticleImportDialog(QWidget *parent = nullptr);

  void setImportType(const QString &type);

  // The handlers of the drop areas, the links and the buttons.
  void onTxtFilesDropped(const QStringList &paths);
  QCoro::Task<void> startTxtImport();
  QCoro::Task<void> onExcelFileDropped(QStringList paths);
  std::optional<QString> validateFieldMark(int column, const std::optional<QString> &id);
  QCoro::Task<void> startExcelImport();
  QCoro::Task<void> downloadArticleExcelTemplate();

  // Tests.
  const QList<qint64> &fieldMarks() const { return m_marks; }
  QWidget *shownView() const;
  QWidget *txtDropArea() const;
  QWidget *excelDropArea() const;
  QWidget *txtCategoryView() const { return m_txtCategories; }
  QWidget *fieldView() const { return m_fieldView; }
  QList<DropdownSelect *> fieldDropdowns() const { return m_dropdowns; }
  QString txtCountText() const;
  QString fieldCountText() const;
  QStringList sampleTexts() const;

private:
  QWidget *buildRoads();
  QWidget *buildDropArea(const QString &text, bool templateLink, FileDropArea **area);
  QWidget *buildTxtCategories();
  void buildFieldView();
  void redraw();

  QString m_importType = QStringLiteral("txt");
  QStringList m_txtPaths;
  QString m_uploadedFile;
  Json m_excelHead;
  QList<qint64> m_marks;
  QStackedWidget *m_views;
  FileDropArea *m_txtDrop = nullptr;
  FileDropArea *m_excelDrop = nullptr;
  QWidget *m_txtDropView = nullptr;
  QWidget *m_excelDropView = nullptr;
  QWidget *m_txtCategories = nullptr;
  TextLabel *m_txtCount = nullptr;
  CategoryChoiceView *m_choice = nullptr;
  QWidget *m_fieldView = nullptr;
  TextLabel *m_fieldCount = nullptr;
  QList<DropdownSelect *> m_dropdowns;
  QList<TextLabel *> m_samples;
  QList<SelectableCard *> m_roads;
};

// Opens the dialog over the current page: true after an import.
QCoro::Task<bool> showArticleImportDialog();

} // namespace tarvik
