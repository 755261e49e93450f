/*
 * Decides how a provider account record is shown on the accounts page. accountCardKind sorts a
 * record by its "type" and "name" into a card kind, and the section, the filled check, the title
 * and the card lines all branch on that kind. Credentials are read from the record's "api" object,
 * and keys and secrets pass through maskSecret before they are shown.
 */
#include "ai_writing/account_display.h"

#include <QStringList>

namespace tarvik {

namespace {

constexpr int kShownTail = 4;
constexpr int kShortestWithTail = 12; // below this, the last 4 would give too much of the key away
const QString kMask = QStringLiteral("******");

QString apiText(const Json &account, const char *key)
{
  return jsonText(jsonAt(jsonAt(account, "api"), key));
}

} // namespace

AccountSection accountSection(const Json &account)
{
  switch (accountCardKind(account)) {
  case AccountCardKind::None:
    return AccountSection::None;
  case AccountCardKind::Translation:
    return AccountSection::Translation;
  default:
    // Key and Spark cards land here: a "type" of "image" goes to the Image section and anything
    // else to Text. Spark cards only come from "text", so they always end in Text.
    return jsonText(jsonAt(account, "type")) == u"image" ? AccountSection::Image : AccountSection::Text;
  }
}

AccountCardKind accountCardKind(const Json &account)
{
  const QString type = jsonText(jsonAt(account, "type"));
  const QString name = jsonText(jsonAt(account, "name"));
  if (type == u"trans")
    return AccountCardKind::Translation;
  if (type == u"text") {
    if (name == u"讯飞星火")
      return AccountCardKind::Spark;
    static const QStringList keyed = {QStringLiteral("通义千问"), QStringLiteral("智谱清言"),
                                      QStringLiteral("DeepSeek"), QStringLiteral("Kimi"), QStringLiteral("OpenApi")};
    // Under "text", a name outside this list gets no card at all.
    return keyed.contains(name) ? AccountCardKind::Key : AccountCardKind::None;
  }
  // Only these two providers have image cards; every other image name falls through to None.
  if (type == u"image" && (name == u"智谱清言" || name == u"OpenApi"))
    return AccountCardKind::Key;
  return AccountCardKind::None;
}

bool isAccountFilled(const Json &account)
{
  // Key cards count as filled by API_KEY. Every other kind, None included, checks APPID.
  const char *key = accountCardKind(account) == AccountCardKind::Key ? "API_KEY" : "APPID";
  return !apiText(account, key).isEmpty();
}

QString accountDisplayName(const Json &account)
{
  const QString name = jsonText(jsonAt(account, "name"));
  const QString alias = jsonText(jsonAt(account, "alias"));
  return alias.isEmpty() ? name : name + QStringLiteral(" - ") + alias;
}

QString accountCardTitle(const Json &account)
{
  // Translation titles leave out the alias.
  return accountCardKind(account) == AccountCardKind::Translation ? jsonText(jsonAt(account, "name"))
                                                                  : accountDisplayName(account);
}

QStringList accountCardLines(const Json &account)
{
  switch (accountCardKind(account)) {
  case AccountCardKind::Spark:
    return {QStringLiteral("APPID: ") + apiText(account, "APPID"),
            QStringLiteral("APIUrl: ") + apiText(account, "APIUrl")};
  case AccountCardKind::Translation:
    return {QStringLiteral("APPID: ") + apiText(account, "APPID"),
            QStringLiteral("密钥: ") + maskSecret(apiText(account, "APISecret"))};
  // Key cards, and any other kind reaching the default, show the masked API_KEY and the MODEL.
  default:
    return {QStringLiteral("API_KEY: ") + maskSecret(apiText(account, "API_KEY")),
            QStringLiteral("MODEL: ") + apiText(account, "MODEL")};
  }
}

QString maskSecret(const QString &secret)
{
  if (secret.isEmpty())
    return {};
  // For example, a 20-character key shows as six asterisks plus its last 4 characters. An
  // 11-character key shows as the six asterisks alone.
  if (secret.size() < kShortestWithTail)
    return kMask;
  return kMask + secret.right(kShownTail);
}

} // namespace tarvik
