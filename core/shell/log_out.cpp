/*
 * Clears the session, resets both menu selections to 0 and replaces the whole page stack with the
 * "/" route.
 */
#include "core/shell/log_out.h"

#include "core/base/app_state.h"
#include "core/base/session.h"
#include "core/shell/navigator.h"

namespace tarvik {

void logOut()
{
  Session::instance()->clear();
  selectedMenuSection = 0;
  selectedMenuEntry = 0;
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"), std::nullopt, keepNoRoute);
}

} // namespace tarvik
