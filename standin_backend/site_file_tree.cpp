/*
 * Builds the file listing that a website's detail page walks, and checks and formats the paths and
 * sizes that listing uses. Each app_base keyword picks a fixed table of paths and byte sizes.
 * entriesOf flattens a table into entries: one for each file, plus one for each folder met along
 * the way, added only once and with a size of 4096. A table path ending in "/" names a folder with
 * nothing listed inside it. pathPieces splits an absolute server path and refuses pieces that
 * could step elsewhere. formatFileSize shows sizes in B, KB or MB.
 */
#include "standin_backend/site_file_tree.h"

#include <QSet>

namespace standin {

namespace {

struct TemplateFile {
  // A trailing "/" marks a folder, whose size is ignored. Every other path is a file, relative to
  // the site root, with no leading "/".
  const char *path; // a folder ends with "/"
  qint64 size;
};

const TemplateFile wordpressFiles[] = {
    {".htaccess", 523},
    {"index.php", 405},
    {"license.txt", 19915},
    {"robots.txt", 67},
    {"wp-config.php", 3276},
    {"wp-login.php", 51367},
    {"wp-admin/admin.php", 12009},
    {"wp-admin/index.php", 7385},
    {"wp-admin/css/", 0},
    {"wp-admin/images/", 0},
    {"wp-admin/js/", 0},
    {"wp-content/index.php", 28},
    {"wp-content/languages/", 0},
    {"wp-content/plugins/index.php", 28},
    {"wp-content/plugins/akismet/akismet.php", 2597},
    {"wp-content/plugins/akismet/readme.txt", 7813},
    {"wp-content/themes/index.php", 28},
    {"wp-content/themes/twentytwentyfour/functions.php", 5734},
    {"wp-content/themes/twentytwentyfour/style.css", 1238},
    {"wp-content/themes/twentytwentyfour/theme.json", 28145},
    {"wp-content/themes/twentytwentyfour/screenshot.png", 614231},
    {"wp-content/themes/twentytwentyfour/templates/home.html", 468},
    {"wp-content/themes/twentytwentyfour/templates/single.html", 1317},
    {"wp-content/uploads/2025/06/banner.jpg", 186342},
    {"wp-content/uploads/2025/06/logo.png", 12877},
    {"wp-includes/functions.php", 276455},
    {"wp-includes/version.php", 1043},
    {"wp-includes/css/", 0},
    {"wp-includes/js/", 0},
};

const TemplateFile zblogFiles[] = {
    {"index.php", 544},
    {"feed.php", 1096},
    {"search.php", 932},
    {"robots.txt", 54},
    {"zb_system/login.php", 4186},
    {"zb_system/admin/index.php", 3920},
    {"zb_system/css/admin2.css", 24117},
    {"zb_system/function/c_system_base.php", 39671},
    {"zb_users/c_option.php", 1802},
    {"zb_users/theme/default/template/index.php", 1650},
    {"zb_users/theme/default/style/default.css", 18990},
    {"zb_users/plugin/AppCentre/main.php", 7024},
    {"zb_users/upload/2025/06/cover.jpg", 98213},
    {"zb_users/cache/", 0},
};

const TemplateFile eyoucmsFiles[] = {
    {"index.php", 1228},
    {"login.php", 1560},
    {"robots.txt", 86},
    {"application/config.php", 9472},
    {"application/admin/controller/Index.php", 20133},
    {"application/home/controller/Index.php", 4511},
    {"core/library/think/App.php", 21840},
    {"data/conf/version.txt", 8},
    {"data/cache/", 0},
    {"public/static/common/js/eyou.js", 13328},
    {"public/upload/allimg/20250612/banner.jpg", 214566},
    {"template/pc/index.htm", 8740},
    {"template/pc/lists_article.htm", 5521},
};

const TemplateFile plainFiles[] = {
    {"index.html", 2048},           {"404.html", 1024},          {"robots.txt", 48},
    {"static/css/style.css", 8421}, {"static/js/main.js", 3317}, {"static/images/logo.png", 9842},
};

template <size_t N>
QList<SiteFileEntry> entriesOf(const TemplateFile (&files)[N])
{
  QList<SiteFileEntry> entries;
  QSet<QString> folders;
  // Adds the first count prefixes of pieces as folders, shortest first, so a parent always comes
  // before its children. folders remembers each joined prefix, so a folder shared by many files
  // appears once. Example: pieces a, b, x.php with count 2 adds ("", "a") and then ("a", "b").
  const auto addFolders = [&](const QStringList &pieces, qsizetype count) {
    for (qsizetype i = 1; i <= count; ++i) {
      const QString folder = pieces.mid(0, i).join(u'/');
      if (folders.contains(folder))
        continue;
      folders.insert(folder);
      // The fields are dir, name, isDir and size. dir is the prefix without this piece, and every
      // folder gets 4096 bytes.
      entries.append({pieces.mid(0, i - 1).join(u'/'), pieces[i - 1], true, 4096});
    }
  };
  for (const TemplateFile &file : files) {
    const QString path = QString::fromLatin1(file.path);
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (path.endsWith(u'/')) {
      addFolders(pieces, pieces.size());
      continue;
    }
    // A file adds only its parent folders (one piece fewer), then itself under its parent. A root
    // file gets dir "" because mid(0, 0) joins to the empty text.
    addFolders(pieces, pieces.size() - 1);
    entries.append({pieces.mid(0, pieces.size() - 1).join(u'/'), pieces.last(), false, file.size});
  }
  return entries;
}

} // namespace

QList<SiteFileEntry> siteFileTemplate(const QString &appBase)
{
  // Trimmed and lower-cased, so spacing or capitals in app_base still match. Anything unknown, the
  // empty text included, gets the plain static-page table.
  const QString base = appBase.trimmed().toLower();
  if (base == u"wordpress")
    return entriesOf(wordpressFiles);
  if (base == u"zblog")
    return entriesOf(zblogFiles);
  if (base == u"eyoucms")
    return entriesOf(eyoucmsFiles);
  return entriesOf(plainFiles);
}

std::optional<QStringList> pathPieces(const QString &path)
{
  // Refuses relative paths, backslashes and NUL before splitting. After the split "/a//b/" gives
  // a, b, and "/" gives an empty list, which stands for the root.
  if (!path.startsWith(u'/') || path.contains(u'\\') || path.contains(QChar(0)))
    return std::nullopt;
  const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
  for (const QString &piece : pieces)
    if (piece == u"." || piece == u"..")
      return std::nullopt;
  return pieces;
}

QString defaultSiteRoot(const QString &mainDomain)
{
  return QStringLiteral("/www/wwwroot/") + mainDomain;
}

QString formatFileSize(qint64 bytes)
{
  // Thresholds at powers of 1024, with two decimals above bytes: 405 gives "405 B", 3276 gives
  // "3.20 KB" and 614231 gives "599.83 KB". Sizes of a GB and more still show in MB.
  if (bytes < 1024)
    return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1024 * 1024)
    return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
  return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
}

} // namespace standin
