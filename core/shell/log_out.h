#pragma once

namespace tarvik {

// Ends the session: forgets the administrator, the session key and the stored token, resets the
// rail selection and replaces the whole page stack with the home page (whose start-up check then
// leads to the login page). Callers do not wait for anything.
void logOut();

} // namespace tarvik
