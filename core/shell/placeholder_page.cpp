#include "core/shell/placeholder_page.h"

#include "core/shell/page_frame.h"

#include <QVBoxLayout>

namespace tarvik {

PlaceholderPage::PlaceholderPage(const QString &title, const std::optional<Json> &arguments, QWidget *parent)
    : QWidget(parent), m_arguments(arguments), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_frame->setTitle(title);
  m_frame->setBody(new QWidget);
  if (arguments && arguments->is_object())
    m_frame->setHideBackButton(jsonBool(jsonAt(*arguments, "hide_back_button")));
}

} // namespace tarvik
