#pragma once

#include "core/base/json.h"
#include "core/base/ssl_auto.h"
#include "servers/cloudflare_picker.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;

namespace tarvik {

class LabeledCheckbox;

// The HTTPS mode of new websites is one `ssl_auto` value (core/base/ssl_auto.h): 0 no HTTPS, above
// 0 the Cloudflare account the website is put behind. Other negative values tick no option and
// are passed on unchanged.
bool isHttpsOptionTicked(qint64 choice, HttpsSource option);
// The mode after a certificate option's box changed to `ticked` (the options are exclusive, and
// clearing the ticked one leaves no HTTPS).
qint64 certificateChoice(HttpsSource option, bool ticked);

// The row "开启HTTPS：" with its four options on the dialog's choice. The Cloudflare option opens
// the account picker whatever its box shows; the others set the mode at once.
class HttpsChoiceRow : public QWidget {
  Q_OBJECT
public:
  explicit HttpsChoiceRow(qint64 choice, QWidget *parent = nullptr);

  qint64 choice() const { return m_choice; }
  void setChoice(qint64 choice);
  // Tests: the option's box and whether it is shown ticked.
  LabeledCheckbox *box(HttpsSource option) const;
  QCoro::Task<void> chooseCloudflare();

private:
  void rebuild();
  void onCertificateBox(HttpsSource option, bool ticked);

  qint64 m_choice;
  QHBoxLayout *m_boxRow = nullptr;
  QList<LabeledCheckbox *> m_boxes; // in the order of the row's options
  bool m_picking = false;
};

// The first step of a confirm button that holds the mode: a Cloudflare account must still exist.
// False (with the notice shown) when it does not.
QCoro::Task<bool> checkHttpsChoice(qint64 choice);

} // namespace tarvik
