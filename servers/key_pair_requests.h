#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// {"method": "ssh.search"}: answer `ssh_list` (each record with at least `id` and `name`).
QCoro::Task<Json> searchKeyPairs();
// {"method": "ssh.delete", "ssh_id"}.
QCoro::Task<Json> deleteKeyPair(qint64 sshId);
// {"method": "rsa.make"}: answer `private_key` (encrypted with the session key) and `public_key`.
QCoro::Task<Json> makeKeyPair();
// "ssh.update" when the form has an `id` above 0 (with `ssh_id` = that id), else "ssh.add" after
// the local checks of a new pair. `form` is taken by value: the caller's record is never touched.
// On code 0 the answer holds the saved record under `ssh`.
QCoro::Task<Json> saveKeyPair(Json form);

// The local refusal of a new key pair, or a null Json when it may be sent.
Json checkNewKeyPair(const Json &form);

} // namespace tarvik
