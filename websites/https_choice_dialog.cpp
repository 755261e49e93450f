/*
 * Builds the HTTPS choice dialog: four notes, then one button per option from httpsOptions, each
 * click routed to choose. Plain sources close the dialog at once with their ssl_auto number.
 * Cloudflare runs an account picker as a dialog action and closes with the account id only when
 * one comes back. showHttpsChoiceDialog opens the dialog and reduces its result to an integer or
 * nothing.
 */
#include "websites/https_choice_dialog.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "servers/cloudflare_picker.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor kLastUsed = QColor::fromRgba(0xFF4CAF50);
constexpr int kWidth = 400;

QWidget *note(uint icon, const QString &text)
{
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(iconLabel(Icon{icon, 12, Colors::grey}), 0, Qt::AlignTop);
  TextLabel *label = plainText(text, Colors::grey, 11);
  label->setMaxLines(0);
  layout->addWidget(label, 1);
  return row;
}

QColor buttonColor(const HttpsDialogOption &option)
{
  // Close is red whatever its mark; otherwise the last-used choice gets kLastUsed and the rest the
  // primary colour.
  if (option.source == HttpsSource::Close)
    return Colors::red;
  return option.lastUsed ? kLastUsed : Colors::primary;
}

} // namespace

HttpsChoiceDialog::HttpsChoiceDialog(bool ssl, qint64 sslAuto, QWidget *parent)
    : FormDialog(httpsDialogTitle(ssl), Json::object(), parent), m_sslAuto(sslAuto)
{
  auto *content = new QWidget;
  content->setFixedWidth(kWidth);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(note(Icons::warning, QStringLiteral("注意：请勿将SSL证书用于非法网站")));
  column->addWidget(note(Icons::info, QStringLiteral("申请之前，请确保域名已解析，如未解析会导致审核失败")));
  column->addWidget(note(Icons::info, QStringLiteral("SSL免费证书，有效期90天，支持多域名。默认会自动续签")));
  column->addWidget(note(Icons::info, QStringLiteral("如开启后无法使用HTTPS访问，请检查安全组是否正确放行443端口")));
  column->addSpacing(12);
  for (const HttpsDialogOption &option : httpsOptions(ssl, sslAuto)) {
    QPushButton *button = filledButton(option.label, buttonColor(option));
    button->setProperty("lastUsed", option.lastUsed);
    // Copied out so the click handler holds the value, not a reference into the temporary list
    // returned by httpsOptions.
    const HttpsSource source = option.source;
    connect(button, &QPushButton::clicked, this, [this, source] { choose(source); });
    column->addWidget(button);
    m_buttons.append(button);
  }
  contentLayout()->addWidget(content);
}

void HttpsChoiceDialog::choose(HttpsSource source)
{
  // Clicks are ignored while the Cloudflare picker is still running.
  if (isActionRunning())
    return;
  if (source == HttpsSource::Cloudflare) {
    chooseCloudflare();
    return;
  }
  // No account id is passed, so Auto, ZeroSsl and LetsEncrypt give -1, -2 and -3, and Close gives
  // 0.
  done(Json(sslAutoValue(source)));
}

QCoro::Task<void> HttpsChoiceDialog::chooseCloudflare()
{
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // The last ssl_auto goes to the picker, with this dialog behind a QPointer, which turns null if
  // the dialog is destroyed during the wait.
  const std::optional<qint64> account = co_await chooseCloudflareAccount(QPointer<QWidget>(this), m_sslAuto);
  // The dialog stays open for another choice unless an account came back.
  if (account && *account > 0)
    action->close(Json(*account));
}

QCoro::Task<std::optional<qint64>> showHttpsChoiceDialog(bool ssl, qint64 sslAuto)
{
  const std::optional<Json> result = co_await showDialog(new HttpsChoiceDialog(ssl, sslAuto));
  // A dialog closed without a choice gives nothing, while Close gives the integer 0, so callers
  // can tell closing HTTPS from cancelling.
  if (!result || !result->is_number_integer())
    co_return std::nullopt;
  co_return result->get<qint64>();
}

} // namespace tarvik
