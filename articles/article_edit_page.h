#pragma once

#include "articles/article_tools.h"
#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/controls/form_binding.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>
#include <QHash>

namespace tarvik {

class AlertBox;
class CategoryChoiceView;
class PageFrame;
class TextInputField;

// "/article/edit": one article's title, content (its HTML as text), keywords, summary and
// categories in one form, with saving (optionally as a new article), deletion and the tools.
// The page keeps one article map: the fields and tools write into it, a save sends it whole, and a
// loaded or saved record replaces it. Going back hands the record of the last save to the opener
// (an empty map when nothing was saved); a deletion hands {"is_delete": true}.
class ArticleEditPage : public FramedPage {
  Q_OBJECT
public:
  explicit ArticleEditPage(const Json &arguments, QWidget *parent = nullptr);

  QCoro::Task<void> loadArticle(qint64 id);
  // "保存": asks (with the choice "另存为新文章"), validates, saves.
  QCoro::Task<void> confirmSave();
  // "删除": asks, then deletes the stored article; an article never stored is only closed.
  QCoro::Task<void> confirmDelete();
  // The save behind the alert: true after a success. A save as new sends a copy with `parent_id`
  // the article's id and `id` 0; the article map changes only with the backend's answer.
  QCoro::Task<bool> saveArticleMap(bool asNew);

  Json &article() { return m_form.record(); }
  const Json &result() const { return m_result; }
  // Validation of the four text fields; it also stores their texts in the article map.
  bool validateForm();
  // The fields, chips and title take the article map's values again.
  void refreshFields();
  ActionGate &toolGate() { return m_tools; }

  // The form differs from the article as loaded or last saved.
  bool hasUnsavedWork() const override;
  // 保存 / 放弃 / 取消 before the page closes with such edits.
  QCoro::Task<bool> askToLeave() override;

  // Tests.
  TextInputField *field(const QString &key) const { return m_fields.value(key); }
  CategoryChoiceView *categoryView() const { return m_categories; }
  QWidget *toolButton(ArticleTool tool) const { return m_toolButtons.value(int(tool)); }
  // A save or a deletion, from its alert to its end.
  bool isActionRunning() const { return m_actions.isRunning(); }

private:
  QWidget *buildForm();
  QWidget *buildActions();
  QWidget *toolLink(ArticleTool tool, uint icon, const QString &label, const QString &tooltip);
  TextInputField *addField(const QString &key, const QString &hint, int lines, const QMargins &padding);
  void applySaved(const Json &article);
  FormBinding m_form; // its record is the article map
  Json m_result = Json::object();
  Json m_kept; // the article as loaded or last saved (or as opened)
  QHash<QString, TextInputField *> m_fields;
  QHash<int, QWidget *> m_toolButtons;
  CategoryChoiceView *m_categories = nullptr;
  ActionGate m_actions; // save and delete
  ActionGate m_tools;
};

} // namespace tarvik
