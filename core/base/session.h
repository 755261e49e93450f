#pragma once

#include "core/base/json.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tarvik {

// The one owner of the login state: the access token (kept in the settings store's secret part),
// the session key and the current administrator change only here, and together, so that no page
// ever sees a token without its key or an administrator of another session. Pages read them from
// `GlobalState::currentAdmin` and `sessionKey`.
class Session : public QObject {
  Q_OBJECT
public:
  static Session *instance();

  // Starts the session that a successful login or start-up check answered with: its
  // `access_token`, the session key of its `uni_key` and its `admin`. An `admin` whose id is not
  // above 0 means no administrator exists yet, and the current one stays. False, with everything
  // left as it was, when the answer lacks a token or its key cannot be derived: a token is never
  // kept without its key.
  bool start(const Json &answer);

  // Forgets the administrator, the session key and the stored token.
  void clear();

  // The stored token, or nothing while none is stored (or no store is open).
  std::optional<QString> token() const;

  // Empties the settings store but keeps the token (an empty one when none was stored), so the
  // session outlives a cache clear. A failed clear leaves the store as it was. False when no store
  // is open or the clear failed.
  bool clearSettingsKeepingToken();

signals:
  void started();
  void cleared();

private:
  Session() = default;
};

} // namespace tarvik
