#pragma once

#include "core/base/json.h"
#include "servers/cloudflare_picker.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;

namespace tarvik {

class LabeledCheckbox;

// The HTTPS mode of new websites, one integer sent as `ssl_auto`: 0 no HTTPS; above 0 the id of
// the Cloudflare account the website is put behind; -1 a ZeroSSL certificate with Let's Encrypt
// as the fallback; -2 ZeroSSL; -3 Let's Encrypt. Other negative values tick no option and are
// passed on unchanged.
enum class HttpsOption { Cloudflare, ZeroSsl, LetsEncrypt, Auto };

bool isHttpsOptionTicked(qint64 choice, HttpsOption option);
// The mode after a certificate option's box changed to `ticked` (the options are exclusive, and
// clearing the ticked one leaves no HTTPS).
qint64 certificateChoice(HttpsOption option, bool ticked);

// The row "开启HTTPS：" with its four options on the dialog's choice. The Cloudflare option opens
// the account picker whatever its box shows; the others set the mode at once.
class HttpsChoiceRow : public QWidget {
  Q_OBJECT
public:
  explicit HttpsChoiceRow(qint64 choice, QWidget *parent = nullptr);

  qint64 choice() const { return m_choice; }
  void setChoice(qint64 choice);
  // Tests: the option's box and whether it is shown ticked.
  LabeledCheckbox *box(HttpsOption option) const;
  QCoro::Task<void> chooseCloudflare();

signals:
  void choiceChanged(qint64 choice);

private:
  void rebuild();
  void onCertificateBox(HttpsOption option, bool ticked);

  qint64 m_choice;
  QHBoxLayout *m_boxRow = nullptr;
  QList<LabeledCheckbox *> m_boxes; // in HttpsOption order
  bool m_picking = false;
};

// The first step of a confirm button that holds the mode: a Cloudflare account must still exist.
// False (with the notice shown) when it does not.
QCoro::Task<bool> checkHttpsChoice(qint64 choice);

} // namespace tarvik
