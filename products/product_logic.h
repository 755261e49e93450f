#pragma once

#include "core/base/category_label.h"
#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the product pages decide without a screen: price texts, chip labels, the CSV file check
// and the price rules of the publish dialog.
namespace tarvik {

// A price as shown: whole numbers without decimals, others with at most two; texts as they are.
QString formatPrice(const Json &value);
// "¥ 59" or "¥ 59~79".
QString priceRangeText(const Json &product);

// Whether a dropped file may be sent as a product CSV file: its name ends in ".csv", in any case.
bool isCsvFileName(const QString &path);

// A number typed into a price rule written as the backend takes it: no exponent, no trailing
// zeros, no "+", "-0" as "0".
QString normalisedNumber(double value);

// The price rule typed on one website's card of the publish dialog.
struct PriceRule {
  qint64 webId = 0;
  bool check = false;
  QString diff; // 原价加, as typed
  QString rate; // 原价乘, as typed
};

// One website's entry "id-diff-rate", with the typed texts checked and normalised: an empty
// amount counts as 0 and an empty factor as 1; the amount must be a number and the factor a
// number above 0, each one that goes out unrounded (at most six decimals). The message names what
// is wrong otherwise.
struct PriceEntry {
  QString entry;
  QString error;
};
PriceEntry buildPriceEntry(const PriceRule &rule);

// The rules of the publish dialog in the order their cards were first built.
class PriceRules {
public:
  // The rule of a website, made unticked and empty on first use.
  PriceRule &rule(qint64 webId);
  const PriceRule *find(qint64 webId) const;
  void setChecked(qint64 webId, bool check);
  // A typed text: the website is ticked while either field holds something.
  void setDiff(qint64 webId, const QString &text);
  void setRate(qint64 webId, const QString &text);

  // The ticked websites and their entries, in rule order; `error` (with the website's name from
  // `title`) for the first rule that cannot be sent, and nothing is then sent.
  struct Chosen {
    QList<qint64> webIds;
    QStringList entries;
    QString error;
  };
  Chosen chosen(const std::function<QString(qint64 webId)> &title) const;

private:
  QList<PriceRule> m_rules;
};

} // namespace tarvik
