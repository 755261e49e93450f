// The article editor's tools: titles, summaries and keywords taken from a text, assisted writing,
// translation, and images and code snippets put into a text. Nothing here reaches a provider:
// every answer is made from the request (and the sample album and snippet group) by fixed rules,
// so the same request always gets the same answer.

#include "standin_backend/article_text.h"
#include "standin_backend/clock.h"
#include "standin_backend/site_pack_pictures.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace standin {

namespace {

// Gives an article editor its text tools: a title, summary or keyword list taken from submitted
// content, generated paragraphs, a marked-up translation check, and pictures or code snippets
// spliced into the text. registerArticleToolMethods adds the tables, a migration that seeds one
// album and one snippet group, PNG routes drawn from fixed hues, and eight handlers. Each handler
// reads its parameters from the Call, calls reject on bad input before doing any work, and returns
// ok with one field. The two insertion handlers share a pipeline: blocksOf cuts the content into
// blocks, a position rule picks block ends, and insertedAt splices pieces in at those offsets.
constexpr int kTitleLength = 30;
constexpr int kSummaryLength = 120;
// Upper bound for the "words" and "section_words" settings in articleWrite. It keeps the paragraph
// arithmetic small whatever number is sent.
constexpr int kMaxWrittenChars = 20000;
// Caps how many pieces imageInsert and codeInsert may put into one text, whether positions come
// from headings or from spacing.
constexpr int kMaxInsertions = 200;

// Passed to Registry::addSchema. IF NOT EXISTS lets the statements run again on an existing
// database, and images and snippets are declared to cascade away with their album or group.
const char *const publishSchema[] = {
    // Image albums and their pictures, and groups of code snippets: what the tools insert.
    "CREATE TABLE IF NOT EXISTS image_albums ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, thumbnail TEXT NOT NULL DEFAULT '',"
    " created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS album_images ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, album_id INTEGER NOT NULL REFERENCES image_albums(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL DEFAULT '', path TEXT NOT NULL, created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS code_groups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS code_snippets ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, gid INTEGER NOT NULL REFERENCES code_groups(id) ON DELETE CASCADE,"
    " title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL, created_at INTEGER NOT NULL DEFAULT 0)",
};

// The sample pictures: the album's three and the one an AI image account "makes".
const struct {
  // Served as a static route and also stored or used as the URL path of the picture. Entries 0 to
  // 2 are seeded into the album, and entry 3 is the one imageInsert returns for an AI image
  // account.
  const char *path;
  // Base hue in degrees that drawLandscape turns into the sky and hill colours.
  int hue;
} samplePictures[] = {
    {"/upload/album/sample-1.png", 200},
    {"/upload/album/sample-2.png", 120},
    {"/upload/album/sample-3.png", 30},
    {"/upload/ai/generated-1.png", 280},
};

// ---- taking titles, summaries and keywords ---------------------------------------------------

QString requireText(const Call &call)
{
  // The emptiness test is on the converted readable text, not on the raw field, so content that
  // converts to nothing is refused.
  const QString plain = plainTextOfHtml(call.needText("content"));
  if (plain.isEmpty())
    reject(BadRequestCode, QStringLiteral("文章内容不能为空"));
  return plain;
}

// Lengths are in UTF-16 units. If the last kept unit would be a high surrogate, one unit less is
// kept so a surrogate pair is never split. For example, with length 30 and a pair starting at
// index 29, left(29) plus "…" is returned. The ellipsis is added only when the text was shortened.
QString cut(const QString &text, int length)
{
  if (text.size() <= length)
    return text;
  const int at = text.at(length - 1).isHighSurrogate() ? length - 1 : length;
  return text.left(at) + QStringLiteral("…");
}

// The first heading of the text, else its first sentence.
Json titleTake(Call &call)
{
  // The account check comes before any content is read.
  requireWritingAccount(call, "text");
  const QString html = call.needText("content");
  // The raw HTML is kept for the heading search, but requireText still refuses content whose
  // readable text is empty, even when a heading tag is present.
  const QString plain = requireText(call);
  // A lazy match finds the first h1 to h3 element, which may span lines. The closing level does
  // not have to equal the opening one.
  static const QRegularExpression heading(QStringLiteral("<h[1-3][^>]*>(.*?)</h[1-3]>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
  // With no match, captured(1) is empty, so the sentence rule takes over.
  QString title = plainTextOfHtml(heading.match(html).captured(1));
  if (title.isEmpty()) {
    static const QRegularExpression sentenceEnd(QStringLiteral("[。！？!?\\n]"));
    // Keeps the text before the first sentence mark or newline. If the text begins with one, this
    // is empty and the whole readable text is used instead.
    title = plain.section(sentenceEnd, 0, 0).trimmed();
  }
  if (title.isEmpty())
    title = plain;
  // For example, a 40-unit first sentence comes back as its first 30 units followed by "…".
  return ok({{"title", cut(title, kTitleLength).toStdString()}});
}

Json descTake(Call &call)
{
  requireWritingAccount(call, "text");
  QString plain = requireText(call);
  // Newlines become spaces so the summary reads as one line.
  plain.replace(u'\n', u' ');
  return ok({{"desc", cut(plain, kSummaryLength).toStdString()}});
}

// The most frequent terms of a text: Latin words, and two-character runs of Chinese text.
QStringList frequentTerms(const QString &content, int count)
{
  // Terms are compared in lower case, so "The" and "THE" are dropped as well. Lowering has no
  // effect on the Chinese entries.
  static const QSet<QString> stop = {"the",  "and",  "for",  "with", "that", "this", "are",  "was",  "from", "you",
                                     "我们", "他们", "你们", "一个", "这个", "那个", "没有", "可以", "因为", "所以",
                                     "但是", "如果", "就是", "还是", "已经", "自己", "什么", "进行"};
  QHash<QString, int> counts;
  // Records each term's first appearance. The stable sort later keeps that order among equal
  // counts.
  QList<QString> order;
  auto add = [&](const QString &term) {
    if (stop.contains(term.toLower()))
      return;
    if (!counts.contains(term))
      order.append(term);
    ++counts[term];
  };
  // Latin terms start with a letter and are at least three characters long. Counting keeps their
  // case, so "Data" and "data" are counted apart.
  static const QRegularExpression latin(QStringLiteral("[A-Za-z][A-Za-z0-9]{2,}"));
  for (auto it = latin.globalMatch(content); it.hasNext();)
    add(it.next().captured(0));
  // Runs of at least two characters from the CJK unified ideograph block.
  static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]{2,}"));
  for (auto it = han.globalMatch(content); it.hasNext();) {
    const QString run = it.next().captured(0);
    // Overlapping pairs: "人工智能" yields 人工, 工智 and 智能.
    for (int i = 0; i + 2 <= run.size(); ++i) {
      const QString pair = run.mid(i, 2);
      // pairs across a particle ("的", "是", ...) are rarely words
      static const QString particles = QStringLiteral("的是了和在有与及等也就都而或这那为把被从向对以之其中很最一种");
      // Any pair containing a listed character is skipped. For example, "我的书" gives 我的 and 的书, and
      // neither is counted.
      if (particles.contains(pair[0]) || particles.contains(pair[1]))
        continue;
      add(pair);
    }
  }
  // Sorts by count, highest first. Latin terms were added first, so on a tie a Latin term comes
  // before a Chinese pair.
  std::stable_sort(order.begin(), order.end(),
                   [&](const QString &a, const QString &b) { return counts[a] > counts[b]; });
  // Returns fewer than `count` terms when the text has fewer, and an empty list when it has none.
  return order.mid(0, count);
}

Json termList(const QStringList &terms)
{
  Json list = Json::array();
  for (const QString &term : terms)
    list.push_back(term.toStdString());
  return list;
}

Json keywordsTakeWithAi(Call &call)
{
  requireWritingAccount(call, "text");
  // Five terms, after the writing-account check.
  return ok({{"keywords", termList(frequentTerms(requireText(call), 5))}});
}

// The local libraries know more words than a model is asked for.
Json keywordsTakeLocal(Call &call)
{
  // Eight terms, with no account check.
  return ok({{"keywords", termList(frequentTerms(requireText(call), 8))}});
}

// ---- assisted writing ------------------------------------------------------------------------

QString jsonTextOf(const Json &map, const char *key)
{
  // A string is returned as it is and an integer as its decimal form. A missing key or any other
  // type gives an empty string, so "mode": 1 reads as "1", not "01".
  const auto it = map.find(key);
  if (it == map.end())
    return {};
  if (it->is_string())
    return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer())
    return QString::number(it->get<qint64>());
  return {};
}

qint64 jsonNumberOf(const Json &map, const char *key, qint64 fallback, qint64 low, qint64 high)
{
  // When the key is missing, a null Json is passed. If integerOf gives no value the fallback is
  // used, and the result is always clamped. For example, "words": 100000 becomes 20000.
  return std::clamp(integerOf(map.value(key, Json())).value_or(fallback), low, high);
}

QString writtenParagraph(const QString &title, const QStringList &keywords, int index, bool english)
{
  static const char *const chinese[] = {
      "谈到%1，很多人首先想到的是%2。其实，真正值得关注的是它在日常中的实际用处。",
      "从实践来看，%2是理解%1的关键，只有把基础打牢，后面的每一步才会顺利。",
      "不少读者问到%1时最关心%2，下面结合常见的情况做一些说明。",
      "总的来说，%1并不复杂，抓住%2这条主线，就能少走很多弯路。",
  };
  static const char *const english_[] = {
      "When people think of %1, %2 is often the first thing that comes to mind.",
      "In practice, %2 is the key to understanding %1; with the basics in place, every later step is easier.",
      "Readers asking about %1 usually care most about %2, so here are a few notes on the common cases.",
      "All in all, %1 is not complicated: follow %2 and you avoid many detours.",
  };
  // Keywords rotate with the paragraph index. With no keywords, the title fills both slots.
  const QString keyword = keywords.isEmpty() ? title : keywords.at(index % keywords.size());
  // The four patterns repeat in turn: index 5 uses pattern 1.
  const char *pattern = english ? english_[index % 4] : chinese[index % 4];
  // Title and keyword are escaped first. The two-argument arg fills %1 and %2 in one pass, so a
  // title that contains "%2" is not substituted a second time.
  return QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(pattern).arg(escapeHtml(title), escapeHtml(keyword)));
}

Json articleWrite(Call &call)
{
  requireWritingAccount(call, "text");
  const QString title = call.needNonEmpty("title").trimmed();
  QStringList keywords;
  // Blank keywords are dropped and the rest are trimmed.
  for (const QString &k : call.list("keywords"))
    if (!k.trimmed().isEmpty())
      keywords << k.trimmed();
  const Json script = call.needJson("script");
  if (!script.is_object())
    reject(BadRequestCode, QStringLiteral("写作设置格式错误: script"));
  // English is chosen when the language setting contains "英"; any other value gives Chinese.
  const bool english = jsonTextOf(script, "language").contains(QStringLiteral("英"));
  // Only the exact string "01" selects the simple mode. Every other value, including a missing
  // one, gives the sectioned layout.
  const bool simple = jsonTextOf(script, "mode") == u"01";

  QString content;
  if (simple) {
    const qint64 words = jsonNumberOf(script, "words", 600, 0, kMaxWrittenChars);
    // One paragraph per 150 words, from 1 to 20. For example, 600 gives 4 paragraphs, 100 gives 0
    // which is raised to 1, and 20000 gives 133 which is cut to 20.
    const int paragraphs = int(std::clamp<qint64>(words / 150, 1, 20));
    for (int i = 0; i < paragraphs; ++i)
      content += writtenParagraph(title, keywords, i, english);
  } else {
    const int sections = int(jsonNumberOf(script, "section", 3, 1, 10));
    const qint64 sectionWords = jsonNumberOf(script, "section_words", 300, 0, kMaxWrittenChars);
    // With the default of 300 words this gives 2 paragraphs per section, at most 10.
    const int paragraphs = int(std::clamp<qint64>(sectionWords / 150, 1, 10));
    for (int s = 0; s < sections; ++s) {
      // For section index 1 this gives "Part 2: X" in English or "X（2）" in Chinese. The heading is
      // escaped as a whole on the next line.
      const QString heading = english ? QStringLiteral("Part %1: %2").arg(s + 1).arg(title)
                                      : QStringLiteral("%1（%2）").arg(title).arg(s + 1);
      content += QStringLiteral("<h2>%1</h2>").arg(escapeHtml(heading));
      for (int i = 0; i < paragraphs; ++i)
        content += writtenParagraph(title, keywords, s + i, english);
    }
  }
  return ok({{"content", content.toStdString()}});
}

// ---- translation -----------------------------------------------------------------------------

// The languages of translation provider `name` as "ai.trans.lan" lists them.
QSet<QString> translationLanguages(Call &call, const QString &name, bool source)
{
  // If no "ai.trans.lan" handler is registered, the set is empty and aiTrans refuses every
  // language.
  const Handler *languages = call.backend.registry().find(QStringLiteral("ai.trans.lan"));
  if (!languages)
    return {};
  const Json request = {{"name", name.toStdString()}, {"is_from", source ? "true" : "false"}};
  // The inner call shares the backend and database of the outer one but carries the built request.
  // is_from is sent as the string "true" or "false".
  Call inner(call.backend, request, call.db);
  QSet<QString> ids;
  // A reply without "lan_list" gives no languages. Each id is read with jsonTextOf, so numeric ids
  // are compared as decimal strings.
  for (const Json &language : (*languages)(inner).value("lan_list", Json::array()))
    ids.insert(jsonTextOf(language, "id"));
  return ids;
}

Json aiTrans(Call &call)
{
  const QString name = call.needNonEmpty("trans_name").trimmed();
  const QString query = call.needText("query");
  const QString from = call.needNonEmpty("from").trimmed();
  const QString to = call.needNonEmpty("to").trimmed();
  // When several accounts share a name, the one with the lowest id decides. Its status must be
  // exactly 1.
  QSqlQuery account = call.query(
      QStringLiteral("SELECT status FROM api_accounts WHERE type = 'trans' AND name = ? ORDER BY id LIMIT 1"), {name});
  if (!account.next())
    reject(NotFoundCode, QStringLiteral("翻译接口不存在：%1").arg(name.left(32)));
  if (account.value(0).toLongLong() != 1)
    reject(BadRequestCode, QStringLiteral("请先在接口设置中填写%1的密钥").arg(name.left(32)));
  // The source and target languages are checked with separate handler calls.
  if (!translationLanguages(call, name, true).contains(from))
    reject(BadRequestCode, QStringLiteral("不支持的源语言：%1").arg(from.left(16)));
  if (!translationLanguages(call, name, false).contains(to))
    reject(BadRequestCode, QStringLiteral("不支持的目标语言：%1").arg(to.left(16)));
  // An empty query is accepted only after every check has passed.
  if (query.isEmpty())
    return ok({{"res", ""}});
  // Marked with the target language, so the operator can see what went through the translation.
  return ok({{"res", QStringLiteral("[%1] %2").arg(to, query).toStdString()}});
}

// ---- insertion -------------------------------------------------------------------------------

// Where something may go into a text: after each block (a paragraph, a heading, ...) of HTML, or
// after each line of plain text; `chars` is the readable length of the block.
struct Block {
  // Offset in the content just past the block's closing tag or newline, which is where a piece is
  // inserted.
  qsizetype end = 0;
  // Readable length of the span from the previous block's end to this one, so any text between
  // blocks counts toward this block.
  qsizetype chars = 0;
  // True when the closing tag is an h2, used by imageInsert's heading mode.
  bool heading2 = false;
};

QList<Block> blocksOf(const QString &content)
{
  // Only closing tags are matched. A nested close, such as a </p> inside a </div>, ends a block of
  // its own.
  static const QRegularExpression blockEnd(QStringLiteral("</(p|div|h[1-6]|ul|ol|table|blockquote|pre)\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
  QList<Block> blocks;
  qsizetype from = 0;
  for (auto it = blockEnd.globalMatch(content); it.hasNext();) {
    const auto m = it.next();
    blocks.append({m.capturedEnd(), plainTextOfHtml(content.mid(from, m.capturedEnd() - from)).size(),
                   m.captured(1).compare(u"h2", Qt::CaseInsensitive) == 0});
    from = m.capturedEnd();
  }
  // If any closing tag was found, the content is treated as HTML and lines are ignored.
  if (!blocks.isEmpty())
    return blocks;
  // Each newline ends a line block whose end lies just after the newline.
  for (qsizetype at = content.indexOf(u'\n'); at >= 0; at = content.indexOf(u'\n', at + 1)) {
    blocks.append({at + 1, plainTextOfHtml(content.mid(from, at + 1 - from)).size(), false});
    from = at + 1;
  }
  // Trailing text after the last newline becomes the final block. Empty content gives one block
  // ending at 0, so a piece goes at the start.
  if (from < content.size() || blocks.isEmpty())
    blocks.append({content.size(), plainTextOfHtml(content.mid(from)).size(), false});
  return blocks;
}

// The blocks after which one more piece goes: one per `every` readable characters, at most
// `limit`; at least the first block when the text is shorter than that.
QList<qsizetype> spacedPositions(const QList<Block> &blocks, qint64 every, int limit)
{
  QList<qsizetype> positions;
  qint64 since = 0;
  for (const Block &block : blocks) {
    since += block.chars;
    // The count carries across blocks and starts again after each chosen block. With every 100 and
    // blocks of 60, 50, 30 and 80 characters, the second and fourth blocks are chosen.
    if (since >= every && positions.size() < limit) {
      positions << block.end;
      since = 0;
    }
  }
  // With a limit of 0, no position is returned.
  if (positions.isEmpty() && !blocks.isEmpty() && limit > 0)
    positions << blocks.first().end;
  return positions;
}

QString insertedAt(const QString &content, const QList<qsizetype> &positions, const QStringList &pieces)
{
  QString out;
  qsizetype from = 0;
  int n = 0;
  for (qsizetype at : positions) {
    // Positions come in block order, so they rise and each slice runs forward.
    out += content.mid(from, at - from);
    // Pieces are reused in turn: three positions and two pieces give A, B, A. Callers refuse an
    // empty list before getting here.
    out += pieces.at(n++ % pieces.size());
    from = at;
  }
  out += content.mid(from);
  return out;
}

QString pictureTag(const QString &url, const QString &alt, const QString &align)
{
  // Alignment is checked by the caller and set on the wrapping paragraph.
  const QString style = align.isEmpty() ? QString() : QStringLiteral(" style=\"text-align:%1\"").arg(align);
  return QStringLiteral("<p%1><img src=\"%2\" alt=\"%3\"></p>").arg(style, escapeHtml(url), escapeHtml(alt));
}

QString pictureUrl(const Call &call, const QString &path)
{
  // A loopback URL built from the backend's own port and the path. Escaping happens in pictureTag.
  return QStringLiteral("http://127.0.0.1:%1%2").arg(call.backend.port()).arg(path);
}

Json imageInsert(Call &call)
{
  const QString content = call.needText("content");
  const QList<qint64> albumIds = call.intList("album_ids");
  const qint64 every = call.optInt("every").value_or(0);
  const bool byHeadings = call.boolean("replace", false);
  const QString align = call.text("align").trimmed();
  // A value of 0 means no spacing. Negative values are refused.
  if (every < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: every"));
  if (!QStringList{QString(), QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")}.contains(
          align))
    reject(BadRequestCode, QStringLiteral("参数错误: align"));
  QStringList keywords;
  for (const QString &k : call.list("keywords"))
    if (!k.trimmed().isEmpty())
      keywords << k.trimmed();

  // The pictures: made by an AI image account (one negative id), or those of the albums.
  QStringList urls;
  // The first negative id selects generation, and its negation is the account id. For example,
  // [-7, 3] uses account 7, and album 3 is ignored.
  const auto generated = std::find_if(albumIds.cbegin(), albumIds.cend(), [](qint64 id) { return id < 0; });
  if (generated != albumIds.cend()) {
    const Json account = apiAccountRecord(call, -*generated);
    if (account.is_null() || account.value("type", std::string()) != "image")
      reject(NotFoundCode, QStringLiteral("AI配图账号不存在，请重新选择"));
    if (account.value("status", 0) != 1)
      reject(BadRequestCode, QStringLiteral("AI配图账号尚未设置，请先填写密钥"));
    // Generation always returns the single generated sample picture.
    urls << pictureUrl(call, QString::fromUtf8(samplePictures[3].path));
  } else {
    // No album ticked takes from the whole library.
    Filter filter;
    if (!albumIds.isEmpty())
      filter.idIn(QStringLiteral("album_id"), albumIds);
    // Every named album must exist before any image is read.
    for (qint64 id : albumIds) {
      QSqlQuery album = call.query(QStringLiteral("SELECT 1 FROM image_albums WHERE id = ?"), {id});
      if (!album.next())
        reject(NotFoundCode, QStringLiteral("相册不存在或已删除"));
    }
    // Ordering by id keeps the picture order, and so the output, the same for the same request.
    QSqlQuery images =
        call.query(QStringLiteral("SELECT path FROM album_images") + filter.where() + QStringLiteral(" ORDER BY id"),
                   filter.values());
    while (images.next())
      urls << pictureUrl(call, images.value(0).toString());
  }
  if (urls.isEmpty())
    reject(BadRequestCode, QStringLiteral("所选图库中没有图片"));

  const QList<Block> blocks = blocksOf(content);
  QList<qsizetype> positions;
  // In heading mode, a picture goes after each h2, up to the cap.
  if (byHeadings)
    for (const Block &block : blocks)
      if (block.heading2 && positions.size() < kMaxInsertions)
        positions << block.end;
  // Spacing is used when heading mode is off or finds no h2. With every at 0 there is no fallback,
  // and the next check refuses the request.
  if (positions.isEmpty() && every > 0)
    positions = spacedPositions(blocks, every, kMaxInsertions);
  if (positions.isEmpty())
    reject(BadRequestCode, QStringLiteral("文章中没有可以配图的位置，请设置按字数配图"));

  QStringList pictures;
  // One tag per picture, with the alt text taken from the keywords in turn by picture index. With
  // more positions than pictures, insertedAt repeats them: 2 pictures over 5 positions give 1, 2,
  // 1, 2, 1.
  for (int i = 0; i < urls.size(); ++i)
    pictures << pictureTag(urls.at(i), keywords.isEmpty() ? QString() : keywords.at(i % keywords.size()), align);
  return ok({{"res", insertedAt(content, positions, pictures).toStdString()}});
}

Json codeInsert(Call &call)
{
  const QString content = call.needText("content");
  const QList<qint64> groupIds = call.intList("gid_list");
  // By default, one snippet after the first block that ends 100 readable characters in, or after
  // the first block of a shorter text.
  const qint64 every = call.optInt("every").value_or(100);
  const qint64 most = call.optInt("max").value_or(1);
  if (every < 1)
    reject(BadRequestCode, QStringLiteral("插入间隔必须大于0"));
  if (most < 1)
    reject(BadRequestCode, QStringLiteral("每篇文章至少插入1条代码"));
  // Groups are checked one by one before any snippet is read.
  for (qint64 id : groupIds) {
    QSqlQuery group = call.query(QStringLiteral("SELECT 1 FROM code_groups WHERE id = ?"), {id});
    if (!group.next())
      reject(NotFoundCode, QStringLiteral("代码分组不存在或已删除"));
  }
  // No group chosen takes from every group.
  Filter filter;
  if (!groupIds.isEmpty())
    filter.idIn(QStringLiteral("gid"), groupIds);
  QSqlQuery snippets =
      call.query(QStringLiteral("SELECT content FROM code_snippets") + filter.where() + QStringLiteral(" ORDER BY id"),
                 filter.values());
  QStringList pieces;
  while (snippets.next())
    pieces << snippets.value(0).toString();
  if (pieces.isEmpty())
    reject(BadRequestCode, QStringLiteral("所选分组中没有代码"));
  // The limit is the smaller of "max" and the cap. Snippet HTML is spliced as stored, unlike
  // picture tags, which are built and escaped here.
  const QList<qsizetype> positions =
      spacedPositions(blocksOf(content), every, int(std::min<qint64>(most, kMaxInsertions)));
  return ok({{"res", insertedAt(content, positions, pieces).toStdString()}});
}

// ---- samples ---------------------------------------------------------------------------------

void seedAlbumAndSnippets(Call &call)
{
  // All seeded rows share one timestamp.
  const qint64 now = nowSecs();
  QSqlQuery album =
      call.query(QStringLiteral("INSERT INTO image_albums (name, thumbnail, created_at) VALUES (?, ?, ?)"),
                 {QStringLiteral("风景图库"), QString::fromUtf8(samplePictures[0].path), now});
  // The new album's id links the three images that follow.
  const qint64 albumId = album.lastInsertId().toLongLong();
  const char *const names[] = {"湖光", "山林", "晚霞"};
  // Only the first three samples go into the album; the fourth stays for AI generation.
  for (int i = 0; i < 3; ++i)
    call.query(QStringLiteral("INSERT INTO album_images (album_id, name, path, created_at) VALUES (?, ?, ?, ?)"),
               {albumId, QString::fromUtf8(names[i]), QString::fromUtf8(samplePictures[i].path), now});
  QSqlQuery group = call.query(QStringLiteral("INSERT INTO code_groups (name, created_at) VALUES (?, ?)"),
                               {QStringLiteral("推广代码"), now});
  const qint64 groupId = group.lastInsertId().toLongLong();
  // Pairs of title and HTML content for the two seeded snippets.
  const char *const snippets[][2] = {
      {"咨询按钮", "<div class=\"promo\"><a href=\"/contact\">在线咨询</a></div>"},
      {"关注提示", "<div class=\"promo\">关注我们，获取更多实用内容。</div>"},
  };
  for (const auto &snippet : snippets)
    call.query(QStringLiteral("INSERT INTO code_snippets (gid, title, content, created_at) VALUES (?, ?, ?, ?)"),
               {groupId, QString::fromUtf8(snippet[0]), QString::fromUtf8(snippet[1]), now});
}

// A small landscape: sky over hills, in the colours of `hue`.
QByteArray drawLandscape(int hue)
{
  constexpr int width = 240, height = 150;
  QList<quint32> pixels;
  pixels.reserve(width * height);
  // Adds the offset to the hue, modulo 360. The three channels follow cosines 120 degrees apart,
  // each within 60 of `lightness` and clamped to 0–255, and are packed as 0xRRGGBB. For example,
  // hue 200 at lightness 200 gives red 200 + 60·cos 200° ≈ 143.
  const auto shade = [hue](int offset, int lightness) {
    const int h = (hue + offset) % 360;
    // a soft colour wheel: the three channels follow the hue a third apart
    const auto channel = [&](int shift) {
      const double angle = (h + shift) * 3.14159265 / 180.0;
      return quint32(std::clamp(int(lightness + 60 * std::cos(angle)), 0, 255));
    };
    return (channel(0) << 16) | (channel(120) << 8) | channel(240);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The hill line sits near row 95, with a broad and a narrow sine wave. The hue shifts the
      // phase of the narrow wave.
      const double ridge = 95 + 18 * std::sin(x / 23.0) + 9 * std::sin(x / 7.0 + hue);
      // Below the line, hills use the hue plus 150 and darken with depth. Above it, the sky runs
      // from lightness 200 at the top row to 153 at row 94.
      pixels.append(y > ridge ? shade(150, 90 - (y - int(ridge)) / 3) : shade(0, 200 - y / 2));
    }
  return encodePng(width, height, pixels);
}

} // namespace

void registerArticleToolMethods(Registry &r)
{
  // The migration is numbered 10, and each sample path is served as PNG, drawn by the lambda from
  // its captured hue.
  r.addSchema(publishSchema);
  r.addMigration(10, QStringLiteral("article_tools_samples"), seedAlbumAndSnippets);
  for (const auto &picture : samplePictures)
    r.addStatic(
        QString::fromUtf8(picture.path), [hue = picture.hue] { return drawLandscape(hue); },
        QByteArrayLiteral("image/png"));

  r.add(QStringLiteral("article.title.take"), titleTake);
  r.add(QStringLiteral("article.desc.take"), descTake);
  // "keywords.take" runs the account check and returns five terms. "keyword.take" below has no
  // check and returns eight.
  r.add(QStringLiteral("article.keywords.take"), keywordsTakeWithAi);
  r.add(QStringLiteral("article.keyword.take"), keywordsTakeLocal);
  r.add(QStringLiteral("article.write"), articleWrite);
  r.add(QStringLiteral("ai.trans"), aiTrans);
  r.add(QStringLiteral("article.img.insert"), imageInsert);
  r.add(QStringLiteral("article.code.insert"), codeInsert);
}

} // namespace standin
