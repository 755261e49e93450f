/*
 * Maps an account name, and for one name also its type, to an editor form, model list and key page
 * through a fixed table where the first match wins, and checks provider addresses typed by the
 * operator. checkProviderAddress accepts https with a host, and http only when isLocalNetworkHost
 * approves the host; isUnencryptedProviderAddress reuses that check to flag accepted http
 * addresses.
 */
#include "ai_writing/provider_table.h"

#include <QHostAddress>
#include <QUrl>

namespace tarvik {

namespace {

struct Entry {
  const char16_t *name;
  // Order matters: for a name listed twice, the typed entry must come before the untyped one or it
  // could never match.
  const char16_t *type; // nullptr: any type
  ProviderForm form;
  QList<ProviderModel> models;
  const char16_t *keyPage;
};

// The providers, first match wins. Key pages are each provider's own console, without referral
// codes.
const QList<Entry> &providerEntries()
{
  // A function-local static, built once on first use.
  static const QList<Entry> entries = {
      {u"讯飞星火", nullptr, ProviderForm::Spark, {}, u"https://console.xfyun.cn/services/bm35"},
      {u"通义千问",
       nullptr,
       ProviderForm::Model,
       {{"qwen-max", "通义千问-Max"},
        {"qwen-plus", "通义千问-Plus"},
        {"qwen-turbo", "通义千问-Turbo"},
        {"qwen-long", "通义千问-Long"}},
       u"https://bailian.console.aliyun.com/"},
      {u"智谱清言",
       u"image",
       ProviderForm::Model,
       {{"cogview-3-plus", "智谱-cogview-3-plus"},
        {"cogview-3", "智谱-cogview-3"},
        {"cogview-3-flash", "智谱-cogview-3-flash 免费"}},
       u"https://open.bigmodel.cn/usercenter/apikeys"},
      {u"智谱清言",
       nullptr,
       ProviderForm::Model,
       {{"glm-4-plus", "智谱-glm-4-plus"},
        {"glm-4-0520", "智谱-glm-4-0520"},
        {"glm-4", "智谱-glm-4"},
        {"glm-4-air", "智谱-glm-4-air"},
        {"glm-4-airx", "智谱-glm-4-airx"},
        {"glm-4-long", "智谱-glm-4-long"},
        {"glm-4-flashx", "智谱-glm-4-flashx"},
        {"glm-4-flash", "智谱-glm-4-flash 免费"}},
       u"https://open.bigmodel.cn/usercenter/apikeys"},
      {u"DeepSeek",
       nullptr,
       ProviderForm::Model,
       {{"deepseek-chat", "deepseek-chat"}, {"deepseek-reasoner", "deepseek-reasoner"}},
       u"https://platform.deepseek.com/api_keys"},
      {u"Kimi",
       nullptr,
       ProviderForm::Model,
       {{"moonshot-v1-auto", "moonshot-v1-auto 自动选择模型"},
        {"moonshot-v1-8k", "moonshot-v1-8k"},
        {"moonshot-v1-32k", "moonshot-v1-32k"},
        {"moonshot-v1-128k", "moonshot-v1-128k"}},
       u"https://platform.moonshot.cn/console/api-keys"},
      {u"豆包",
       nullptr,
       ProviderForm::Model,
       {{"doubao-seed-1-6", "doubao-seed-1-6"}},
       u"https://console.volcengine.com/ark"},
      {u"OpenApi", nullptr, ProviderForm::OpenAiProtocol, {}, u"https://platform.openai.com/api-keys"},
      {u"百度翻译", nullptr, ProviderForm::TranslationKey, {}, u"https://fanyi-api.baidu.com/manage/developer"},
  };
  return entries;
}

} // namespace

Provider providerFor(const QString &name, const QString &type)
{
  // For the name listed twice, type "image" picks the image models, and any other type falls
  // through to the text models.
  for (const Entry &entry : providerEntries())
    if (name == QStringView(entry.name) && (!entry.type || type == QStringView(entry.type)))
      return {entry.form, entry.models, QString::fromUtf16(entry.keyPage)};
  // An unknown name gets the default Provider: the model form, no models and an empty key page.
  return {};
}

Json providerModelItems(const Provider &provider)
{
  Json items = Json::array();
  for (const ProviderModel &model : provider.models)
    items.push_back({{"id", toStd(model.id)}, {"title", toStd(model.text)}});
  return items;
}

QString providerLinkText(const QString &name)
{
  // Only the exact name "OpenApi" gets the protocol wording; every other name gets the generic
  // apply link.
  return name == u"OpenApi" ? QStringLiteral("支持OpenAi协议接口，点击申请？") : QStringLiteral("没有API？去申请");
}

bool isLocalNetworkHost(const QString &host)
{
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
    return true;
  QHostAddress address(host);
  if (address.isNull())
    return false; // a name may resolve anywhere
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped)
    address = QHostAddress(v4);
  if (address.isLoopback())
    return true;
  static const char *const privateNets[] = {"10.0.0.0/8",     "172.16.0.0/12", "192.168.0.0/16",
                                            "169.254.0.0/16", "fc00::/7",      "fe80::/10"};
  for (const char *net : privateNets)
    if (address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(net))))
      return true;
  return false;
}

std::optional<QString> checkProviderAddress(const QString &text)
{
  const QString address = text.trimmed();
  // StrictMode makes malformed text give an invalid URL, which then gets the first refusal.
  const QUrl url(address, QUrl::StrictMode);
  const bool plain = url.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
  // The scheme is compared without regard to case, and a space anywhere in the text is refused.
  if (!url.isValid() || (!plain && url.scheme().compare(u"https", Qt::CaseInsensitive) != 0) || url.host().isEmpty() ||
      address.contains(u' '))
    return QStringLiteral("请输入以https://开头的完整地址");
  if (plain && !isLocalNetworkHost(url.host()))
    return QStringLiteral("请使用https://开头的地址：http://不加密，密钥会以明文传出（仅本机或局域网地址可用http://）");
  return std::nullopt;
}

bool isUnencryptedProviderAddress(const QString &text)
{
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  // No refusal means the address is accepted; it counts as unencrypted only when its scheme is
  // http.
  return !checkProviderAddress(text) && url.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
}

} // namespace tarvik
