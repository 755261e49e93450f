#pragma once

#include "standin_backend/standin.h"

// What the tools of one website share (editing it, its back-office account, importing from a
// server's panel, its files, exporting it as a site pack): the website's row and the checks
// before a tool touches it.
namespace standin {

inline std::string s(const QString &text)
{
  return text.toStdString();
}

// The name of server `hostId`; refused when it does not exist.
QString requireHost(const Call &call, qint64 hostId);

struct SiteRow {
  qint64 id = 0;
  qint64 hostId = 0;
  QString mainDomain;
  QString root;
  QString appBase;
  qint64 status = 0;
  QString msg;
  qint64 createdAt = 0;
};

// The columns `siteRowOf` reads, in its order, as a SELECT on websites.
extern const QString siteRowColumns;
SiteRow siteRowOf(const QSqlQuery &q);

// The website `webId` with its tasks settled; refused when it does not exist.
SiteRow requireSite(const Call &call, qint64 webId);
// Refused while the website runs a task.
void requireIdle(const SiteRow &site);
// The answer that hands the website's record back.
Json siteAnswer(const Call &call, qint64 webId);

} // namespace standin
