/*
 * Draws one SEO push task as a card and redraws it whole whenever setTask gives it a new record.
 * rebuild reads the task's id and its warn and auto_push flags, lays out the name with the log
 * link and a foot row of four links, and wraps the result in a SelectableCard kept in m_holder.
 * Each link calls its Actions entry with the id captured at build time. link and pushText search
 * by object name inside the current holder only, so they see just the newest face.
 */
#include "servers/seo_task_card.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "servers/seo_logic.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Colour of the 开始推送 link while the task is not pushing.
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);

qint64 idOf(const Json &task)
{
  return jsonInt(jsonAt(task, "id"));
}

// Sets the object name that link() searches for and returns the widget, so it can go straight into
// addWidget.
QWidget *named(QWidget *widget, const QString &name)
{
  widget->setObjectName(name);
  return widget;
}

} // namespace

// m_holder starts null so the first rebuild has no old face to remove; the margin-free layout made
// here is the one each rebuild adds its holder to.
SeoTaskCard::SeoTaskCard(const Json &task, Actions actions, QWidget *parent)
    : QWidget(parent), m_task(task), m_actions(std::move(actions)), m_holder(nullptr)
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

void SeoTaskCard::setTask(const Json &task)
{
  m_task = task;
  rebuild();
}

void SeoTaskCard::rebuild()
{
  // The old face may be under the pointer's own click: it goes once the event is done.
  if (m_holder) {
    m_holder->hide();
    layout()->removeWidget(m_holder);
    m_holder->deleteLater();
  }
  const qint64 id = idOf(m_task);
  const bool warn = jsonBool(jsonAt(m_task, "warn"));
  const bool running = jsonBool(jsonAt(m_task, "auto_push"));
  // Turns an id-taking action into a no-argument callback bound to this build's id; the action is
  // captured by value in the callback.
  const auto act = [id](const std::function<void(qint64)> &action) { return [id, action] { action(id); }; };

  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(12, 8, 10, 6);
  column->setSpacing(0);
  auto *top = new QHBoxLayout;
  top->setSpacing(6);
  TextLabel *name = titleText(jsonText(jsonAt(m_task, "name")));
  if (warn)
    name->setColor(Colors::red);
  top->addWidget(name, 1);
  // With a warning the log link leads with a red info icon, otherwise with the grey text 日志; the
  // two object names tell which one was drawn.
  QWidget *logLead = warn ? iconLabel(Icon{Icons::info, 12, Colors::red})
                          : static_cast<QWidget *>(
                                smallText(QStringLiteral("日志"), {.color = Colors::grey, .maxLines = 1, .onTap = {}}));
  logLead->setObjectName(warn ? QStringLiteral("warningMark") : QStringLiteral("logText"));
  QWidget *log = iconTextButton(logLead, act(m_actions.openLog),
                                iconLabel(Icon{Icons::document, 18, warn ? Colors::red : Colors::grey}), {},
                                QStringLiteral("任务日志"), 2);
  top->addWidget(named(log, QStringLiteral("logLink")), 0, Qt::AlignTop);
  column->addLayout(top);
  column->addStretch(1);

  auto *links = new QHBoxLayout;
  links->setSpacing(14);
  links->addStretch(1);
  links->addWidget(
      named(iconTextButton(iconLabel(Icon{Icons::edit, 14, Colors::accent}), act(m_actions.edit),
                           smallText(QStringLiteral("编辑"), {.color = Colors::accent, .maxLines = 1, .onTap = {}}), {},
                           QStringLiteral("编辑任务"), 1),
            QStringLiteral("editLink")));
  // The last argument of iconLabelLink is true here when seoTaskHasSites holds, for the Bing link
  // when bing_id is above zero, and always false for the push link.
  links->addWidget(named(iconLabelLink(Icon{Icons::sites, 14, {}}, act(m_actions.chooseSites),
                                       QStringLiteral("指定网站"), {}, 1, seoTaskHasSites(m_task)),
                         QStringLiteral("sitesLink")));
  links->addWidget(named(iconLabelLink(Icon{Icons::settings, 14, {}}, act(m_actions.configureBing),
                                       QStringLiteral("配置必应"), {}, 1, jsonInt(jsonAt(m_task, "bing_id")) > 0),
                         QStringLiteral("bingLink")));
  // While auto_push is set the push link shows the stop icon and 停止推送 in red; otherwise the play
  // icon and 开始推送 in kGreen.
  links->addWidget(named(iconLabelLink(Icon{running ? Icons::stop : Icons::play, 16, {}}, act(m_actions.togglePush),
                                       running ? QStringLiteral("停止推送") : QStringLiteral("开始推送"),
                                       running ? Colors::red : kGreen, 1, false),
                         QStringLiteral("pushLink")));
  column->addLayout(links);

  // The new face goes into the same outer layout the old one was removed from, so only one holder
  // is laid out at a time.
  m_holder = new SelectableCard(inner, 0.5, false, {}, this);
  layout()->addWidget(m_holder);
}

QWidget *SeoTaskCard::link(const QString &name) const
{
  // Widgets fetched before a setTask belong to the old face, which is deleted once control returns
  // to the event loop.
  return m_holder->findChild<QWidget *>(name);
}

QString SeoTaskCard::pushText() const
{
  QWidget *push = link(QStringLiteral("pushLink"));
  auto *label = push ? push->findChild<TextLabel *>(QStringLiteral("linkLabel")) : nullptr;
  // Returns the label text with every U+200B removed, or an empty string when the push link or its
  // linkLabel is not found.
  return label ? label->text().remove(QChar(0x200B)) : QString();
}

} // namespace tarvik
