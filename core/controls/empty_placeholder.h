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

} // namespace tarvik
