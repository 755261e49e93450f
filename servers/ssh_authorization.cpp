/*
 * Shows the server-control agreement as rendered markdown in a fixed-size text browser placed
 * inside a confirm alert. It resolves to the alert's yes-or-no answer.
 */
#include "servers/ssh_authorization.h"

#include "core/dialogs/alerts.h"

#include <QTextBrowser>

namespace tarvik {

namespace {

// Markdown source rendered through setMarkdown, so its headings, bold spans and rule appear as
// formatting.
const char *const kAgreement =
    R"(**【重要提示】** 您即将授权本软件通过 SSH 登录并控制、配置您的 Linux 服务器。点击下方“同意并开始配置”按钮，即表示您已阅读、理解并同意本协议的全部内容，并据此作出上述授权。

### 1. 服务器所有权确认与“代客配置”委托

您确认：所填写的服务器及其上已安装或将要安装的宝塔面板（BT Panel）或 aaPanel 归您所有，或处于您合法的控制之下。您委托本软件使用您提供的 SSH 凭据登录该服务器，并开启面板自带的标准 API：将面板配置文件 `/www/server/panel/config/api.json`（或同等路径）中的接口状态设置为开启。

### 2. 技术中立原则与第三方版权/商标免责

本软件的开发者与宝塔面板、aaPanel 的开发商以及 WordPress 均无任何关联。本软件仅激活面板内置的标准 API，不修改、不破解面板程序；对面板本身及 Linux 系统的功能、安全与稳定性不作任何保证。相关名称与商标归其各自权利人所有。

### 3. 隐私保护与本地高安全闭环机制

API 密钥与 SSH 凭据仅加密保存在您本人的电脑上，绝不上传至任何服务器。API 白名单仅限本机回环地址 127.0.0.1，后续指令均通过 curl 在服务器本地执行，绝不向 0.0.0.0 开放。

### 4. 第三方技术变更与经济损失免责

如面板开发商日后对其产品作出变更（包括但不限于接口、授权方式或收费政策的调整），由此导致的功能失效或任何经济损失，均由您自行承担。

---
)";

} // namespace

QCoro::Task<bool> confirmSshAuthorization()
{
  auto *text = new QTextBrowser;
  // Links in the text are not followed on click, so the alert's content never navigates away.
  text->setOpenLinks(false);
  text->setFixedSize(470, 360);
  text->setFrameShape(QFrame::NoFrame);
  text->setStyleSheet(QStringLiteral("QTextBrowser { color: black; font-size: 14px; background: white; }"));
  // The raw literal holds UTF-8 text, so it is decoded as UTF-8 before rendering.
  text->setMarkdown(QString::fromUtf8(kAgreement));
  text->setObjectName(QStringLiteral("sshAgreement"));

  ConfirmAlertOptions options;
  options.title = QStringLiteral("服务器控制与配置专项授权协议");
  options.content = text;
  options.cancelText = QStringLiteral("返回");
  options.confirmText = QStringLiteral("同意并开始配置");
  co_return co_await Alerts::askConfirm(std::move(options));
}

} // namespace tarvik
