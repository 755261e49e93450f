#pragma once

#include <QWidget>

namespace tarvik {

// Stands in for a list without entries: a large grey icon, the message and an optional hint.
class EmptyPlaceholder : public QWidget {
  Q_OBJECT
public:
  explicit EmptyPlaceholder(const QString &message, const QString &hint = {}, QWidget *parent = nullptr);
  QString message() const { return m_message; }
  QString hint() const { return m_hint; }

private:
  QString m_message;
  QString m_hint;
};

// A page body that scrolls `content`, or shows the placeholder with `emptyMessage` in its place
// while the content has nothing to show (the page says which through setEmpty).
class PlaceholderScrollArea : public QWidget {
  Q_OBJECT
public:
  PlaceholderScrollArea(const QString &emptyMessage, QWidget *content, QWidget *parent = nullptr);
  void setEmpty(bool empty);
  bool showsPlaceholder() const;

private:
  EmptyPlaceholder *m_placeholder;
  QWidget *m_scroll;
};

} // namespace tarvik
