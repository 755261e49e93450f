#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace tarvik {

// What the account editor shows for a provider: chosen by the account's `name` (and, for one
// provider, its `type`) alone.
enum class ProviderForm {
  Spark,          // APPID, APISecret, APIKey, APIUrl and an alias
  Model,          // API_KEY, a model from the provider's list and an alias
  OpenAiProtocol, // API_KEY, a typed model, the POST_URL, MAX_TOKENS for text, an alias
  TranslationKey, // APPID and its secret, no alias
};

struct ProviderModel {
  QString id;   // what is stored under MODEL
  QString text; // what the drop-down shows
};

struct Provider {
  ProviderForm form = ProviderForm::Model;
  QList<ProviderModel> models; // in the order offered
  QString keyPageUrl;          // the provider's own console; empty when the name is not known
};

// The provider of an account name (compared whole, case included); an unknown name gets the
// model form with no models and no key page.
Provider providerFor(const QString &name, const QString &type);
// The models as drop-down items ({"id", "title"}).
Json providerModelItems(const Provider &provider);

// The link beside the editor's title.
QString providerLinkText(const QString &name);
inline const QString unknownProviderNotice = QStringLiteral("请根据不同的平台自行申请，也可以对接自部署模型！");

// A provider address typed by the operator (an OpenAI-protocol POST_URL, the Spark APIUrl) carries
// the key to that host: https:// with a host is accepted, http:// only for a model on this machine
// or a private network (loopback, 10/8, 172.16/12, 192.168/16, link-local, IPv6 unique-local, or
// "localhost"). The refusal, or nothing.
std::optional<QString> checkProviderAddress(const QString &text);
// An accepted address whose key goes out unencrypted (http://), which the editor warns about.
bool isUnencryptedProviderAddress(const QString &text);
// Whether `host` is loopback, "localhost" or a literal private-network address (names never are).
bool isLocalNetworkHost(const QString &host);

} // namespace tarvik
