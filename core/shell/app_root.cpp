/*
 * Serves as the interface's root widget: a QStackedWidget of pages, filling the widget edge to
 * edge, with a Navigator that drives it. Building the first instance applies the palette and loads
 * the toolkit's translations once per process. start pushes the initial route only while the
 * navigator holds no page, so a second call leaves the stack as it is.
 */
#include "core/shell/app_root.h"

#include "core/controls/theme.h"
#include "core/shell/navigator.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStackedWidget>
#include <QTranslator>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The light theme (indigo primary, indigo-accent controls) and the toolkit's own labels in the
// system's language where its translations are installed; every text of ours is Chinese anyway.
void applyThemeOnce()
{
  // The flag stops a second AppRoot from resetting the palette or installing a second translator.
  static bool applied = false;
  if (applied)
    return;
  applied = true;
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Highlight, Colors::primary);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, Colors::accent);
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::WindowText, Colors::black87);
  palette.setColor(QPalette::Text, Colors::black87);
  QApplication::setPalette(palette);
  // Parented to the application so it lives as long as the application does; it is deleted when
  // loading fails, since nothing would use it.
  auto *translator = new QTranslator(qApp);
  if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  else
    delete translator;
}

} // namespace

AppRoot::AppRoot(QWidget *parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_navigator(new Navigator(m_stack, this))
{
  applyThemeOnce();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_stack);
}

AppRoot::~AppRoot() = default;

void AppRoot::start(const QString &initialRoute)
{
  // Only an empty stack gets the initial route, so repeated calls push nothing more.
  if (m_navigator->depth() == 0)
    m_navigator->push(initialRoute);
}

} // namespace tarvik
