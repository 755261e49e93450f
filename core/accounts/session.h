#pragma once

#include <QCoro/QCoroTask>

namespace tarvik {

// Ends the session: forgets the administrator, the session key and the stored token, resets the
// rail selection and replaces the whole page stack with the home page (whose start-up check then
// leads to the login page). Callers do not wait for anything.
void logOut();

// Opens the form that creates the first administrator (offered while none exists) and returns at
// once; the form stays until it is saved or closed.
QCoro::Task<void> showFirstAdminAlert();

} // namespace tarvik
