/*
 * Shows and edits the HTTPS mode of new websites as a row of four exclusive option boxes over one
 * `ssl_auto` value. Each change goes through setChoice, which rebuilds every box from m_choice, so
 * the boxes show the stored mode rather than the tapped box's own state. Certificate boxes map
 * straight to a value through certificateChoice. The Cloudflare box instead awaits the account
 * picker and applies its answer, or rebuilds when the picker is cancelled. checkHttpsChoice is the
 * separate step before confirming that asks whether a chosen Cloudflare account still exists.
 */
#include "site_packs/https_choice.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_launcher.h"
#include "servers/cloudflare_picker.h"
#include "site_packs/site_pack_requests.h"

#include <QHBoxLayout>

namespace tarvik {

namespace {

struct OptionText {
  HttpsSource option;
  const char *label;
  const char *tooltip;
};
// The order here is the row's order and also the index into m_boxes that box() relies on.
const OptionText options[] = {
    {HttpsSource::Cloudflare, "Cloudflare", "使用Cloudflare加速"},
    {HttpsSource::ZeroSsl, "ZeroSSL", "申请ZeroSSL证书"},
    {HttpsSource::LetsEncrypt, "Let's Encrypt", "申请Let's Encrypt证书"},
    {HttpsSource::Auto, "自动", "先申请ZeroSSL证书，若失败则申请Let's Encrypt证书"},
};

} // namespace

bool isHttpsOptionTicked(qint64 choice, HttpsSource option)
{
  return httpsSourceOf(choice) == option;
}

// Worked cases: ZeroSsl unticked gives 0, Cloudflare ticked also gives 0, and ZeroSsl ticked gives
// sslAutoValue(ZeroSsl).
qint64 certificateChoice(HttpsSource option, bool ticked)
{
  // A certificate box never names a Cloudflare account: that option goes through the picker.
  return ticked && option != HttpsSource::Cloudflare ? sslAutoValue(option) : 0;
}

HttpsChoiceRow::HttpsChoiceRow(qint64 choice, QWidget *parent) : QWidget(parent), m_choice(choice)
{
  setObjectName(QStringLiteral("httpsChoiceRow"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(plainText(QStringLiteral("开启HTTPS："), Colors::black87, 14));
  m_boxRow = new QHBoxLayout;
  m_boxRow->setSpacing(14);
  row->addLayout(m_boxRow);
  row->addStretch(1);
  rebuild();
}

void HttpsChoiceRow::setChoice(qint64 choice)
{
  if (choice == m_choice)
    return;
  m_choice = choice;
  rebuild();
}

LabeledCheckbox *HttpsChoiceRow::box(HttpsSource option) const
{
  for (qsizetype i = 0; i < qsizetype(std::size(options)); ++i)
    if (options[i].option == option)
      return m_boxes.value(i);
  return nullptr;
}

// The boxes are made anew on every change: each shows exactly the mode, whatever was tapped.
void HttpsChoiceRow::rebuild()
{
  for (LabeledCheckbox *box : std::as_const(m_boxes)) {
    m_boxRow->removeWidget(box);
    box->hide();
    // deleteLater rather than delete, because rebuild runs from inside a box's own change handler
    // and the box must outlive that call.
    box->deleteLater();
  }
  m_boxes.clear();
  for (const OptionText &text : options) {
    const bool ticked = isHttpsOptionTicked(m_choice, text.option);
    TextLabel *label = plainText(QString::fromUtf8(text.label), ticked ? Colors::accent : Qt::black, 14);
    auto *box = new LabeledCheckbox(ticked, 18, label);
    box->setToolTip(QString::fromUtf8(text.tooltip));
    box->setObjectName(QString::fromUtf8(text.label));
    const HttpsSource option = text.option;
    if (option == HttpsSource::Cloudflare)
      box->setOnChanged([this](bool) { chooseCloudflare(); });
    else
      box->setOnChanged([this, option](bool value) { onCertificateBox(option, value); });
    m_boxes.append(box);
    m_boxRow->addWidget(box);
  }
}

void HttpsChoiceRow::onCertificateBox(HttpsSource option, bool ticked)
{
  setChoice(certificateChoice(option, ticked));
}

QCoro::Task<void> HttpsChoiceRow::chooseCloudflare()
{
  // m_picking stops a second tap from opening another picker while one is still awaited.
  if (m_picking)
    co_return;
  m_picking = true;
  QPointer<HttpsChoiceRow> self(this);
  const std::optional<qint64> chosen = co_await chooseCloudflareAccount(QPointer<QWidget>(this), m_choice);
  // The row can be destroyed while the picker is open, so members are touched only after this
  // check.
  if (!self)
    co_return;
  m_picking = false;
  if (chosen)
    setChoice(*chosen);
  else
    rebuild(); // the Cloudflare box shows the mode again
}

QCoro::Task<bool> checkHttpsChoice(qint64 choice)
{
  if (choice <= 0)
    co_return true;
  Json answer;
  {
    // Scoped so the busy indicator ends before any toast is shown.
    BusyScope spinner;
    answer = co_await getCdnAccount(choice);
  }
  if (!isSuccess(answer)) {
    showNoticeToast(QStringLiteral("所选的cloudflare账号不存在或已被删除，请重新选择。"));
    co_return false;
  }
  co_return true;
}

} // namespace tarvik
