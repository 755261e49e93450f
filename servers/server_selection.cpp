/*
 * Applies ServerSelection's tick rules. While `checkAll` is set, only `uncheckIds` carries state,
 * because ticks are already implied and an untick is recorded only in that mode.
 */
#include "servers/server_selection.h"

namespace tarvik {

bool ServerSelection::isTicked(qint64 id) const
{
  return checkIds.contains(id) || (checkAll && !uncheckIds.contains(id));
}

void ServerSelection::tick(qint64 id)
{
  if (!checkIds.contains(id))
    checkIds.append(id);
  uncheckIds.removeAll(id);
  // In everything-ticked mode a tick is implied, so the explicit id list stays empty.
  if (checkAll)
    checkIds.clear();
}

void ServerSelection::untick(qint64 id)
{
  checkIds.removeAll(id);
  if (checkAll && !uncheckIds.contains(id))
    uncheckIds.append(id);
}

void ServerSelection::setAll(bool all)
{
  checkAll = all;
  checkIds.clear();
  uncheckIds.clear();
}

bool ServerSelection::selectsForDeletion(qint64 id) const
{
  if (uncheckIds.contains(id))
    return false;
  // Explicit ticks decide on their own when there are any; otherwise the `checkAll` mode decides.
  if (!checkIds.isEmpty())
    return checkIds.contains(id);
  return checkAll;
}

} // namespace tarvik
