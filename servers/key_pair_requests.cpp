/*
 * Builds the backend requests for SSH key pairs, each one JSON object with a `method`, and sends
 * them through callApi. saveKeyPair chooses between update and add, and only the add path runs the
 * local checks first.
 */
#include "servers/key_pair_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> searchKeyPairs()
{
  return callApi(Json{{"method", "ssh.search"}});
}

QCoro::Task<Json> deleteKeyPair(qint64 sshId)
{
  return callApi(Json{{"method", "ssh.delete"}, {"ssh_id", sshId}});
}

QCoro::Task<Json> makeKeyPair()
{
  return callApi(Json{{"method", "rsa.make"}});
}

Json checkNewKeyPair(const Json &form)
{
  // The name is checked before the private key, so a form missing both is refused for its name.
  if (jsonText(jsonAt(form, "name")).isEmpty())
    return localRefusal(QStringLiteral("请输入密钥对名称"));
  if (jsonText(jsonAt(form, "private_key")).isEmpty())
    return localRefusal(QStringLiteral("RSA私钥不正确"));
  // A null Json is the "may be sent" signal that saveKeyPair tests with is_null.
  return nullptr;
}

QCoro::Task<Json> saveKeyPair(Json form)
{
  // The method goes into the form: after the record's keys on the wire, and `ssh_id` last.
  const qint64 id = jsonInt(jsonAt(form, "id"));
  // An existing record (id above 0) is updated without the new-pair checks.
  if (id > 0)
    return callApi(formRequest(form, "ssh.update", {{"ssh_id", id}}));
  if (Json refusal = checkNewKeyPair(form); !refusal.is_null())
    return readyAnswer(std::move(refusal));
  // Only the three key fields and the method are copied, so the form's other keys are not sent.
  Json request = Json::object();
  request["name"] = jsonAt(form, "name");
  request["private_key"] = jsonAt(form, "private_key");
  const Json &publicKey = jsonAt(form, "public_key");
  // A missing public key is sent as an empty string rather than null.
  request["public_key"] = publicKey.is_null() ? Json("") : publicKey;
  request["method"] = "ssh.add";
  return callApi(std::move(request));
}

} // namespace tarvik
