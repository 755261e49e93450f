#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"

#include <QCoro/QCoroTask>
#include <QHash>

namespace tarvik {

class TextInputField;

// Route "/article/code/list": the snippets of one group (`group` given: editing, 优先插入,
// deleting, adding) or the snippets of every group that match a search (`group` empty), loaded a
// page at a time as the grid scrolls. Snippets are HTML, edited as plain text, never rendered.
class CodeSnippetListPage : public CardListPage {
  Q_OBJECT
public:
  CodeSnippetListPage(Json group, QString keyword, QWidget *parent = nullptr);

  bool isGroupMode() const { return m_groupId > 0 || !m_group.empty(); }
  TextInputField *searchField() const { return m_searchField; }
  PagedList *snippets() const { return list(); }

  // The search button: the rows anew from page 1 for the search text (every snippet of the group
  // or of all groups when it is empty), superseding a load under way.
  QCoro::Task<bool> search();
  // The row's actions, for the snippet with `id`.
  QCoro::Task<void> saveSnippet(qint64 id);
  QCoro::Task<void> markSnippet(qint64 id, bool first);
  QCoro::Task<void> deleteSnippetRow(qint64 id);
  // 插入代码: the add dialog, then its snippets on top.
  QCoro::Task<void> addSnippet();

  // The text shown in a row's field (typing kept while the row is not saved).
  QString shownText(qint64 id) const;

private:
  QWidget *buildRow(const Json &snippet, QWidget *parent);
  void updateRow(QWidget *card, const Json &snippet);

  Json m_group;
  qint64 m_groupId;
  QString m_search;
  TextInputField *m_searchField;
  QHash<qint64, QString> m_drafts; // typed, not yet saved
};

} // namespace tarvik
