/*
 * Shows the AI publishing statement in a confirm alert and returns the bool that askConfirm
 * yields. The statement is Markdown whose ** pairs render as bold. It sits in a frameless browser
 * fixed at 470 by 200, which scrolls text longer than the box.
 */
#include "core/dialogs/alerts.h"

#include <QTextBrowser>

namespace tarvik {

namespace {

// The statement the user accepts before AI work starts. It names no product and no company.
const char *const kStatement =
    "您即将使用 AI 生成内容，并将生成的内容自动发布到您的网站。根据《网络安全法》、《数据安全法》及"
    "《生成式人工智能服务管理暂行办法》等法律法规，您作为内容的发布者和网站的所有者，对生成与发布的全部内容"
    "拥有完全的控制权。**您须在内容发布后及时进行审核，严禁利用 AI 制作、复制、发布或传播涉及诈骗、赌博、色情、"
    "虚假谣言等违法违规或侵犯他人权益的内容；一经发现违规内容，须立即删除或屏蔽。**\n\n"
    "**特别声明：**本软件为通用技术工具，完全运行于您的本地计算机，无法在任何云端对内容进行实时审核。"
    "点击下方承诺按钮，即表示您已知悉上述法律法规，并**承诺独自承担因使用本工具生成和发布的全部内容所产生的"
    "一切民事、行政及刑事法律责任。**";

} // namespace

namespace Alerts {

QCoro::Task<bool> confirmAiPublishingNotice()
{
  auto *text = new QTextBrowser;
  text->setObjectName(QStringLiteral("aiNotice"));
  // Link clicks do not replace the shown document.
  text->setOpenLinks(false);
  text->setFrameShape(QFrame::NoFrame);
  // fromUtf8 because the narrow literal holds UTF-8 Chinese text.
  text->setMarkdown(QString::fromUtf8(kStatement));
  text->setFixedSize(470, 200);
  text->setStyleSheet(QStringLiteral("QTextBrowser { color: black; font-size: 14px; background: transparent; }"));
  text->document()->setDocumentMargin(0);

  ConfirmAlertOptions options;
  options.title = QStringLiteral("AI生成与发布合规性法律声明");
  options.content = contentBelowTitle(text);
  options.cancelText = QStringLiteral("返回");
  options.confirmText = QStringLiteral("已阅读并承诺承担责任");
  QCoro::Task<bool> asked = askConfirm(std::move(options));
  co_return co_await asked;
}

} // namespace Alerts

} // namespace tarvik
