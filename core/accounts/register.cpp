#include "core/accounts/register.h"

#include "core/accounts/login_page.h"
#include "core/accounts/user_management_page.h"
#include "core/shell/route_table.h"

namespace tarvik {

void registerAccountPages()
{
  setRoutePage(QStringLiteral("/login"), [](const std::optional<Json> &) { return new LoginPage; });
  setRoutePage(QStringLiteral("/setting/admin"), [](const std::optional<Json> &) { return new UserManagementPage; });
}

} // namespace tarvik
