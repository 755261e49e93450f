#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <optional>

namespace tarvik {

class PageFrame;

// Stands for a page whose subsystem has not registered it yet: its frame with the route's title.
class PlaceholderPage : public QWidget {
  Q_OBJECT
public:
  PlaceholderPage(const QString &title, const std::optional<Json> &arguments, QWidget *parent = nullptr);
  const std::optional<Json> &arguments() const { return m_arguments; }
  PageFrame *frame() const { return m_frame; }

private:
  std::optional<Json> m_arguments;
  PageFrame *m_frame;
};

} // namespace tarvik
