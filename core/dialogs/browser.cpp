#include "core/base/platform.h"
#include "core/controls/overlay.h"
#include "core/dialogs/alerts.h"

namespace tarvik {

namespace {
std::function<bool(const QUrl &)> &testOpener()
{
  static std::function<bool(const QUrl &)> opener;
  return opener;
}
} // namespace

void setUrlOpenerForTests(std::function<bool(const QUrl &)> opener)
{
  testOpener() = std::move(opener);
}

QCoro::Task<bool> openInBrowser(const QString &url, const QString &text)
{
  // Addresses come from the backend and from records: only web pages are handed to the system,
  // never local files or other schemes that would start a program.
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    showErrorToast(QStringLiteral("无法打开该地址：") + url);
    co_return false;
  }
  if (testOpener())
    testOpener()(parsed);
  else
    openUrlInBrowser(parsed.toString());
  showNoticeToast(text);
  co_return true;
}

QCoro::Task<void> openCloudflareTokenPage()
{
  // Arguments named and the result awaited into a variable: g++ 12 miscompiles temporaries of a
  // co_await expression and a co_await inside an if condition.
  const QString url = QStringLiteral("https://dash.cloudflare.com/profile/api-tokens");
  const QString notice = QStringLiteral("已在浏览器打开");
  const bool opened = co_await openInBrowser(url, notice);
  if (opened)
    showSuccessToast(QStringLiteral("已在浏览器打开"));
}

} // namespace tarvik
