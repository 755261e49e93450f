#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace tarvik {

// Request wrappers of the administrator accounts. Each sends one request and returns the decoded
// answer; none looks at `code` apart from the two that read the encrypted `data`.

// "admin.auth" with `version` "26.07.05". Code 0: the decrypted `data` map with `code` 0; code
// -101 "系统错误101" when the data is missing or cannot be read.
QCoro::Task<Json> checkAdminAuth();

// "admin.login" with `username`, `password`, `version`. Code 0: the decrypted `data` map with
// `code` 0; code -102 "系统错误102" when the data cannot be read.
QCoro::Task<Json> loginAdmin(QString username, QString password);

// "admin.role.get": `role` with `opened`.
QCoro::Task<Json> getAdminRole();

// "admin.get": `admin` (the account whose e-mail receives reset codes).
QCoro::Task<Json> getAdmin();

// "captcha.forget.send" with `username`: `to`, where the code went.
QCoro::Task<Json> sendPasswordResetCode(QString username);

// "admin.forget" with `username`, `password` (the new one), `code`.
QCoro::Task<Json> resetAdminPassword(QString username, QString password, QString code);

// "admin.add" with `username`, `password`, `email`: `admin`.
QCoro::Task<Json> addAdmin(QString username, QString password, QString email);

// "admin.search": `admin_list`.
QCoro::Task<Json> searchAdmins();

// "admin.update" with `admin_id`, `username`, `password`, `email`: `admin`.
QCoro::Task<Json> updateAdmin(qint64 id, QString username, QString password, QString email);

// Reads an encrypted `data` answer (admin.auth, admin.login): code other than 0 unchanged; data
// that does not decrypt to a JSON object gives `failCode` with "系统错误" + -failCode.
Json readEncryptedAnswer(const Json &answer, int failCode);

} // namespace tarvik
