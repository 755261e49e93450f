#pragma once

#include "ai_writing/ai_writing_dialogs.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace tarvik {

class CategoryChips;
class LabeledCheckbox;
class WritingSettingsPanel;

// How an AI writing job is done: the text account, the writing settings and, by job, the parts to
// rewrite ("智能改写"), the categories (every job but "智能辅写" and "智能改写") and automatic
// publishing ("关键词写文章"). "提交" closes with the result map once the backend accepted the
// settings.
class AiWritingOptionsDialog : public FormDialog {
  Q_OBJECT
public:
  AiWritingOptionsDialog(QString title, AiWritingOptionsArgs args, QWidget *parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> submitOptions();
  QCoro::Task<void> choosePublishing();
  void toggleRewrite(const QString &part);

  // Tests.
  WritingSettingsPanel *panel() const { return m_panel; }
  const Json &result() const { return m_result; }
  const Json &publishSetting() const { return m_publish; }
  LabeledCheckbox *rewriteBox(const QString &part) const;

private:
  QCoro::Task<void> loadCategories(Json keys);
  bool showsCategories() const;

  QString m_mode;
  AiWritingOptionsArgs m_args;
  Json m_result;
  Json m_publish = Json::object();
  WritingSettingsPanel *m_panel;
  CategoryChips *m_categoryChips = nullptr;
  QPushButton *m_publishBox = nullptr;
  QList<LabeledCheckbox *> m_rewriteBoxes;
};

// The settings key of the last publish setting of the publish dialog.
inline const QString articlePublishSetupKey = QStringLiteral("article_publish_setup");

} // namespace tarvik
