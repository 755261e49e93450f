/*
 * Builds the placeholder for an empty list as a top-aligned column of a large icon, the message
 * and an optional hint. It also builds a page body that stacks that placeholder and a scroll area
 * of the content, and setEmpty shows exactly one of the two.
 */
#include "core/controls/empty_placeholder.h"

#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/page_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

EmptyPlaceholder::EmptyPlaceholder(const QString &message, const QString &hint, QWidget *parent)
    : QWidget(parent), m_message(message), m_hint(hint)
{
  auto *column = new QVBoxLayout(this);
  // The 70px top margin, with the stretch added after the texts, keeps the block near the top
  // however tall the placeholder gets.
  column->setContentsMargins(0, 70, 0, 0);
  column->setSpacing(0);
  auto *icon = new QLabel(iconGlyph(Icons::emptyFolder));
  icon->setFont(iconFont(69));
  icon->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::grey.name()));
  icon->setAlignment(Qt::AlignHCenter);
  column->addWidget(icon);
  column->addSpacing(10);
  TextLabel *text = bodyText(message);
  text->setObjectName(QStringLiteral("placeholderMessage"));
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(text);
  if (!hint.isEmpty()) {
    TextLabel *small = plainText(hint, Colors::grey, 12);
    small->setObjectName(QStringLiteral("placeholderHint"));
    small->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(small);
  }
  column->addStretch(1);
  // Mouse events pass through the placeholder to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

PlaceholderScrollArea::PlaceholderScrollArea(const QString &emptyMessage, QWidget *content, QWidget *parent)
    : QWidget(parent), m_placeholder(new EmptyPlaceholder(emptyMessage)), m_scroll(pageScrollArea(content))
{
  auto *column = columnOf(this, 0);
  column->addWidget(m_placeholder);
  column->addWidget(m_scroll);
}

void PlaceholderScrollArea::setEmpty(bool empty)
{
  m_placeholder->setVisible(empty);
  // Both widgets are set on every call, so after any call exactly one of them shows.
  m_scroll->setVisible(!empty);
}

bool PlaceholderScrollArea::showsPlaceholder() const
{
  // isHidden is used rather than isVisible, so the answer holds even while the page itself is not
  // on screen.
  return !m_placeholder->isHidden();
}

} // namespace tarvik
