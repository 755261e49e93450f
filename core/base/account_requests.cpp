/*
 * Builds one backend request per account action with apiRequest, adds its fields and sends it
 * through callApi. The auth and login requests also carry the client version and go through
 * callEncrypted, which hands the answer to readEncryptedAnswer with a failure code of their own.
 * The other requests return the answer unchanged.
 */
#include "core/base/account_requests.h"

#include "core/base/api_client.h"
#include "core/base/crypto.h"

namespace tarvik {

namespace {

const char *const clientVersion = "26.07.05";

// Takes the map by value, so the moved-in map lives in the coroutine frame across the await.
QCoro::Task<Json> callEncrypted(Json map, int failCode)
{
  const Json answer = co_await callApi(std::move(map));
  co_return readEncryptedAnswer(answer, failCode);
}

} // namespace

Json readEncryptedAnswer(const Json &answer, int failCode)
{
  // A failing answer passes through untouched, its code and msg included.
  if (!isSuccess(answer))
    return answer;
  const Json &data = jsonAt(answer, "data");
  // decryptText hands back its input when it fails; that input then fails the JSON decoding
  // below just like a missing one.
  Json decoded;
  // A data field that is not a string leaves decoded as a default Json; that is not an object, so
  // it takes the failure branch.
  if (data.is_string()) {
    const std::string plain = decryptText(toQString(data.get<std::string>())).toStdString();
    decoded = parseJson(plain);
  }
  if (!decoded.is_object()) {
    // The failure keeps the answer's other fields but drops data; e.g. failCode -101 gives code
    // -101 and msg 系统错误101.
    Json failed = answer;
    failed.erase("data");
    failed["code"] = failCode;
    failed["msg"] = "系统错误" + std::to_string(-failCode);
    return failed;
  }
  // The decrypted object becomes the answer itself, with code 0 written over any code it held.
  decoded["code"] = 0;
  return decoded;
}

QCoro::Task<Json> checkAdminAuth()
{
  Json map = apiRequest("admin.auth");
  map["version"] = clientVersion;
  // Returns the task without awaiting it; the map is moved into callEncrypted.
  return callEncrypted(std::move(map), -101);
}

QCoro::Task<Json> loginAdmin(QString username, QString password)
{
  Json map = apiRequest("admin.login");
  map["username"] = toStd(username);
  map["password"] = toStd(password);
  map["version"] = clientVersion;
  return callEncrypted(std::move(map), -102);
}

QCoro::Task<Json> getAdminRole()
{
  return callApi(apiRequest("admin.role.get"));
}

QCoro::Task<Json> getAdmin()
{
  return callApi(apiRequest("admin.get"));
}

QCoro::Task<Json> sendPasswordResetCode(QString username)
{
  Json map = apiRequest("captcha.forget.send");
  map["username"] = toStd(username);
  return callApi(std::move(map));
}

QCoro::Task<Json> resetAdminPassword(QString username, QString password, QString code)
{
  Json map = apiRequest("admin.forget");
  map["username"] = toStd(username);
  map["password"] = toStd(password);
  map["code"] = toStd(code);
  return callApi(std::move(map));
}

QCoro::Task<Json> addAdmin(QString username, QString password, QString email)
{
  Json map = apiRequest("admin.add");
  map["username"] = toStd(username);
  map["password"] = toStd(password);
  map["email"] = toStd(email);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchAdmins()
{
  return callApi(apiRequest("admin.search"));
}

QCoro::Task<Json> updateAdmin(qint64 id, QString username, QString password, QString email)
{
  Json map = apiRequest("admin.update");
  // admin_id goes out as a number, unlike the text fields.
  map["admin_id"] = id;
  map["username"] = toStd(username);
  map["password"] = toStd(password);
  map["email"] = toStd(email);
  return callApi(std::move(map));
}

} // namespace tarvik
