// Accounts of the AI providers (text, image, translation and site-building models) and the
// language lists of writing and translation. The settings map of an account (`api`, which holds
// its keys) is kept sealed as one JSON text; nothing here reaches a provider.

#include "standin_backend/standin.h"

#include <QHostAddress>
#include <QSet>
#include <QUrl>

namespace standin {

namespace {

constexpr int kMaxApiEntries = 32;
constexpr int kMaxApiKeyLength = 64;
constexpr int kMaxApiValueLength = 4096;
constexpr int kMaxNameLength = 32;
constexpr int kMaxAliasLength = 64;

const QStringList accountTypes = {QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("trans"),
                                  QStringLiteral("web")};

// The settings keys that hold credentials: emptied when the last account of a provider is deleted.
const char *const credentialKeys[] = {"API_KEY", "APIKey", "APISecret", "APPID"};

// One account of every provider the backend knows, unset (status 0) until the operator enters
// its keys; further accounts of a provider are copies of one of these.
struct Slot {
  const char *name;
  const char *type;
  const char *api;
};
const Slot builtInSlots[] = {
    {"讯飞星火", "text",
     R"({"APPID":"","APISecret":"","APIKey":"","APIUrl":"https://spark-api-open.xf-yun.com/v1/chat/completions"})"},
    {"通义千问", "text", R"({"API_KEY":"","MODEL":"qwen-plus"})"},
    {"智谱清言", "text", R"({"API_KEY":"","MODEL":"glm-4-flash"})"},
    {"DeepSeek", "text", R"({"API_KEY":"","MODEL":"deepseek-chat"})"},
    {"Kimi", "text", R"({"API_KEY":"","MODEL":"moonshot-v1-auto"})"},
    {"OpenApi", "text",
     R"({"API_KEY":"","MODEL":"","BASE_URL":"https://api.openai.com/v1/chat/completions","MAX_TOKENS":""})"},
    {"智谱清言", "image", R"({"API_KEY":"","MODEL":"cogview-3-flash"})"},
    {"OpenApi", "image", R"({"API_KEY":"","MODEL":"","BASE_URL":"https://api.openai.com/v1/images/generations"})"},
    {"百度翻译", "trans", R"({"APPID":"","APISecret":""})"},
    {"DeepSeek", "web", R"({"API_KEY":"","MODEL":"deepseek-chat","BASE_URL":"https://api.deepseek.com"})"},
    {"通义千问", "web",
     R"({"API_KEY":"","MODEL":"qwen-plus","BASE_URL":"https://dashscope.aliyuncs.com/compatible-mode/v1"})"},
};

QString q(const char *text)
{
  return QString::fromUtf8(text);
}

QString textIn(const Json &map, const char *key)
{
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// ---- the sealed settings map -----------------------------------------------------------------

QString sealApi(const Call &call, const Json &api)
{
  return call.backend.seal(QString::fromStdString(api.dump()));
}

// The stored settings map. A plain JSON text written before the maps were sealed is still read
// (the migration below seals those); anything else reads as an empty map.
Json openApi(const Call &call, const QString &stored)
{
  const QString text = call.backend.unseal(stored).value_or(stored);
  const std::optional<Json> api = parseJsonBounded(text.toStdString(), 4);
  return api && api->is_object() ? *api : Json::object();
}

Json accountFromRow(const Call &call, const QSqlQuery &query)
{
  Json account = rowToJson(query);
  account["api"] = openApi(call, QString::fromStdString(account["api"].get<std::string>()));
  return account;
}

// Whether the account holds what its provider needs before it can be used.
bool isUsable(const QString &name, const Json &api)
{
  const auto filled = [&api](const char *key) { return !textIn(api, key).trimmed().isEmpty(); };
  if (name == u"讯飞星火")
    return filled("APPID") && filled("APISecret") && filled("APIKey") && filled("APIUrl");
  if (name == u"百度翻译")
    return filled("APPID") && filled("APISecret");
  if (name == u"OpenApi")
    return filled("API_KEY") && filled("MODEL");
  return filled("API_KEY");
}

// Whether an unencrypted address stays on this machine or a private network: a literal address
// there, or "localhost" (a name may resolve anywhere).
bool isLocalNetworkHost(const QString &host)
{
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
    return true;
  QHostAddress address(host);
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped)
    address = QHostAddress(v4);
  if (address.isNull())
    return false;
  if (address.isLoopback())
    return true;
  for (const char *net : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16", "fc00::/7", "fe80::/10"})
    if (address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(net))))
      return true;
  return false;
}

// Provider addresses carry the keys: an encrypted connection to a named host, or plain http to a
// self-deployed model on this machine or the local network.
void checkAddress(const Json &api, const char *key)
{
  if (!api.contains(key))
    return;
  const QString text = textIn(api, key).trimmed();
  if (text.isEmpty())
    return;
  const QUrl url(text, QUrl::StrictMode);
  const bool secure = url.scheme() == u"https";
  const bool local = url.scheme() == u"http" && isLocalNetworkHost(url.host());
  if (!url.isValid() || url.host().isEmpty() || (!secure && !local))
    reject(BadRequestCode,
           QStringLiteral("%1 必须是以https://开头的完整地址（本机或局域网地址可用http://）").arg(q(key)));
}

Json readApiMap(const Call &call)
{
  const Json api = call.needJson("api");
  if (!api.is_object() || api.size() > kMaxApiEntries)
    reject(BadRequestCode, QStringLiteral("参数格式错误: api"));
  for (auto it = api.begin(); it != api.end(); ++it) {
    if (it.key().empty() || it.key().size() > kMaxApiKeyLength || !it->is_string() ||
        it->get<std::string>().size() > kMaxApiValueLength)
      reject(BadRequestCode, QStringLiteral("参数格式错误: api"));
  }
  checkAddress(api, "BASE_URL");
  checkAddress(api, "APIUrl");
  return api;
}

// ---- api.account.* ---------------------------------------------------------------------------

Json accountSearch(Call &call)
{
  const QString type = call.needText("type").trimmed();
  if (!type.isEmpty() && !accountTypes.contains(type))
    reject(BadRequestCode, QStringLiteral("未知的接口类型: %1").arg(type.left(16)));
  QSqlQuery query =
      type.isEmpty()
          ? call.query(
                QStringLiteral("SELECT id, name, type, api, alias, status, sort FROM api_accounts ORDER BY sort, id"))
          : call.query(
                QStringLiteral("SELECT id, name, type, api, alias, status, sort FROM api_accounts WHERE type = ? "
                               "ORDER BY sort, id"),
                {type});
  Json list = Json::array();
  while (query.next())
    list.push_back(accountFromRow(call, query));
  return ok({{"account_list", list}});
}

Json accountSave(Call &call)
{
  const qint64 id = call.needInt("id");
  const QString name = call.needNonEmpty("name").trimmed();
  const QString type = call.needText("type").trimmed();
  const QString alias = call.text("alias").trimmed();
  call.optInt("sort"); // the client never sets the order; a value that is no number is still refused
  const Json api = readApiMap(call);
  if (name.size() > kMaxNameLength)
    reject(BadRequestCode, QStringLiteral("接口名称过长"));
  if (!accountTypes.contains(type))
    reject(BadRequestCode, QStringLiteral("未知的接口类型: %1").arg(type.left(16)));
  if (alias.size() > kMaxAliasLength)
    reject(BadRequestCode, QStringLiteral("别名不能超过%1个字").arg(kMaxAliasLength));
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: id"));

  qint64 savedId = id;
  call.transaction([&] {
    if (id > 0) {
      // Name and type stay those of the stored account: they choose its provider.
      QSqlQuery stored = call.query(QStringLiteral("SELECT name FROM api_accounts WHERE id = ?"), {id});
      if (!stored.next())
        reject(NotFoundCode, QStringLiteral("接口不存在或已删除"));
      const QString storedName = stored.value(0).toString();
      call.query(QStringLiteral("UPDATE api_accounts SET api = ?, alias = ?, status = ? WHERE id = ?"),
                 {sealApi(call, api), alias, isUsable(storedName, api) ? 1 : 0, id});
      return;
    }
    // A further account of a provider stands beside the provider's others.
    QSqlQuery order =
        call.query(QStringLiteral("SELECT COALESCE((SELECT MAX(sort) FROM api_accounts WHERE name = ? AND type = ?),"
                                  " (SELECT COALESCE(MAX(sort), 0) + 1 FROM api_accounts))"),
                   {name, type});
    const qint64 sort = order.next() ? order.value(0).toLongLong() : 0;
    QSqlQuery insert = call.query(
        QStringLiteral("INSERT INTO api_accounts (name, type, api, alias, status, sort) VALUES (?, ?, ?, ?, ?, ?)"),
        {name, type, sealApi(call, api), alias, isUsable(name, api) ? 1 : 0, sort});
    savedId = insert.lastInsertId().toLongLong();
  });
  QSqlQuery saved = call.query(
      QStringLiteral("SELECT id, name, type, api, alias, status, sort FROM api_accounts WHERE id = ?"), {savedId});
  if (!saved.next())
    reject(InternalErrorCode, QStringLiteral("保存失败，请重试"));
  return ok({{"account", accountFromRow(call, saved)}});
}

// The last account of a provider is emptied rather than removed, so that the provider can be set
// up again; any other account is removed.
Json accountDelete(Call &call)
{
  const qint64 id = call.needInt("id");
  call.transaction([&] {
    QSqlQuery stored = call.query(
        QStringLiteral("SELECT id, name, type, api, alias, status, sort FROM api_accounts WHERE id = ?"), {id});
    if (!stored.next())
      reject(NotFoundCode, QStringLiteral("接口不存在或已删除"));
    const Json account = accountFromRow(call, stored);
    QSqlQuery siblings =
        call.query(QStringLiteral("SELECT COUNT(*) FROM api_accounts WHERE name = ? AND type = ? AND id <> ?"),
                   {textIn(account, "name"), textIn(account, "type"), id});
    if (siblings.next() && siblings.value(0).toLongLong() > 0) {
      call.query(QStringLiteral("DELETE FROM api_accounts WHERE id = ?"), {id});
      return;
    }
    Json api = account["api"];
    for (const char *key : credentialKeys)
      if (api.contains(key))
        api[key] = "";
    call.query(QStringLiteral("UPDATE api_accounts SET api = ?, alias = '', status = 0 WHERE id = ?"),
               {sealApi(call, api), id});
  });
  return ok();
}

// ---- languages -------------------------------------------------------------------------------

Json lanSearch(Call &call)
{
  call.needText("g_name"); // every writing model takes the same languages here
  static const char *const names[] = {"英语",     "简体中文", "繁体中文", "日语",     "韩语",
                                      "法语",     "德语",     "西班牙语", "葡萄牙语", "俄语",
                                      "阿拉伯语", "意大利语", "越南语",   "泰语",     "印尼语"};
  Json list = Json::array();
  int id = 1;
  for (const char *name : names)
    list.push_back({{"id", id++}, {"name", name}});
  return ok({{"lan_list", list}});
}

bool needBoolean(const Call &call, const char *key)
{
  const QString text = call.text(key).trimmed().toLower();
  if (text == u"true" || text == u"1")
    return true;
  if (text == u"false" || text == u"0")
    return false;
  reject(BadRequestCode, QStringLiteral("缺少参数或格式错误: %1").arg(q(key)));
}

// Source languages (with automatic detection) or target languages of a translation provider.
Json transLan(Call &call)
{
  const QString name = call.needText("name").trimmed();
  const bool isFrom = needBoolean(call, "is_from");
  if (name != u"百度翻译")
    reject(NotFoundCode, QStringLiteral("暂不支持该翻译接口：%1").arg(name.left(kMaxNameLength)));
  static const char *const languages[][2] = {
      {"zh", "中文"},      {"en", "英语"},     {"cht", "繁体中文"}, {"jp", "日语"},     {"kor", "韩语"},
      {"fra", "法语"},     {"de", "德语"},     {"spa", "西班牙语"}, {"pt", "葡萄牙语"}, {"ru", "俄语"},
      {"ara", "阿拉伯语"}, {"it", "意大利语"}, {"vie", "越南语"},   {"th", "泰语"},     {"yue", "粤语"},
  };
  Json list = Json::array();
  if (isFrom)
    list.push_back({{"id", "auto"}, {"name", "自动检测"}});
  for (const auto &language : languages)
    list.push_back({{"id", language[0]}, {"name", language[1]}});
  return ok({{"lan_list", list}});
}

// ---- migrations ------------------------------------------------------------------------------

// Seals the settings maps stored in the clear, drops the unused sample accounts of earlier
// versions, renames their translation secret and adds every provider that has no account yet.
void sealAndCompleteAccounts(Call &call)
{
  QSqlQuery rows = call.query(QStringLiteral("SELECT id, name, type, api, status FROM api_accounts"));
  struct Row {
    qint64 id;
    QString name, type;
    Json api;
    qint64 status;
  };
  QList<Row> stored;
  while (rows.next())
    stored.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
                   openApi(call, rows.value(3).toString()), rows.value(4).toLongLong()});
  QSet<QString> present;
  for (Row &row : stored) {
    const bool unusedSample =
        row.status == 0 && textIn(row.api, "API_KEY").isEmpty() &&
        ((row.name == u"OpenAI" && row.type == u"text") || (row.name == u"通义万相" && row.type == u"image"));
    if (unusedSample) {
      call.query(QStringLiteral("DELETE FROM api_accounts WHERE id = ?"), {row.id});
      continue;
    }
    if (row.name == u"百度翻译" && row.api.contains("SECRET_KEY") && !row.api.contains("APISecret")) {
      row.api["APISecret"] = row.api["SECRET_KEY"];
      row.api.erase("SECRET_KEY");
    }
    call.query(QStringLiteral("UPDATE api_accounts SET api = ? WHERE id = ?"), {sealApi(call, row.api), row.id});
    present.insert(row.name + u'|' + row.type);
  }
  QSqlQuery last = call.query(QStringLiteral("SELECT COALESCE(MAX(sort), 0) FROM api_accounts"));
  qint64 sort = last.next() ? last.value(0).toLongLong() : 0;
  for (const Slot &slot : builtInSlots) {
    if (present.contains(q(slot.name) + u'|' + q(slot.type)))
      continue;
    call.query(
        QStringLiteral("INSERT INTO api_accounts (name, type, api, alias, status, sort) VALUES (?, ?, ?, '', 0, ?)"),
        {q(slot.name), q(slot.type), sealApi(call, Json::parse(slot.api)), ++sort});
  }
}

} // namespace

Json apiAccountRecord(const Call &call, qint64 id)
{
  QSqlQuery query = call.query(
      QStringLiteral("SELECT id, name, type, api, alias, status, sort FROM api_accounts WHERE id = ?"), {id});
  return query.next() ? accountFromRow(call, query) : Json(nullptr);
}

Json requireWritingAccount(const Call &call, const char *type)
{
  const qint64 id = call.needInt("api_id");
  const Json account = id > 0 ? apiAccountRecord(call, id) : Json(nullptr);
  if (account.is_null())
    reject(NotFoundCode, QStringLiteral("AI账号不存在，请重新选择"));
  if (account.value("type", std::string()) != type)
    reject(BadRequestCode, QStringLiteral("所选账号不能用于此操作，请重新选择"));
  // The provider would refuse a call without the account's key.
  if (account.value("status", 0) != 1)
    reject(BadRequestCode, QStringLiteral("AI账号尚未设置，请先填写密钥"));
  return account;
}

void registerAiAccountMethods(Registry &r)
{
  r.addSchema(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS api_accounts ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, type TEXT NOT NULL,"
      " api TEXT NOT NULL DEFAULT '{}', alias TEXT NOT NULL DEFAULT '', status INTEGER NOT NULL DEFAULT 0,"
      " sort INTEGER NOT NULL DEFAULT 0)"));
  r.addMigration(8, QStringLiteral("ai_accounts_seal"), sealAndCompleteAccounts);

  r.add(QStringLiteral("api.account.search"), accountSearch, Access::Reads);
  r.add(QStringLiteral("api.account.save"), accountSave);
  r.add(QStringLiteral("api.account.delete"), accountDelete);
  r.add(QStringLiteral("lan.search"), lanSearch, Access::Reads);
  r.add(QStringLiteral("ai.trans.lan"), transLan);
}

} // namespace standin
