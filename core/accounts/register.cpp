/*
 * Registers the two account routes with factories that ignore their optional argument and build a
 * fresh page on each call, then gives the first-administrator set-up hook its callback.
 */
#include "core/accounts/register.h"

#include "core/accounts/first_admin_alert.h"
#include "core/accounts/login_page.h"
#include "core/accounts/user_management_page.h"
#include "core/shell/route_table.h"
#include "core/shell/side_menu.h"

namespace tarvik {

void registerAccountPages()
{
  registerRoute({QStringLiteral("/login"), QStringLiteral("登录")},
                [](const std::optional<Json> &) { return new LoginPage; });
  registerRoute({QStringLiteral("/setting/admin"), QStringLiteral("用户管理")},
                [](const std::optional<Json> &) { return new UserManagementPage; });
  setFirstAdminSetup([] { showFirstAdminAlert(); });
}

} // namespace tarvik
