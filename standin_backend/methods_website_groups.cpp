// Adding, renaming and deleting website groups.

#include "standin_backend/standin.h"

namespace standin {

namespace {

constexpr qsizetype kMaxGroupName = 50;

// Returns one group with its website count from a subquery; a missing id is refused.
Json groupRecord(const Call &call, qint64 gid)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT g.id, g.name, g.sort, (SELECT COUNT(*) FROM websites w WHERE w.gid = g.id) "
                                "AS total_web FROM web_groups g WHERE g.id = ?"),
                 {gid});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
  return rowToJson(q);
}

// The trimmed name must be unique among groups whose id differs from exceptId. Adding passes 0, so
// the name is compared with every group whose id is not 0.
QString requestedGroupName(const Call &call, qint64 exceptId)
{
  const QString name = call.needNonEmpty("name").trimmed();
  if (name.size() > kMaxGroupName)
    reject(BadRequestCode, QStringLiteral("分组名称不能超过50个字"));
  if (call.query(QStringLiteral("SELECT 1 FROM web_groups WHERE name = ? AND id <> ?"), {name, exceptId}).next())
    reject(BadRequestCode, QStringLiteral("分组「%1」已存在").arg(name));
  return name;
}

// Group 1 is the default group: every website without another group belongs to it.
void requireChangeableGroup(qint64 gid, const QString &refusal)
{
  // Ids 0 and below are refused along with the default group.
  if (gid <= 1)
    reject(BadRequestCode, refusal);
}

Json webGroupAdd(Call &call)
{
  qint64 gid = 0;
  // The uniqueness check and the insert share one transaction. The new group's sort is one above
  // the current maximum, or 1 when no group exists.
  call.transaction([&] {
    const QString name = requestedGroupName(call, 0);
    gid = call.query(QStringLiteral("INSERT INTO web_groups (name, sort) VALUES (?, (SELECT COALESCE(MAX(sort), 0) + 1 "
                                    "FROM web_groups))"),
                     {name})
              .lastInsertId()
              .toLongLong();
  });
  // The group is read back after the transaction, so the reply shows the stored row.
  return ok({{"group", groupRecord(call, gid)}});
}

Json webGroupUpdate(Call &call)
{
  const qint64 gid = call.needInt("gid");
  requireChangeableGroup(gid, QStringLiteral("默认分组不能修改"));
  call.transaction([&] {
    const QString name = requestedGroupName(call, gid);
    if (call.query(QStringLiteral("UPDATE web_groups SET name = ? WHERE id = ?"), {name, gid}).numRowsAffected() < 1)
      reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
  });
  return ok({{"group", groupRecord(call, gid)}});
}

Json webGroupDelete(Call &call)
{
  const qint64 gid = call.needInt("gid");
  requireChangeableGroup(gid, QStringLiteral("默认分组不能删除"));
  call.transaction([&] {
    // Deleting the group and moving its websites happen in one transaction, so its websites end up
    // in group 1; a missing group changes nothing.
    if (call.query(QStringLiteral("DELETE FROM web_groups WHERE id = ?"), {gid}).numRowsAffected() < 1)
      reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
    call.query(QStringLiteral("UPDATE websites SET gid = 1 WHERE gid = ?"), {gid});
  });
  return ok({{"msg", "分组已删除"}});
}

} // namespace

void registerWebsiteGroupMethods(Registry &r)
{
  r.add(QStringLiteral("web.group.add"), webGroupAdd);
  r.add(QStringLiteral("web.group.update"), webGroupUpdate);
  r.add(QStringLiteral("web.group.delete"), webGroupDelete);
}

} // namespace standin
