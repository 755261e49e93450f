/*
 * Helpers for product prices and imports: number formatting for values that are sent and shown, a
 * CSV file name check, and per-website price rules. PriceRules keeps one PriceRule per website id,
 * created the first time that id is touched. chosen turns the ticked rules into entries of the
 * form id-diff-rate through buildPriceEntry. It stops at the first invalid rule with an error that
 * names the site.
 */
#include "products/product_logic.h"

#include <QFileInfo>
#include <cmath>

namespace tarvik {

namespace {
constexpr double kMaxAmount = 1e9;
constexpr double kMaxFactor = 1e6;
constexpr int kSentDecimals = 6; // what normalisedNumber writes after the point

// Whether `value` goes out as itself: more decimals than are sent would be rounded away (and a
// tiny factor above 0 would go out as 0).
bool survivesSending(double value)
{
  // Example: 0.1234567 is written as 0.123457, which reads back differently, so it is refused; 0.5
  // reads back unchanged.
  return normalisedNumber(value).toDouble() == value;
}

std::optional<double> numberOf(const QString &text)
{
  bool fine = false;
  // Surrounding spaces are allowed; infinite and not-a-number values are refused.
  const double value = text.trimmed().toDouble(&fine);
  if (!fine || !std::isfinite(value))
    return std::nullopt;
  return value;
}
} // namespace

QString normalisedNumber(double value)
{
  // The value is written with six fixed decimals, then trailing zeros and a bare point are
  // dropped: 1.5 gives 1.500000 and then 1.5, and 2.0 gives 2.
  QString text = QString::number(value, 'f', kSentDecimals);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0'))
      text.chop(1);
    if (text.endsWith(u'.'))
      text.chop(1);
  }
  // A tiny negative value rounds to -0.000000 and ends up as -0, which is written as 0.
  return text == u"-0" ? QStringLiteral("0") : text;
}

QString formatPrice(const Json &value)
{
  // Non-numbers are shown as their text.
  if (!value.is_number())
    return jsonText(value);
  const double number = value.get<double>();
  if (!std::isfinite(number))
    return {};
  // Two decimals, with trailing zeros cut: 12 gives 12, 12.5 gives 12.5, and 12.25 stays as it is.
  QString text = QString::number(number, 'f', 2);
  if (text.endsWith(QStringLiteral(".00")))
    text.chop(3);
  else if (text.contains(u'.') && text.endsWith(u'0'))
    text.chop(1);
  return text;
}

QString priceRangeText(const Json &product)
{
  const QString currency = jsonText(jsonAt(product, "currency"));
  const QString low = formatPrice(jsonAt(product, "min_price"));
  const QString high = formatPrice(jsonAt(product, "max_price"));
  // The currency, a space, then a single price when both ends format alike, else low~high; for
  // example, 10 and 12.5 give 10~12.5.
  return currency + u' ' + (low == high ? low : low + u'~' + high);
}

bool isCsvFileName(const QString &path)
{
  return QFileInfo(path).fileName().endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

PriceEntry buildPriceEntry(const PriceRule &rule)
{
  // An empty field means no change: add 0, or multiply by 1.
  double diff = 0;
  double rate = 1;
  if (!rule.diff.trimmed().isEmpty()) {
    const auto number = numberOf(rule.diff);
    if (!number || std::abs(*number) > kMaxAmount)
      return {{}, QStringLiteral("原价加请填写数字，如1或-1")};
    if (!survivesSending(*number))
      return {{}, QStringLiteral("原价加最多填写%1位小数").arg(kSentDecimals)};
    diff = *number;
  }
  if (!rule.rate.trimmed().isEmpty()) {
    const auto number = numberOf(rule.rate);
    if (!number || *number <= 0 || *number > kMaxFactor)
      return {{}, QStringLiteral("原价乘请填写大于0的数字，如1.2或0.8")};
    if (!survivesSending(*number))
      return {{}, QStringLiteral("原价乘最多填写%1位小数").arg(kSentDecimals)};
    rate = *number;
  }
  // Example: site 3 with diff 1 and an empty rate gives 3-1-1.
  return {QString::number(rule.webId) + u'-' + normalisedNumber(diff) + u'-' + normalisedNumber(rate), {}};
}

PriceRule &PriceRules::rule(qint64 webId)
{
  for (PriceRule &rule : m_rules)
    if (rule.webId == webId)
      return rule;
  // An unknown site gets an unchecked rule with empty texts, added at the end.
  m_rules.append(PriceRule{.webId = webId, .check = false, .diff = {}, .rate = {}});
  return m_rules.last();
}

const PriceRule *PriceRules::find(qint64 webId) const
{
  for (const PriceRule &rule : m_rules)
    if (rule.webId == webId)
      return &rule;
  return nullptr;
}

void PriceRules::setChecked(qint64 webId, bool check)
{
  rule(webId).check = check;
}

void PriceRules::setDiff(qint64 webId, const QString &text)
{
  PriceRule &r = rule(webId);
  r.diff = text;
  // Typing in either field ticks the rule, and clearing both fields unticks it.
  r.check = !r.diff.isEmpty() || !r.rate.isEmpty();
}

void PriceRules::setRate(qint64 webId, const QString &text)
{
  PriceRule &r = rule(webId);
  r.rate = text;
  r.check = !r.diff.isEmpty() || !r.rate.isEmpty();
}

PriceRules::Chosen PriceRules::chosen(const std::function<QString(qint64)> &title) const
{
  Chosen out;
  for (const PriceRule &rule : m_rules) {
    // Unticked rules are skipped, and a site id that is already taken is not added twice.
    if (!rule.check || out.webIds.contains(rule.webId))
      continue;
    const PriceEntry entry = buildPriceEntry(rule);
    if (!entry.error.isEmpty()) {
      // The first invalid rule drops everything chosen so far and returns only the error, prefixed
      // by the site's title.
      return Chosen{{}, {}, title(rule.webId) + QStringLiteral("：") + entry.error};
    }
    out.webIds.append(rule.webId);
    out.entries.append(entry.entry);
  }
  return out;
}

} // namespace tarvik
