#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class FileDropArea;
class LabeledCheckbox;
class PageFrame;
class TextInputField;
class TextLabel;

// "执行SQL": runs SQL statements on the websites ticked in the website list, either one script on
// all of them (统一) or a block per website (分别), typed or made by the backend from a dropped
// Excel workbook. A complete run returns to the website list on its task tab.
class SiteRunSqlPage : public FramedPage {
  Q_OBJECT
public:
  explicit SiteRunSqlPage(Json args, QWidget *parent = nullptr);

  // Asks the backend for the selection's domains (and, per website, a script skeleton).
  QCoro::Task<void> prepareSqlScript();
  // The 运行 action: checks the editor, asks, then runs.
  QCoro::Task<void> startRun();
  // Sends the script block by block; stops at the first failure and says how far it got.
  QCoro::Task<void> runSqlScript();
  QCoro::Task<void> downloadSqlExcelTemplate();
  QCoro::Task<void> generateSqlFromExcel(QStringList paths);
  // The 统一执行以下脚本 box: the typed script stays.
  void setAllSame(bool allSame);

  // Tests.
  QString script() const { return m_script; }
  bool allSame() const { return m_allSame; }
  const Json &domains() const { return m_domains; }
  TextInputField *editor() const { return m_editor; }
  LabeledCheckbox *modeBox() const { return m_modeBox; }
  TextLabel *headerText() const { return m_header; }

protected:
  void firstShown() override;

private:
  QWidget *buildDropArea();
  QWidget *buildEditor();
  void showScript(const QString &script);
  void updateHeader();
  void updateDropHint(bool dragging);

  Json m_args;
  SiteTarget m_target;
  QString m_script;
  bool m_allSame = true;
  Json m_domains = Json::array();
  bool m_running = false;
  FileDropArea *m_dropArea = nullptr;
  QWidget *m_dropIcon = nullptr;
  TextLabel *m_dropText = nullptr;
  TextInputField *m_editor = nullptr;
  LabeledCheckbox *m_modeBox = nullptr;
  TextLabel *m_header = nullptr;
};

} // namespace tarvik
