// The AI writing area's rules without a backend: the provider table, what the account cards
// show, the address check, and the AI writing settings with their field rules.

#include "ai_writing/account_choice.h"
#include "ai_writing/account_display.h"
#include "ai_writing/ai_writing_fields.h"
#include "ai_writing/ai_writing_settings.h"
#include "ai_writing/provider_table.h"
#include "core/base/app_state.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "core/controls/text_input_field.h"
#include "support/test_main.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tarvik;

Q_DECLARE_METATYPE(tarvik::ProviderForm)
Q_DECLARE_METATYPE(tarvik::AccountSection)

namespace {

// Parses literal JSON written in the tests; inputs here are always well formed.
Json parsed(const char *text)
{
  return Json::parse(text);
}

// Keys are joined in the map's own order; fieldsBindTheMap expects "mode,language,…" rather than
// alphabetical order, so this relies on the Json type keeping insertion order.
QString keysOf(const Json &map)
{
  QStringList keys;
  for (auto it = map.begin(); it != map.end(); ++it)
    keys << QString::fromStdString(it.key());
  return keys.join(u',');
}

// A settings store in a temporary folder, as the application's store while it lives.
struct TemporaryStore {
  // dir is declared before store, so it is made first and destroyed last, after the store has let
  // go of its file.
  QTemporaryDir dir;
  std::unique_ptr<SettingsStore> store;
  TemporaryStore()
  {
    // The load is awaited to completion before the store is published in GlobalState, so the read
    // and save helpers always find a loaded store.
    store = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), makeMemorySecretStore());
    QCoro::waitFor(store->load());
    GlobalState::settingsStore = store.get();
  }
  // Clearing the global pointer keeps later tests from reaching a store whose folder is already
  // gone.
  ~TemporaryStore() { GlobalState::settingsStore = nullptr; }
  // Reads the raw file, or gives an empty string when it cannot be opened; the account-choice test
  // uses it to search the written file for secret text.
  QString fileText() const
  {
    QFile file(dir.filePath(QStringLiteral("settings.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

} // namespace

class AiWritingLogicTest : public QObject {
  Q_OBJECT

private slots:
  // Each case names a provider and an account type and expects a form kind, the model ids joined
  // by commas, and whether a key page exists. One provider can list different models per type,
  // image versus text or translation. Names match case-sensitively: a lower-case name falls to the
  // Model form with no models and no key page, just like an unknown name.
  void providerLookup_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<ProviderForm>("form");
    QTest::addColumn<QString>("models");
    QTest::addColumn<bool>("keyPage");
    QTest::newRow("spark") << "讯飞星火"
                           << "text" << ProviderForm::Spark << "" << true;
    QTest::newRow("qwen") << "通义千问"
                          << "text" << ProviderForm::Model << "qwen-max,qwen-plus,qwen-turbo,qwen-long" << true;
    QTest::newRow("zhipu image") << "智谱清言"
                                 << "image" << ProviderForm::Model << "cogview-3-plus,cogview-3,cogview-3-flash"
                                 << true;
    const QString glm =
        QStringLiteral("glm-4-plus,glm-4-0520,glm-4,glm-4-air,glm-4-airx,glm-4-long,glm-4-flashx,glm-4-flash");
    QTest::newRow("zhipu text") << "智谱清言"
                                << "text" << ProviderForm::Model << glm << true;
    QTest::newRow("zhipu trans") << "智谱清言"
                                 << "trans" << ProviderForm::Model << glm << true;
    QTest::newRow("deepseek web") << "DeepSeek"
                                  << "web" << ProviderForm::Model << "deepseek-chat,deepseek-reasoner" << true;
    QTest::newRow("kimi") << "Kimi"
                          << "text" << ProviderForm::Model
                          << "moonshot-v1-auto,moonshot-v1-8k,moonshot-v1-32k,moonshot-v1-128k" << true;
    QTest::newRow("doubao") << "豆包"
                            << "text" << ProviderForm::Model << "doubao-seed-1-6" << true;
    QTest::newRow("openai protocol") << "OpenApi"
                                     << "image" << ProviderForm::OpenAiProtocol << "" << true;
    QTest::newRow("baidu") << "百度翻译"
                           << "trans" << ProviderForm::TranslationKey << "" << true;
    QTest::newRow("case counts") << "deepseek"
                                 << "text" << ProviderForm::Model << "" << false;
    QTest::newRow("unknown") << "文心一言"
                             << "text" << ProviderForm::Model << "" << false;
  }
  void providerLookup()
  {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(ProviderForm, form);
    QFETCH(QString, models);
    QFETCH(bool, keyPage);
    const Provider provider = providerFor(name, type);
    QCOMPARE(provider.form, form);
    QStringList ids;
    for (const Json &item : providerModelItems(provider))
      ids << jsonText(item["id"]);
    QCOMPARE(ids.join(u','), models);
    QCOMPARE(!provider.keyPageUrl.isEmpty(), keyPage);
    if (keyPage) {
      QVERIFY(provider.keyPageUrl.startsWith(QStringLiteral("https://")));
      QVERIFY(!checkProviderAddress(provider.keyPageUrl));
    }
  }

  // The section follows the type and provider. The title adds " - alias" only when the alias is
  // not empty, and never for translation accounts. Lines show "FIELD: value", with keys and
  // secrets masked. An empty required field, API_KEY or APPID, makes the card unfilled even when
  // other fields are set. Image accounts of text-only providers, unlisted text providers and "web"
  // accounts belong to no section.
  void accountCards_data()
  {
    QTest::addColumn<QString>("account");
    QTest::addColumn<AccountSection>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("filled");
    QTest::newRow("key card")
        << R"({"name":"DeepSeek","type":"text","alias":"","api":{"API_KEY":"sk-1234567890abcd","MODEL":"deepseek-chat"}})"
        << AccountSection::Text << "DeepSeek"
        << "API_KEY: ******abcd|MODEL: deepseek-chat" << true;
    QTest::newRow("alias, no key")
        << R"({"name":"Kimi","type":"text","alias":"备用","api":{"API_KEY":"","MODEL":"moonshot-v1-8k"}})"
        << AccountSection::Text << "Kimi - 备用"
        << "API_KEY: |MODEL: moonshot-v1-8k" << false;
    QTest::newRow("spark")
        << R"({"name":"讯飞星火","type":"text","alias":"a","api":{"APPID":"app1","APIKey":"k","APIUrl":"https://x.cn/v1"}})"
        << AccountSection::Text << "讯飞星火 - a"
        << "APPID: app1|APIUrl: https://x.cn/v1" << true;
    QTest::newRow("spark without APPID") << R"({"name":"讯飞星火","type":"text","api":{"APPID":"","APIKey":"k"}})"
                                         << AccountSection::Text << "讯飞星火"
                                         << "APPID: |APIUrl: " << false;
    QTest::newRow("image") << R"({"name":"OpenApi","type":"image","api":{"API_KEY":"short","MODEL":"dall-e-3"}})"
                           << AccountSection::Image << "OpenApi"
                           << "API_KEY: ******|MODEL: dall-e-3" << true;
    QTest::newRow("translation, alias never shown")
        << R"({"name":"百度翻译","type":"trans","alias":"x","api":{"APPID":"2024","APISecret":"secret-abcdefgh"}})"
        << AccountSection::Translation << "百度翻译"
        << "APPID: 2024|密钥: ******efgh" << true;
    QTest::newRow("image of a text provider")
        << R"({"name":"通义千问","type":"image","api":{"API_KEY":"k"}})" << AccountSection::None << "通义千问"
        << "" << true;
    QTest::newRow("text provider not listed")
        << R"({"name":"豆包","type":"text","api":{"API_KEY":"k"}})" << AccountSection::None << "豆包"
        << "" << true;
    QTest::newRow("site building") << R"({"name":"DeepSeek","type":"web","api":{"API_KEY":"k"}})"
                                   << AccountSection::None << "DeepSeek"
                                   << "" << true;
  }
  void accountCards()
  {
    QFETCH(QString, account);
    QFETCH(AccountSection, section);
    QFETCH(QString, title);
    QFETCH(QString, lines);
    QFETCH(bool, filled);
    const Json record = Json::parse(account.toStdString());
    QCOMPARE(accountSection(record), section);
    // Accounts with no section get no card, so their title, lines and filled state are not
    // checked.
    if (section == AccountSection::None)
      return;
    QCOMPARE(accountCardTitle(record), title);
    QCOMPARE(accountCardLines(record).join(u'|'), lines);
    QCOMPARE(isAccountFilled(record), filled);
  }

  // An empty secret stays empty. Below 12 characters only six stars show; from 12 on, six stars
  // and the last four characters, so the shown text never reveals the length.
  void maskSecret_data()
  {
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("short") << "abc"
                           << "******";
    QTest::newRow("11 characters") << "12345678901"
                                   << "******";
    QTest::newRow("12 characters") << "123456789012"
                                   << "******9012";
    QTest::newRow("long") << "sk-proj-4f8a0c2e9b7d1a3f5e6c8b0d2a4f6e8c"
                          << "******6e8c";
  }
  void maskSecret()
  {
    QFETCH(QString, secret);
    QFETCH(QString, shown);
    QCOMPARE(tarvik::maskSecret(secret), shown);
  }

  // https addresses pass once surrounding blanks are trimmed. http passes only for localhost,
  // loopback, IPv6 unique-local and the private IPv4 blocks, where 172.31 is inside 172.16/12 and
  // 172.32 is outside. Other http hosts, including a local-looking name, get the plain-text
  // refusal, and upper-case HTTP is refused the same way. Any other scheme, a missing scheme or
  // host, a blank inside, or empty text gets the full-address refusal.
  void providerAddress_data()
  {
    const QString plain =
        QStringLiteral("请使用https://开头的地址：http://不加密，密钥会以明文传出（仅本机或局域网地址可用http://）");
    const QString whole = QStringLiteral("请输入以https://开头的完整地址");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("https") << "https://api.example.com/v1/chat/completions"
                           << "";
    QTest::newRow("blanks around") << "  https://api.example.com  "
                                   << "";
    QTest::newRow("port") << "https://10.0.0.5:8443/v1"
                          << "";
    QTest::newRow("http") << "http://api.example.com/v1" << plain;
    QTest::newRow("http, private network") << "http://192.168.1.5:8000/v1/chat/completions"
                                           << "";
    QTest::newRow("http, 10/8") << "http://10.20.30.40/v1"
                                << "";
    QTest::newRow("http, 172.16/12") << "http://172.31.0.9/v1"
                                     << "";
    QTest::newRow("http, just past 172.16/12") << "http://172.32.0.9/v1" << plain;
    QTest::newRow("http, loopback") << "http://127.0.0.1:11434/v1"
                                    << "";
    QTest::newRow("http, localhost") << "http://localhost:11434/v1"
                                     << "";
    QTest::newRow("http, IPv6 loopback") << "http://[::1]:8000/v1"
                                         << "";
    QTest::newRow("http, IPv6 unique local") << "http://[fd00::5]/v1"
                                             << "";
    QTest::newRow("http, a name on the network") << "http://llm.lan/v1" << plain;
    QTest::newRow("http, public address") << "http://8.8.8.8/v1" << plain;
    QTest::newRow("HTTP") << "HTTP://api.example.com" << plain;
    QTest::newRow("no host") << "https://" << whole;
    QTest::newRow("no scheme") << "api.example.com/v1" << whole;
    QTest::newRow("websocket") << "wss://spark-api.example.com/v3.5/chat" << whole;
    QTest::newRow("file") << "file:///etc/passwd" << whole;
    QTest::newRow("blank inside") << "https://api.exa mple.com" << whole;
    QTest::newRow("empty") << "" << whole;
  }
  void providerAddress()
  {
    QFETCH(QString, address);
    QFETCH(QString, refusal);
    QCOMPARE(checkProviderAddress(address).value_or(QString()), refusal);
    // An accepted http:// address is flagged for the editor's warning; https never is.
    QCOMPARE(isUnencryptedProviderAddress(address), refusal.isEmpty() && address.trimmed().startsWith(u"http:"));
  }

  // Keys show in stored order as "key: value", joined by ", ". Strings show unquoted, arrays in
  // brackets, and null, booleans and numbers as in JSON. Deep nesting is cut: of ten nested
  // arrays, eight brackets show and "…" stands for the rest.
  void mapDisplayText_data()
  {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("text");
    QTest::newRow("default") << QString::fromStdString(defaultAiWritingSettings().dump())
                             << "{mode: 02, language: 英语, command: [], words: 0, section: 0, section_words: 0}";
    QTest::newRow("filled")
        << R"({"mode":"01","language":"日语","command":["写得生动","少用形容词"],"words":800,"role":"编辑","style":""})"
        << "{mode: 01, language: 日语, command: [写得生动, 少用形容词], words: 800, role: 编辑, style: }";
    QTest::newRow("other values") << R"({"ok":true,"none":null,"ratio":1.5,"inner":{"a":[1,{"b":"c"}]}})"
                                  << "{ok: true, none: null, ratio: 1.5, inner: {a: [1, {b: c}]}}";
    QTest::newRow("deep nesting cut") << R"({"a":[[[[[[[[[[1]]]]]]]]]]})"
                                      << "{a: [[[[[[[[…]]]]]]]]}";
  }
  void mapDisplayText()
  {
    QFETCH(QString, map);
    QFETCH(QString, text);
    QCOMPARE(tarvik::mapDisplayText(Json::parse(map.toStdString())), text);
  }

  // Text splits at CRLF, lone CR or LF. Only the text as a whole is trimmed, so "a " and " b" keep
  // their inner blanks, a trailing line end makes no extra item, and empty lines in the middle
  // stay. Blank or empty text gives an empty array.
  void commands_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("commands");
    QTest::newRow("line feeds") << "a\nb\nc"
                                << R"(["a","b","c"])";
    QTest::newRow("CR LF") << "a\r\nb\r\nc\r\n"
                           << R"(["a","b","c"])";
    QTest::newRow("lone CR") << "a\rb\rc"
                             << R"(["a","b","c"])";
    QTest::newRow("empty lines kept") << "a\n\nb"
                                      << R"(["a","","b"])";
    QTest::newRow("trimmed as a whole") << "  a \r\n b  "
                                        << R"(["a "," b"])";
    QTest::newRow("blanks") << " \t\r\n  "
                            << "[]";
    QTest::newRow("empty") << ""
                           << "[]";
  }
  void commands()
  {
    QFETCH(QString, text);
    QFETCH(QString, commands);
    const Json list = commandsFromText(text);
    QCOMPARE(QString::fromStdString(list.dump()), commands);
    // commandsText must write a list that reads back unchanged, empty middle lines included.
    QCOMPARE(commandsFromText(commandsText(list)), list);
  }

  void lengths_data()
  {
    QTest::addColumn<QString>("text");
    // No accepted value is negative, so -1 can mark refusal.
    QTest::addColumn<qint64>("value"); // -1: refused
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("blanks around") << " 12 " << qint64(12);
    QTest::newRow("plus sign") << "+7" << qint64(7);
    QTest::newRow("negative") << "-5" << qint64(-1);
    QTest::newRow("minus zero") << "-0" << qint64(0);
    QTest::newRow("letter") << "12a" << qint64(-1);
    QTest::newRow("fraction") << "1.5" << qint64(-1);
    QTest::newRow("sign alone") << "-" << qint64(-1);
    QTest::newRow("too large") << "99999999999999999999" << qint64(-1);
    // Empty text reads as 0. Blanks around, a plus sign and "-0" are accepted. Negatives, letters,
    // fractions, a lone sign, values past qint64 and full-width digits are refused.
    QTest::newRow("full-width digits") << "１２" << qint64(-1);
  }
  void lengths()
  {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(parseLengthText(text).value_or(-1), value);
    // The check built for "section" refuses exactly what parseLengthText refuses, with a message
    // naming that field.
    const std::optional<QString> refusal = lengthCheck("section")(text);
    QCOMPARE(refusal.has_value(), value < 0);
    if (refusal)
      QCOMPARE(*refusal, QStringLiteral("章节数量：应该输入正确的数字"));
  }

  void modes()
  {
    // The two toggles select opposite modes, so turning either one off selects the other.
    QCOMPARE(modeAfterSimpleToggled(true), simpleMode);
    QCOMPARE(modeAfterSimpleToggled(false), professionalMode);
    QCOMPARE(modeAfterProfessionalToggled(true), professionalMode);
    QCOMPARE(modeAfterProfessionalToggled(false), simpleMode);
    // The refusal differs by key: "words" gets a bare digits-only message, while section fields
    // name themselves.
    QCOMPARE(lengthRefusal("words"), QStringLiteral("请输入纯数字"));
    QCOMPARE(lengthRefusal("section_words"), QStringLiteral("章节长度：应该输入正确的数字"));
    // Zero and negative lengths show as empty text, so an unset field looks blank.
    QCOMPARE(lengthText(Json(0)), QString());
    QCOMPARE(lengthText(Json(-3)), QString());
    QCOMPARE(lengthText(Json(300)), QStringLiteral("300"));
  }

  // A dialog's fields bound by the shared rules: the first submit of the default map appends role
  // and style; a hidden length field keeps its key; a refused length stops the submit and keeps
  // the earlier value.
  void fieldsBindTheMap()
  {
    QWidget form;
    // The binding starts from the default map; role and style are missing from it and are appended
    // after its six keys.
    FormBinding binding(&form, defaultAiWritingSettings());
    auto *role = binding.bindText(new TextInputField(QString(), &form), "role", {}, trimmedTextValue());
    binding.bindText(new TextInputField(QString(), &form), "style", {}, trimmedTextValue());
    auto *command = binding.bindText(new TextInputField(QString(), &form), "command", {}, commandsValue());
    auto *words = binding.bindText(new TextInputField(QString(), &form), "words", lengthCheck("words"), lengthValue());
    auto *section =
        binding.bindText(new TextInputField(QString(), &form), "section", lengthCheck("section"), lengthValue());
    // Hidden, this field is not checked, so its "abc" neither stops validate() nor replaces the 0
    // already stored.
    words->setVisible(false); // mode "02": only the section fields are shown
    form.show();
    // trimmedTextValue stores the role without its surrounding blanks.
    role->setText(QStringLiteral("  资深编辑 "));
    command->setText(QStringLiteral("一\r\n二\r三"));
    words->setText(QStringLiteral("abc"));
    section->setText(QStringLiteral("3"));
    QVERIFY(binding.validate());
    QCOMPARE(keysOf(binding.record()), QStringLiteral("mode,language,command,words,section,section_words,role,style"));
    QCOMPARE(binding.record()["role"], "资深编辑");
    QCOMPARE(binding.record()["command"], Json::array({"一", "二", "三"}));
    QCOMPARE(binding.record()["words"], 0);
    QCOMPARE(binding.record()["section"], 3);
    QCOMPARE(tarvik::mapDisplayText(binding.record()),
             QStringLiteral("{mode: 02, language: 英语, command: [一, 二, 三], words: 0, section: 3, section_words: 0, "
                            "role: 资深编辑, style: }"));

    // "-2" is refused, so validate() fails and the record keeps 3 from the earlier submit.
    section->setText(QStringLiteral("-2"));
    QVERIFY(!binding.validate());
    QCOMPARE(binding.record()["section"], 3);
  }

  void writingSettingsAreRemembered()
  {
    TemporaryStore temporary;
    // Nothing saved yet reads as no settings, and the OrDefault form then gives the default map.
    QVERIFY(!readAiWritingSettings());
    QCOMPARE(readAiWritingSettingsOrDefault(), defaultAiWritingSettings());
    Json settings = parsed(R"({"mode":"01","language":"日语","command":["x"],"words":500,"extra":{"kept":1}})");
    saveAiWritingSettings(settings);
    // The saved map comes back whole, even the unknown "extra" key.
    QCOMPARE(readAiWritingSettings().value_or(Json()), settings);
    // A stored JSON array is not a settings map and reads as none.
    temporary.store->writeText(aiWritingSettingsKey, QStringLiteral("[1,2]"));
    QVERIFY(!readAiWritingSettings());
  }

  // A remembered account is its id and display name, whatever the caller hands in or an older
  // build left behind.
  void accountChoiceKeepsIdAndName()
  {
    TemporaryStore temporary;
    const Json account = parsed(R"({"id":7,"name":"DeepSeek","type":"text","alias":"备用","status":1,
                                    "api":{"API_KEY":"sk-remember-me-not-0001","MODEL":"deepseek-chat"}})");
    rememberAccountChoice(textAccountChoiceKey, account);
    // Only id and a name with the alias appended are kept; api, type and status are dropped.
    QCOMPARE(rememberedAccountChoice(textAccountChoiceKey, Json()), parsed(R"({"id":7,"name":"DeepSeek - 备用"})"));
    // The key must not reach the settings file at all.
    QVERIFY(!temporary.fileText().contains(QStringLiteral("sk-remember-me-not-0001")));

    // A whole account written straight to the store stands for data left by another build; reading
    // it keeps the id and the stored name as is, without the alias.
    temporary.store->writeJson(imageAccountChoiceKey, account);
    QCOMPARE(rememberedAccountChoice(imageAccountChoiceKey, Json()), parsed(R"({"id":7,"name":"DeepSeek"})"));
    const Json fallback = parsed(R"({"id":0,"name":"使用本地图库"})");
    // Text that is not JSON reads as nothing usable, so the fallback comes back unchanged.
    temporary.store->writeText(imageAccountChoiceKey, QStringLiteral("not json"));
    QCOMPARE(rememberedAccountChoice(imageAccountChoiceKey, fallback), fallback);
  }
};

TARVIK_TEST_MAIN(AiWritingLogicTest)
#include "tst_ai_writing_logic.moc"
