/*
 * Builds and checks ad-code items without widgets. The three ad types get their JavaScript by
 * filling a fixed template: each text or link value passes through jsStringContent, and each image
 * or link also through encodedWebLink, before fill replaces the placeholders in one scan.
 * setupValue is the single reader of the two-slot `text`, `image` and `link` arrays, so a missing
 * key or index yields empty text rather than an error. adCodeSaveError reuses the same link
 * checks, so an address that would be dropped from the generated code is refused at save.
 */
#include "websites/ad_script.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace tarvik {

namespace {

// The type names are compared exactly by isGeneratedAdType and generateAdScript, while
// adCodeSaveError matches parts of them with contains.
const QString kLeft = QStringLiteral("左侧栏广告");
const QString kRight = QStringLiteral("右侧栏广告");
const QString kScriptCouplet = QStringLiteral("对联广告");

// A fixed image ad at a bottom corner, with a close control; `__side__` is "left" or "right".
const char *const kSidebarTemplate = R"JS(<script>
document.addEventListener('DOMContentLoaded', function () {
  var box = document.createElement('div');
  box.id = '__id__';
  box.style.cssText = 'position:fixed;bottom:20px;__side__:20px;box-sizing:border-box;z-index:1000;display:flex;flex-direction:column;justify-content:space-between;';
  var img = document.createElement('img');
  img.src = '__image__';
  img.title = '__text__';
  img.style.cssText = 'width:100%;height:auto;border-radius:5px;cursor:pointer;';
  img.onclick = function () { window.open('__link__', '_blank'); };
  var content = document.createElement('div');
  content.className = 'ad-content';
  content.style.cssText = 'text-align:center;font-size:14px;color:#333;';
  content.onclick = function () { window.open('__link__', '_blank'); };
  var close = document.createElement('div');
  close.className = 'close-btn';
  close.textContent = 'close';
  close.style.cssText = 'text-align:right;cursor:pointer;color:#999;font-size:16px;';
  close.onclick = function () { box.style.display = 'none'; };
  box.appendChild(img);
  box.appendChild(content);
  box.appendChild(close);
  document.body.appendChild(box);
});
</script>)JS";

// Two image ads at mid-height against the left and right edges, each with a close control.
const char *const kCoupletTemplate = R"JS(<script>
function createAd(position, divId, linkUrl, imageUrl, tooltip) {
  var box = document.createElement('div');
  box.id = divId;
  var link = document.createElement('a');
  link.href = linkUrl;
  link.target = '_blank';
  link.title = tooltip;
  var img = document.createElement('img');
  img.src = imageUrl;
  img.alt = tooltip;
  link.appendChild(img);
  var close = document.createElement('span');
  close.textContent = 'close';
  close.style.cssText = 'display:block;text-align:center;margin-top:0px;cursor:pointer;';
  close.onclick = function () { box.style.display = 'none'; };
  box.appendChild(link);
  box.appendChild(close);
  document.body.appendChild(box);
  box.style.cssText = position === 'left'
    ? 'position:fixed;left:0;top:50%;transform:translateY(-50%);'
    : 'position:fixed;right:0;top:50%;transform:translateY(-50%);';
}
document.addEventListener('DOMContentLoaded', function () {
  createAd('left', '__id0__', '__link0__', '__image0__', '__text0__');
  createAd('right', '__id1__', '__link1__', '__image1__', '__text1__');
});
</script>)JS";

// Replaces every placeholder match with its value in a single left-to-right pass. Inserted text is
// never scanned again, so a value holding "__link__" stays literal. A placeholder with no entry in
// `values` is copied through as itself.
QString fill(const QString &templ, const QHash<QString, QString> &values)
{
  // Matches "__side__" as well as numbered forms such as "__id0__" or "__text1__"; only a single
  // trailing 0 or 1 is accepted.
  static const QRegularExpression placeholder(QStringLiteral("__[a-z]+[01]?__"));
  QString out;
  qsizetype from = 0;
  for (auto it = placeholder.globalMatch(templ); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // Copies the template text between the previous match's end and this match's start.
    out += templ.mid(from, match.capturedStart() - from);
    out += values.value(match.captured(), match.captured());
    from = match.capturedEnd();
  }
  // Appends whatever follows the last placeholder; a template with no placeholders comes back
  // whole.
  return out + templ.mid(from);
}

// An image or link that fails encodedWebLink becomes empty here, so the script gets '' instead of
// the typed text.
QString linkValue(const Json &setup, const char *key, int index)
{
  return jsStringContent(encodedWebLink(setupValue(setup, key, index)));
}

} // namespace

bool isGeneratedAdType(const QString &base)
{
  return base == kLeft || base == kRight || base == kScriptCouplet;
}

Json newAdCodeItem()
{
  // Each of text, image and link starts as two empty strings, one per possible ad, so index 0 and
  // 1 always exist for a new item.
  return Json{{"id", 0},
              {"base", toStd(kLeft)},
              {"setup", {{"text", {"", ""}}, {"image", {"", ""}}, {"link", {"", ""}}, {"file", ""}}},
              {"script", ""},
              {"name", ""}};
}

QString setupValue(const Json &setup, const char *key, int index)
{
  const Json &list = jsonAt(setup, key);
  // A key that is absent or not an array, or an index outside it, gives empty text, which the save
  // checks then report as missing.
  if (!list.is_array() || index < 0 || size_t(index) >= list.size())
    return {};
  return jsonText(list.at(size_t(index)));
}

QString jsStringContent(const QString &value)
{
  QString out;
  out.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    switch (c.unicode()) {
    case '\\':
      out += QStringLiteral("\\\\");
      break;
    case '\'':
      out += QStringLiteral("\\'");
      break;
    case '"':
      out += QStringLiteral("\\\"");
      break;
    case '\n':
      out += QStringLiteral("\\n");
      break;
    case '\r':
      out += QStringLiteral("\\r");
      break;
    case 0x2028:
      out += QStringLiteral("\\u2028");
      break;
    case 0x2029:
      out += QStringLiteral("\\u2029");
      break;
    // Every "<": no value may open an HTML comment ("<!--" keeps a later "</script>" from closing
    // the element) nor open or close a script element.
    case '<':
      out += QStringLiteral("\\x3C");
      break;
    default:
      if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
      else
        out += c;
    }
  }
  return out;
}

namespace {

bool hasWebScheme(const QUrl &url)
{
  return url.scheme() == u"http" || url.scheme() == u"https";
}

} // namespace

QString encodedWebLink(const QString &value)
{
  // Read leniently so that what an address can't hold as typed (a blank, "|") is percent-encoded,
  // then the encoded address must stand a strict reading.
  const QUrl typed(value.trimmed(), QUrl::TolerantMode);
  // The first reading rejects a value without an http or https scheme or without a host before
  // anything is encoded.
  if (!typed.isValid() || !hasWebScheme(typed) || typed.host().isEmpty())
    return {};
  const QString encoded = typed.toString(QUrl::FullyEncoded);
  const QUrl strict(encoded, QUrl::StrictMode);
  // The encoded form is read again in strict mode, and only an address that still has a web scheme
  // and a host is returned.
  if (!strict.isValid() || !hasWebScheme(strict) || strict.host().isEmpty())
    return {};
  return encoded;
}

bool isWebLink(const QString &value)
{
  return !encodedWebLink(value).isEmpty();
}

std::optional<QString> webLinkError(const QString &value)
{
  if (isWebLink(value))
    return std::nullopt;
  if (!hasWebScheme(QUrl(value.trimmed(), QUrl::TolerantMode)))
    return QStringLiteral("须以http://或https://开头");
  return QStringLiteral("不是有效的网址");
}

QString generateAdScript(const QString &base, const Json &setup, const std::function<int()> &randomId)
{
  if (base == kLeft || base == kRight) {
    const bool left = base == kLeft;
    // randomId is called once for a sidebar ad. Its number is appended to "left-ad-" or
    // "right-ad-", so a draw of 42 on the left gives the id "left-ad-42".
    QHash<QString, QString> values{
        {QStringLiteral("__id__"),
         (left ? QStringLiteral("left-ad-") : QStringLiteral("right-ad-")) + QString::number(randomId())},
        {QStringLiteral("__side__"), left ? QStringLiteral("left") : QStringLiteral("right")},
        {QStringLiteral("__image__"), linkValue(setup, "image", 0)},
        {QStringLiteral("__text__"), jsStringContent(setupValue(setup, "text", 0))},
        {QStringLiteral("__link__"), linkValue(setup, "link", 0)}};
    return fill(QString::fromUtf8(kSidebarTemplate), values);
  }
  if (base == kScriptCouplet) {
    QHash<QString, QString> values;
    // The couplet fills slots 0 (left) and 1 (right), calling randomId once per side, so the two
    // ids are drawn separately.
    for (int i = 0; i < 2; ++i) {
      const QString n = QString::number(i);
      values.insert(QStringLiteral("__id%1__").arg(n),
                    (i == 0 ? QStringLiteral("left-ad-") : QStringLiteral("right-ad-")) + QString::number(randomId()));
      values.insert(QStringLiteral("__image%1__").arg(n), linkValue(setup, "image", i));
      values.insert(QStringLiteral("__text%1__").arg(n), jsStringContent(setupValue(setup, "text", i)));
      values.insert(QStringLiteral("__link%1__").arg(n), linkValue(setup, "link", i));
    }
    return fill(QString::fromUtf8(kCoupletTemplate), values);
  }
  return {};
}

QString generateAdScript(const QString &base, const Json &setup)
{
  // bounded(999) yields 0 to 998, and a new draw is made on each generation, so regenerating
  // changes the element ids.
  return generateAdScript(base, setup, [] { return int(QRandomGenerator::global()->bounded(999)); });
}

bool isSiteFilePath(const QString &path)
{
  // "/" alone fails because it ends with a slash. A relative name, a backslash, a NUL or a
  // trailing slash are each refused before the segments are checked.
  if (!path.startsWith(u'/') || path.contains(u'\\') || path.contains(QChar(0)) || path.endsWith(u'/'))
    return false;
  // Only a whole ".." segment is refused: "/a/../b" fails, while "/a..b" passes.
  return !path.split(u'/').contains(QStringLiteral(".."));
}

std::optional<QString> adCodeSaveError(const Json &item)
{
  const QString base = jsonText(jsonAt(item, "base"));
  const Json &setup = jsonAt(item, "setup");
  // For one ad, checks in this order: image missing, image not a web address, link missing, link
  // not a web address. Only the first failure is returned.
  const auto adError = [&](int i, const QString &side) -> std::optional<QString> {
    if (setupValue(setup, "image", i).isEmpty())
      return QStringLiteral("请上传%1广告图").arg(side);
    if (const std::optional<QString> wrong = webLinkError(setupValue(setup, "image", i)))
      return QStringLiteral("%1广告图地址").arg(side) + *wrong;
    if (setupValue(setup, "link", i).isEmpty())
      return QStringLiteral("请输入%1跳转链接").arg(side);
    if (const std::optional<QString> wrong = webLinkError(setupValue(setup, "link", i)))
      return QStringLiteral("%1跳转链接").arg(side) + *wrong;
    return std::nullopt;
  };
  // The contains match covers both sidebar types. Their notices carry no side word because a
  // sidebar has only ad 0.
  if (base.contains(QStringLiteral("侧栏广告")))
    if (auto error = adError(0, QString()))
      return error;
  if (base.contains(kScriptCouplet)) {
    if (auto error = adError(0, QStringLiteral("左侧")))
      return error;
    if (auto error = adError(1, QStringLiteral("右侧")))
      return error;
  }
  if (base.contains(QStringLiteral("替换文件"))) {
    const QString file = jsonText(jsonAt(setup, "file"));
    if (file.isEmpty())
      return QStringLiteral("请输入文件路径");
    if (!isSiteFilePath(file))
      return QStringLiteral("文件路径须以/开头，且不能含有..、反斜杠或空字符");
  }
  // The code itself is checked last, after all type-specific fields, so a field notice takes
  // precedence over a missing script.
  if (jsonText(jsonAt(item, "script")).isEmpty())
    return QStringLiteral("请输入代码");
  return std::nullopt;
}

} // namespace tarvik
