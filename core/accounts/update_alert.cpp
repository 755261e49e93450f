/*
 * Builds and shows the new-version alert: a warning icon, a title, and either the caller's text or
 * a standard line naming latestVersion, above one or two buttons. When `must` is false, a later
 * button closes the alert. The download button opens the site address in the browser and leaves
 * the alert open. The task completes when the dialog closes.
 */
#include "core/accounts/startup_check.h"
#include "core/base/app_state.h"
#include "core/controls/icons.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alert_parts.h"
#include "core/dialogs/alerts.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor warningColor = QColor::fromRgba(0xFFFFA000);

// The backend config's site_url followed by query parts; e.g. with must true and currentVersion V,
// the tail reads ?must=true&old=V.
QString updateAddress(bool must)
{
  return jsonText(jsonAt(GlobalState::backendConfig, "site_url")) + QStringLiteral("?must=") +
         (must ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("&old=") + currentVersion;
}

} // namespace

QCoro::Task<void> showUpdateAlert(QWidget *page, bool must, const QString &text)
{
  Q_UNUSED(page); // alerts open on the window's single navigator

  auto *alert = new AlertBox(false);
  alert->setObjectName(QStringLiteral("updateAlert"));
  alert->setFixedWidth(420);

  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto *icon = new QLabel(iconGlyph(Icons::warning));
  icon->setFont(iconFont(48));
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(warningColor)));
  column->addWidget(icon);
  auto *title = plainText(QStringLiteral("发现新版本"), Colors::black87, 18, QFont::Medium);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  const QString shown =
      text.isEmpty() ? QStringLiteral("已发布最新版 v") + latestVersion + QStringLiteral("，请到官网下载升级。") : text;
  auto *description = plainText(shown, Colors::black54, 14);
  description->setAlignment(Qt::AlignCenter);
  column->addWidget(description);
  column->addSpacing(10);

  QList<QPushButton *> buttons;
  // Without this button a compulsory alert has no way to close, since download never calls done.
  if (!must) {
    auto *later = alertButton(QStringLiteral("暂不升级"), Colors::grey);
    QObject::connect(later, &QPushButton::clicked, alert, [alert] { alert->done(); });
    buttons << later;
  }
  // The alert stays open: a compulsory update leaves nothing else to do.
  auto *download = alertButton(QStringLiteral("马上下载"), Colors::accent);
  // `must` is captured by value, so the click handler needs nothing from the coroutine frame once
  // the alert is up.
  QObject::connect(download, &QPushButton::clicked, alert, [must] { openInBrowser(updateAddress(must)); });
  buttons << download;
  layOutAlert(alert, body, buttons);

  co_await showDialog(alert);
}

} // namespace tarvik
