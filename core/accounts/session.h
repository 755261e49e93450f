#pragma once

#include <QCoro/QCoroTask>

namespace tarvik {

// Ends the session: forgets the administrator, the session key and the stored token, resets the
// rail selection and replaces the whole page stack with the login page.
void logOut();

// Asks for the first administrator's account and saves it (shown when no administrator exists).
QCoro::Task<void> showFirstAdminAlert();

} // namespace tarvik
