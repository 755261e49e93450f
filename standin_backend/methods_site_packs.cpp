/*
 * Serves the site-pack methods: the built-in catalogue of basic and online (agent) packs, the
 * user's local packs imported from .hpk.gz files, and named groups of local packs.
 * registerSitePackMethods installs the tables and seed rows, the catalogue pictures and every
 * method under its name. Each method reads its parameters from a Call, runs its queries through
 * it, and answers with ok(...) or stops with reject(...). Rows from all three pack tables become
 * the same map through packMap, so every query feeding it must keep the column order id, name,
 * md5, version, base, descr, image. Groups store md5s that are joined to app_pack whenever a group
 * is listed or counted.
 */
#include "standin_backend/clock.h"
#include "standin_backend/site_pack_pictures.h"
#include "standin_backend/standin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace standin {

namespace {

// Checked on import and appended to catalogue download paths; an import named "shop.hpk.gz" gets
// the pack name "shop".
const QString packSuffix = QStringLiteral(".hpk.gz");
// Upper bound for page_size in the agent search, whose default page is 50.
constexpr qint64 maxPageSize = 100;

// The catalogue (basic and online packs) belongs to the build: it is written again at every start,
// so a database from an earlier build shows the current catalogue. Local packs are the user's.
const char *const schema[] = {
    R"(CREATE TABLE IF NOT EXISTS app_basic (
       id INTEGER PRIMARY KEY, sort INTEGER NOT NULL, name TEXT NOT NULL, md5 TEXT NOT NULL UNIQUE,
       version TEXT NOT NULL, base TEXT NOT NULL, descr TEXT NOT NULL, image TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS app_agent_cate (
       id INTEGER PRIMARY KEY, sort INTEGER NOT NULL, name TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS app_agent (
       id INTEGER PRIMARY KEY, cid INTEGER NOT NULL, sort INTEGER NOT NULL, name TEXT NOT NULL,
       md5 TEXT NOT NULL UNIQUE, version TEXT NOT NULL, base TEXT NOT NULL, descr TEXT NOT NULL,
       image TEXT NOT NULL, preview TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS app_pack (
       id INTEGER PRIMARY KEY AUTOINCREMENT, md5 TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
       version TEXT NOT NULL DEFAULT '', base TEXT NOT NULL DEFAULT '', descr TEXT NOT NULL DEFAULT '',
       image TEXT NOT NULL DEFAULT '', path TEXT NOT NULL, size INTEGER NOT NULL, add_time INTEGER NOT NULL))",
    // Groups of local packs. Members are kept by md5, so a pack deleted and imported again is back in
    // its groups; what a group lists and counts is only the packs that are present.
    R"(CREATE TABLE IF NOT EXISTS app_group (
       id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, add_time INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS app_group_pack (
       group_id INTEGER NOT NULL REFERENCES app_group(id) ON DELETE CASCADE, md5 TEXT NOT NULL,
       sort INTEGER NOT NULL, PRIMARY KEY (group_id, md5)))",

    R"(INSERT OR REPLACE INTO app_basic VALUES
       (1, 1, 'WordPress企业官网', 'fb71fbf63fa81570fff032e294f54eb9', '25.06.18', 'WordPress',
        '响应式企业官网模板，含产品中心、新闻动态与在线留言', '/static/site_packs/basic_wp.png'),
       (2, 2, 'ZBlog资讯博客', '3964b9165804e7fdf4fb144b7ebb47d6', '25.05.02', 'ZBlog',
        '轻量资讯博客模板，文章列表清晰，适合内容站', '/static/site_packs/basic_zblog.png'),
       (3, 3, 'EYouCms外贸商城', '7e57ccf8b5790d6587b691a2385146ed', '25.04.21', 'EYouCms',
        '外贸展示商城模板，产品网格与询盘表单', '/static/site_packs/basic_eyou.png'))",
    R"(INSERT OR REPLACE INTO app_agent_cate VALUES
       (1, 1, '企业官网'), (2, 2, '新闻资讯'), (3, 3, '个人博客'), (4, 4, '电商商城'), (5, 5, '导航目录'))",
    R"(INSERT OR REPLACE INTO app_agent VALUES
       (1, 1, 1, '科技公司官网', '939f09755f72de120b61df2e033ce7ca', '25.07.01', 'WordPress',
        '科技类企业官网，蓝色主调，含解决方案与案例展示', '/static/site_packs/agent_1.png', ''),
       (2, 2, 2, '本地新闻门户', 'f8593a0239fd1246735158fdd4261a5c', '25.06.22', 'ZBlog',
        '城市资讯门户，多栏目文章列表与热门排行', '/static/site_packs/agent_2.png', ''),
       (3, 3, 3, '生活随笔博客', 'ac35f18beff26b5607b8e5339f3f5e9d', '', 'ZBlog',
        '简洁的个人博客，侧栏含作者介绍与标签云', '/static/site_packs/agent_3.png', ''),
       (4, 4, 4, '家居用品商城', '34570ef8317ef0f45910bf6f55e09843', '25.05.30', 'EYouCms',
        '家居类产品展示商城，支持分类筛选', '/static/site_packs/agent_4.png', ''),
       (5, 5, 5, '网址导航站', 'b1b17f0dcd97038297c10e95acf8e0c0', '25.05.12', 'WordPress',
        '分类网址导航，含常用工具与站点收录', '/static/site_packs/agent_5.png', ''),
       (6, 1, 6, '教育培训机构', '3a982169c5c1d93c970d6a72f296ead8', '25.04.28', 'WordPress',
        '培训机构官网，课程展示与在线报名', '/static/site_packs/agent_6.png', ''),
       (7, 2, 7, '财经快讯站', '87c40f0595475b8b6f5e6a49fb822ce1', '25.04.09', 'ZBlog',
        '财经资讯站，快讯滚动与专题聚合', '/static/site_packs/agent_7.png', ''),
       (8, 4, 8, '生鲜果蔬商城', '6277ee0402913b376260470b9598e354', '25.03.26', 'EYouCms',
        '生鲜电商展示站，商品网格与促销横幅', '/static/site_packs/agent_8.png', ''))",
};

// Pictures of the catalogue (hue, page layout) and of the two start tiles, drawn when first asked for.
void addSamplePictures(Registry &r)
{
  // Hue and layout are handed to drawPackCover as they stand.
  struct Cover {
    const char *path;
    int hue;
    int layout;
  };
  // These paths must match the image column of the seed rows, or the catalogue lists a picture
  // address this backend does not serve.
  const Cover covers[] = {
      {"/static/site_packs/basic_wp.png", 212, 0},  {"/static/site_packs/basic_zblog.png", 150, 1},
      {"/static/site_packs/basic_eyou.png", 24, 2}, {"/static/site_packs/agent_1.png", 200, 0},
      {"/static/site_packs/agent_2.png", 4, 1},     {"/static/site_packs/agent_3.png", 280, 1},
      {"/static/site_packs/agent_4.png", 32, 2},    {"/static/site_packs/agent_5.png", 172, 0},
      {"/static/site_packs/agent_6.png", 236, 2},   {"/static/site_packs/agent_7.png", 332, 0},
      {"/static/site_packs/agent_8.png", 96, 2},
  };
  // The lambda captures the cover by value, because it is run after this loop has ended.
  for (const Cover &cover : covers)
    r.addStatic(
        QString::fromLatin1(cover.path), [cover] { return drawPackCover(cover.hue, cover.layout); },
        QByteArrayLiteral("image/png"));
  r.addStatic(
      QStringLiteral("/logo/ai.png"), [] { return drawAiPicture(); }, QByteArrayLiteral("image/png"));
  r.addStatic(
      QStringLiteral("/logo/rand.png"), [] { return drawRandomPicture(); }, QByteArrayLiteral("image/png"));
}

// Stored picture paths become addresses on this backend; outside addresses stay as they are.
QString pictureAddress(Call &call, const QString &stored)
{
  if (!stored.startsWith(QLatin1Char('/')))
    return stored;
  return QStringLiteral("http://127.0.0.1:%1%2").arg(call.backend.port()).arg(stored);
}

// Json values here are built from std::string, so every text column goes through this.
std::string s(const QVariant &value)
{
  return value.toString().toStdString();
}

// A pack row (id, name, md5, version, base, descr, image) as the pack map of the lists.
Json packMap(Call &call, const QSqlQuery &q)
{
  // Columns are read by position 0 to 6; callers that need more select them after position 6 and
  // read them themselves.
  return Json{{"id", q.value(0).toLongLong()},
              {"name", s(q.value(1))},
              {"md5", s(q.value(2))},
              {"version", s(q.value(3))},
              {"base", s(q.value(4))},
              {"desc", s(q.value(5))},
              {"image", pictureAddress(call, q.value(6).toString()).toStdString()}};
}

// The whole basic catalogue, ordered by sort and then id, without paging.
Json searchBasic(Call &call)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, name, md5, version, base, descr, image FROM app_basic ORDER BY sort, id"));
  Json list = Json::array();
  while (q.next())
    list.push_back(packMap(call, q));
  return ok({{"app_list", std::move(list)}});
}

Json searchAgentCategories(Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name FROM app_agent_cate ORDER BY sort, id"));
  Json list = Json::array();
  while (q.next())
    list.push_back(Json{{"id", q.value(0).toLongLong()}, {"name", s(q.value(1))}});
  return ok({{"cate_list", std::move(list)}});
}

Json searchAgent(Call &call)
{
  // The page size falls back to 50 and is bounded by maxPageSize. The values are read from the
  // "page" and "page_size" parameters.
  const Paging page = call.paging(50, maxPageSize, "page", "page_size");
  // `re_index` asks a real backend to refresh its copy of the online catalogue; the stand-in's
  // catalogue is built in, so the flag is read for its type only.
  call.boolean("re_index");
  // An empty or absent cid_list leaves the filter empty, so every category is counted and listed.
  Filter filter;
  if (const QList<qint64> categories = call.intList("cid_list"); !categories.isEmpty())
    filter.idIn(QStringLiteral("cid"), categories);

  // The total uses the same filter without LIMIT, so it counts the matches on all pages, not only
  // this one.
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM app_agent") + filter.where(), filter.values());
  const qint64 total = count.next() ? count.value(0).toLongLong() : 0;

  // Filter values come first and limit and offset last, in the order of the placeholders in the
  // built SQL.
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, name, md5, version, base, descr, image, preview, cid FROM app_agent") +
                     filter.where() + QStringLiteral(" ORDER BY sort, id LIMIT ? OFFSET ?"),
                 filter.values() + QVariantList{page.limit, page.offset});
  Json list = Json::array();
  while (q.next()) {
    Json pack = packMap(call, q);
    pack["preview"] = s(q.value(7));
    pack["cid"] = q.value(8).toLongLong();
    // Marks the map as an online pack. Basic and local lists leave this key out.
    pack["is_agent"] = true;
    list.push_back(std::move(pack));
  }
  return ok({{"total", total}, {"app_list", std::move(list)}});
}

Json searchLocal(Call &call)
{
  // Newest imports first, since AUTOINCREMENT ids only grow.
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name, md5, version, base, descr, image, size, add_time "
                                          "FROM app_pack ORDER BY id DESC"));
  Json list = Json::array();
  while (q.next()) {
    Json pack = packMap(call, q);
    pack["size"] = q.value(7).toLongLong();
    pack["add_time"] = q.value(8).toLongLong();
    list.push_back(std::move(pack));
  }
  return ok({{"app_pack_list", std::move(list)}});
}

// The MD5 of a file read in blocks; empty when it cannot be read.
QString fileMd5(QFile &file)
{
  // addData reads the open file to its end and returns false on a read failure, which becomes the
  // empty result.
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file))
    return {};
  return QString::fromLatin1(hash.result().toHex());
}

Json addLocal(Call &call)
{
  // Checks run from cheapest to costliest: path, then kind, then name, then the first bytes, then
  // the full hash. The first check that fails decides the error code.
  const QString path = call.needNonEmpty("pack_path");
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.exists())
    reject(NotFoundCode, QStringLiteral("站包文件不存在"));
  if (!info.isFile())
    reject(BadRequestCode, QStringLiteral("站包路径不是文件"));
  const QString fileName = info.fileName();
  // A file named only ".hpk.gz" is refused, because it would leave an empty pack name.
  if (!fileName.endsWith(packSuffix) || fileName.size() == packSuffix.size())
    reject(BadRequestCode, QStringLiteral("站包格式错误，只能导入.hpk.gz文件"));

  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly))
    reject(BadRequestCode, QStringLiteral("无法读取站包文件"));
  // 1f 8b are the gzip magic bytes; a file with another start is refused before it is hashed.
  if (file.read(2) != QByteArrayLiteral("\x1f\x8b"))
    reject(BadRequestCode, QStringLiteral("站包文件已损坏，不是有效的站包"));
  // Back to the start, so the hash covers the two bytes already read.
  file.seek(0);
  const QString md5 = fileMd5(file);
  if (md5.isEmpty())
    reject(BadRequestCode, QStringLiteral("无法读取站包文件"));

  const QString name = fileName.chopped(packSuffix.size());
  QSqlQuery existing = call.query(QStringLiteral("SELECT id FROM app_pack WHERE md5 = ?"), {md5});
  // A pack is known by its content's MD5. Importing the same content from another place only moves
  // path and size, and keeps the name and add_time.
  if (existing.next()) {
    call.query(QStringLiteral("UPDATE app_pack SET path = ?, size = ? WHERE md5 = ?"),
               {info.absoluteFilePath(), info.size(), md5});
    return ok({{"msg", "该站包已导入过，已更新站包位置"}});
  }
  // version, base and image take their empty defaults.
  call.query(QStringLiteral("INSERT INTO app_pack (md5, name, descr, path, size, add_time) VALUES (?, ?, ?, ?, ?, ?)"),
             {md5, name, QStringLiteral("本地导入的站包"), info.absoluteFilePath(), info.size(), nowSecs()});
  return ok({{"msg", "站包导入成功"}});
}

Json deleteLocal(Call &call)
{
  const QString md5 = call.needNonEmpty("md5");
  // Only the listing goes: the pack file is the user's own and stays where it was dropped from.
  QSqlQuery q = call.query(QStringLiteral("DELETE FROM app_pack WHERE md5 = ?"), {md5});
  // An md5 that matched no row is reported as not found. Group memberships with this md5 are left
  // in app_group_pack.
  if (q.numRowsAffected() < 1)
    reject(NotFoundCode, QStringLiteral("站包不存在或已删除"));
  return ok({{"msg", "删除成功"}});
}

// ---- pack paths ------------------------------------------------------------------------------

// Where the backend keeps a catalogue pack once it has fetched it. The stand-in fetches nothing:
// it names the place a real backend would use.
QString downloadedPackPath(Call &call, const QString &md5)
{
  // For example, md5 abc gives <dataFolder>/packs/abc.hpk.gz.
  return call.backend.dataFolder() + QStringLiteral("/packs/") + md5 + packSuffix;
}

bool catalogueHas(Call &call, const QString &table, const QString &md5)
{
  // The table name is joined into the SQL text. In this file it is only ever one of the literal
  // table names.
  return call.query(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE md5 = ?"), {md5}).next();
}

Json getPackPath(Call &call)
{
  const QString md5 = call.needNonEmpty("md5");
  // is_basic is read but its value is unused; only is_agent picks which catalogue is tried first.
  call.boolean("is_basic");
  const bool agent = call.boolean("is_agent");
  // A local import wins over a catalogue entry with the same md5 and answers with its stored path.
  QSqlQuery local = call.query(QStringLiteral("SELECT path FROM app_pack WHERE md5 = ?"), {md5});
  if (local.next())
    return ok({{"pack_path", s(local.value(0))}});
  const QString first = agent ? QStringLiteral("app_agent") : QStringLiteral("app_basic");
  const QString second = agent ? QStringLiteral("app_basic") : QStringLiteral("app_agent");
  // Both catalogue tables are tried. The answer is the same download path whichever table holds
  // the md5.
  if (catalogueHas(call, first, md5) || catalogueHas(call, second, md5))
    return ok({{"pack_path", downloadedPackPath(call, md5).toStdString()}});
  reject(NotFoundCode, QStringLiteral("站包文件不存在，请重新上传。"));
}

// ---- pack groups -----------------------------------------------------------------------------

// The md5s of a group's packs that are present, in the order they were ticked.
QStringList groupMd5s(Call &call, qint64 id)
{
  // The join drops members whose pack was deleted; sort keeps the order in which the md5s were
  // saved.
  QSqlQuery q = call.query(QStringLiteral("SELECT gp.md5 FROM app_group_pack gp JOIN app_pack p ON p.md5 = gp.md5 "
                                          "WHERE gp.group_id = ? ORDER BY gp.sort"),
                           {id});
  QStringList md5s;
  while (q.next())
    md5s.append(q.value(0).toString());
  return md5s;
}

Json groupMap(Call &call, qint64 id, bool withMd5s)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name FROM app_group WHERE id = ?"), {id});
  // A missing group id stops the call here, before its members are read.
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("站包分组不存在或已删除"));
  const QStringList md5s = groupMd5s(call, id);
  // total counts present packs only, as searchGroups does.
  Json group{{"id", id}, {"name", s(q.value(1))}, {"total", qint64(md5s.size())}};
  if (withMd5s) {
    Json list = Json::array();
    for (const QString &md5 : md5s)
      list.push_back(md5.toStdString());
    group["md5s"] = std::move(list);
  }
  return group;
}

Json searchGroups(Call &call)
{
  // The correlated subquery counts each group's present packs, so a group whose packs are all
  // deleted shows 0.
  QSqlQuery q = call.query(
      QStringLiteral("SELECT g.id, g.name, (SELECT COUNT(*) FROM app_group_pack gp JOIN app_pack p ON p.md5 = gp.md5 "
                     "WHERE gp.group_id = g.id) FROM app_group g ORDER BY g.id"));
  Json list = Json::array();
  while (q.next())
    list.push_back(Json{{"id", q.value(0).toLongLong()}, {"name", s(q.value(1))}, {"total", q.value(2).toLongLong()}});
  return ok({{"group_list", std::move(list)}});
}

Json getGroup(Call &call)
{
  // Unlike the list, a single group also carries its md5s.
  return ok({{"group", groupMap(call, call.needInt("id"), true)}});
}

Json saveGroup(Call &call)
{
  const QString name = call.needNonEmpty("name").trimmed();
  // The length is counted in QString units after trimming.
  if (name.size() > 50)
    reject(BadRequestCode, QStringLiteral("分组名称不能超过50个字"));
  // An absent id, or any id not above 0, creates a new group; a positive id rewrites that group.
  const qint64 id = call.has("id") ? call.needInt("id") : 0;
  QStringList md5s;
  // Empty entries and repeats are dropped and the first order is kept: ["a", "b", "a", ""] becomes
  // ["a", "b"].
  for (const QString &md5 : call.list("md5s"))
    if (!md5.isEmpty() && !md5s.contains(md5))
      md5s.append(md5);
  if (md5s.isEmpty())
    reject(BadRequestCode, QStringLiteral("请选择站包"));
  qint64 saved = id;
  // Every md5 is checked before anything is written. An existing group's membership is then
  // removed and inserted again, with sort 0 to n-1 in list order.
  call.transaction([&] {
    for (const QString &md5 : md5s)
      if (!catalogueHas(call, QStringLiteral("app_pack"), md5))
        reject(NotFoundCode, QStringLiteral("站包不存在或已删除，请刷新后重试"));
    if (id > 0) {
      if (call.query(QStringLiteral("UPDATE app_group SET name = ? WHERE id = ?"), {name, id}).numRowsAffected() < 1)
        reject(NotFoundCode, QStringLiteral("站包分组不存在或已删除"));
      call.query(QStringLiteral("DELETE FROM app_group_pack WHERE group_id = ?"), {id});
    } else {
      // The new group's id comes from lastInsertId and is used for its membership rows.
      saved = call.query(QStringLiteral("INSERT INTO app_group (name, add_time) VALUES (?, ?)"), {name, nowSecs()})
                  .lastInsertId()
                  .toLongLong();
    }
    for (qsizetype i = 0; i < md5s.size(); ++i)
      call.query(QStringLiteral("INSERT INTO app_group_pack (group_id, md5, sort) VALUES (?, ?, ?)"),
                 {saved, md5s[i], qint64(i)});
  });
  // Read back after the transaction, so the answer shows what was stored.
  return ok({{"group", groupMap(call, saved, true)}});
}

Json deleteGroup(Call &call)
{
  const qint64 id = call.needInt("id");
  call.transaction([&] {
    // Membership rows are deleted in the same transaction, before the group row.
    call.query(QStringLiteral("DELETE FROM app_group_pack WHERE group_id = ?"), {id});
    if (call.query(QStringLiteral("DELETE FROM app_group WHERE id = ?"), {id}).numRowsAffected() < 1)
      reject(NotFoundCode, QStringLiteral("站包分组不存在或已删除"));
  });
  return ok({{"msg", "删除成功"}});
}

// The local packs of the given groups, each once; the group id 0 stands for every local pack.
Json searchGroupPacks(Call &call)
{
  // If the ids contain 0, every local pack is listed and the other ids are ignored.
  const QList<qint64> ids = call.intList("g_ids");
  if (ids.isEmpty())
    reject(BadRequestCode, QStringLiteral("请选择站包分组"));
  const QString columns = QStringLiteral("SELECT id, name, md5, version, base, descr, image FROM app_pack");
  QSqlQuery q;
  if (ids.contains(0)) {
    q = call.query(columns + QStringLiteral(" ORDER BY id DESC"));
  } else {
    Filter filter;
    filter.idIn(QStringLiteral("group_id"), ids);
    // Using IN over the membership subquery lists a pack in several chosen groups only once.
    // Members whose pack was deleted match no app_pack row.
    q = call.query(columns + QStringLiteral(" WHERE md5 IN (SELECT md5 FROM app_group_pack") + filter.where() +
                       QStringLiteral(") ORDER BY id DESC"),
                   filter.values());
  }
  Json list = Json::array();
  while (q.next())
    list.push_back(packMap(call, q));
  return ok({{"app_pack_list", std::move(list)}});
}

} // namespace

void registerSitePackMethods(Registry &r)
{
  // The schema statements, including the catalogue's INSERT OR REPLACE rows, are handed over at
  // registration.
  r.addSchema(schema);
  addSamplePictures(r);

  r.add(QStringLiteral("app.basic.search"), searchBasic, Access::Reads);
  r.add(QStringLiteral("app.agent.cate.search"), searchAgentCategories, Access::Reads);
  r.add(QStringLiteral("app.agent.search"), searchAgent, Access::Reads);
  r.add(QStringLiteral("app.pack.search"), searchLocal, Access::Reads);
  // Methods that write are registered without Access::Reads.
  r.add(QStringLiteral("app.pack.add"), addLocal);
  r.add(QStringLiteral("app.pack.delete"), deleteLocal);
  r.add(QStringLiteral("app.pack.path.get"), getPackPath);
  r.add(QStringLiteral("app.group.search"), searchGroups, Access::Reads);
  r.add(QStringLiteral("app.group.get"), getGroup);
  r.add(QStringLiteral("app.group.save"), saveGroup);
  r.add(QStringLiteral("app.group.delete"), deleteGroup);
  r.add(QStringLiteral("app.group.pack.search"), searchGroupPacks, Access::Reads);
}

} // namespace standin
