#include "core/accounts/register.h"

#include "core/accounts/login_page.h"
#include "core/accounts/session.h"
#include "core/accounts/user_management_page.h"
#include "core/shell/route_table.h"
#include "core/shell/side_menu.h"

namespace tarvik {

void registerAccountPages()
{
  setRoutePage(QStringLiteral("/login"), [](const std::optional<Json> &) { return new LoginPage; });
  setRoutePage(QStringLiteral("/setting/admin"), [](const std::optional<Json> &) { return new UserManagementPage; });
  setFirstAdminSetup([] { showFirstAdminAlert(); });
}

} // namespace tarvik
