#pragma once

#include <QCoro/QCoroTask>

namespace tarvik {

// The server-control authorisation agreement; true when the operator pressed "同意并开始配置".
QCoro::Task<bool> confirmSshAuthorization();

} // namespace tarvik
