#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The checks and small computations of one website's dialogs and pages, free of widgets.
namespace tarvik {

// A field's check: the value to store, or the message that refuses it.
struct FieldCheck {
  QString value;
  std::optional<QString> error;
};

// The domains of the edit dialog: separators (";", "；", ",", "，") unified to ";", spaces and line
// breaks dropped, empty pieces skipped, every piece a bindable domain, the first not a wildcard.
FieldCheck checkSiteDomains(const QString &text);
// One domain: labels of letters, digits, "-" and "_" that neither begin nor end with "-", a "*"
// only as the very first label, a last label of 2 to 6 Latin letters or CJK characters.
bool isSiteDomain(const QString &domain);
// The title: trimmed, not empty.
FieldCheck checkSiteTitle(const QString &text);

// The back-office account: at least 3 characters; the password: at least 8.
constexpr int kAdminUserMinimum = 3;
constexpr int kAdminPasswordMinimum = 8;
std::optional<QString> adminUserError(const QString &text);
std::optional<QString> adminPasswordError(const QString &text);

// Export: a version is empty or whole numbers with "." between them (at least one "."); the
// developer's site is empty or an http(s) address with something after the scheme; a cover is
// 400 to 800 pixels wide in the ratio 4:3 exactly.
bool isPackVersion(const QString &text);
bool isDeveloperSite(const QString &text);
bool isCoverSize(qint64 width, qint64 height);
// The version an export starts with: YY.MM.DD.hhmm of `now`.
QString initialPackVersion(const QDateTime &now);

// The folders of the detail page's path bar: what follows the root in `current` (the root taken
// out once), split at "/", empty pieces skipped. Nothing at the root or while nothing is listed.
QStringList pathBarPieces(const QString &root, const QString &current);
// The folder of the path bar's piece `index`: the root, "/", the pieces up to it.
QString pathBarTarget(const QString &root, const QStringList &pieces, qsizetype index);
// The path of folder `name` inside `current`; nothing for a name that would leave it (empty, ".",
// "..", or holding "/" or "\").
std::optional<QString> childFolderPath(const QString &current, const QString &name);

} // namespace tarvik
