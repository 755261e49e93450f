/*
 * Builds and shows the window that stands in for the application when the settings file cannot be
 * read: a bold headline, the file and the reason as selectable text, advice on what to do, and a
 * default 关闭 button. The window has no parent and deletes itself on close. Its closeEvent ends the
 * event loop with code 1, so the button and the title bar's close both end the application.
 */
#include "app/settings_error_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace tarvik {

namespace {

class SettingsErrorWindow final : public QWidget {
public:
  SettingsErrorWindow(const QString &filePath, const QString &reason)
  {
    setObjectName(QStringLiteral("settingsErrorWindow"));
    setWindowTitle(QStringLiteral("Tarvik"));
    // No parent owns the window, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("无法读取设置文件，软件无法启动。"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    // The path and the system's reason are outside text: shown as they are, and selectable so the
    // user can copy them.
    auto *details = new QLabel(QStringLiteral("文件：%1\n原因：%2").arg(filePath, reason));
    details->setObjectName(QStringLiteral("settingsErrorDetails"));
    details->setTextFormat(Qt::PlainText);
    details->setWordWrap(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(details);
    layout->addWidget(new QLabel(QStringLiteral("请检查该文件的权限，或将其移走后重新启动软件。")));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
  }

protected:
  void closeEvent(QCloseEvent *event) override
  {
    QWidget::closeEvent(event);
    // Runs after the base handling; the app.exec() call in main then returns 1.
    QCoreApplication::exit(1);
  }
};

} // namespace

QWidget *showSettingsError(const QString &filePath, const QString &reason)
{
  auto *window = new SettingsErrorWindow(filePath, reason);
  // Sized first so the centring below uses the final size; without a primary screen the window
  // keeps the position the system gives it.
  window->adjustSize();
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

} // namespace tarvik
