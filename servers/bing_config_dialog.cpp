/*
 * Edits the Bing push settings of one SEO task in a form dialog and saves them through
 * saveSeoPushTask. The constructor copies the task into the form's record without its cookies, so
 * stored cookies never appear in a field; only a masked form shows in the hint. While cookies are
 * stored, an empty cookie field is accepted. Fields are bound to record keys through form(). On
 * submit, the config is checked by bingConfigRefusal, reduced by bingSaveFields and sent for the
 * task's id. The dialog then closes with the answer's `seo` value.
 */
#include "servers/bing_config_dialog.h"

#include "core/base/app_state.h"
#include "core/controls/form_parts.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "servers/seo_logic.h"
#include "servers/seo_requests.h"

#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kLabelWidth = 70;

TextInputField *textField(const QString &hint, const QString &name)
{
  auto *field = new TextInputField(hint);
  field->setObjectName(name);
  field->setFontSize(13);
  field->setContentPadding(QMargins(12, 10, 12, 10));
  return field;
}

// The field starts from the record value as an integer and accepts no value below 0.
NumberInputField *dailyField(const QString &hint, const Json &value, const QString &name)
{
  auto *field = new NumberInputField(hint, QString::number(jsonInt(value)));
  field->setObjectName(name);
  field->setMinimum(0);
  return field;
}

// The number field with 200 px free to its right.
QWidget *narrow(QWidget *field)
{
  // The 200 px right inset keeps the number field narrower than the text fields in the same
  // column.
  return inset(field, QMargins(0, 0, 200, 0));
}

} // namespace

BingConfigDialog::BingConfigDialog(const Json &task, const QString &storedCookies, QWidget *parent)
    : FormDialog(QStringLiteral("配置必应"), Json::object(), parent), m_hasCookies(!storedCookies.isEmpty())
{
  setObjectName(QStringLiteral("bingConfigDialog"));
  // A task that is not an object gives an empty record. Removing `cookies` keeps the stored value
  // out of the record and out of the field.
  Json copy = task.is_object() ? task : Json::object();
  copy.erase("cookies");
  copy["base"] = "必应";
  // Both counts are rewritten through jsonInt, so the number fields and the record start from the
  // same integers.
  copy["bing_web"] = jsonInt(jsonAt(copy, "bing_web"));
  copy["bing_article"] = jsonInt(jsonAt(copy, "bing_article"));
  record() = copy;

  TextLabel *tutorial = bodyText(QStringLiteral("查看必应配置教程"),
                                 {.color = Colors::accent, .maxLines = 1, .onTap = [] { openBingTutorial(); }});
  tutorial->setObjectName(QStringLiteral("bingTutorial"));
  tutorial->setCursor(Qt::PointingHandCursor);
  // The spacing and the tutorial link are inserted right after the title row's first item.
  titleRow()->insertSpacing(1, 15);
  titleRow()->insertWidget(2, tutorial, 0, Qt::AlignVCenter);

  auto *content = new QWidget;
  content->setFixedWidth(400);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  TextInputField *user =
      form().bindText(textField(QStringLiteral("请输入必应Webmaster邮箱账号"), QStringLiteral("账号")), "username",
                      requiredText(QStringLiteral("请输入必应邮箱账号")));
  column->addWidget(row(QStringLiteral("账号"), user));

  // With cookies stored, the hint shows only their masked form and explains that leaving the field
  // empty keeps them.
  const QString cookiesHint = m_hasCookies ? QStringLiteral("已保存 ") + maskedCookies(storedCookies) +
                                                 QStringLiteral("，留空则不修改；粘贴新的Cookies可替换")
                                           : QStringLiteral("复制粘贴Cookies");
  TextInputField *cookies = textField(cookiesHint, QStringLiteral("Cookies"));
  cookies->setMaxLines(5);
  // The flag is copied so the validator captures a plain value instead of the dialog.
  const bool stored = m_hasCookies;
  form().bindText(
      cookies, "cookies",
      [stored](const QString &text) -> std::optional<QString> {
        // Text made only of whitespace counts as empty; it is refused only when no cookies are
        // stored.
        if (text.trimmed().isEmpty() && !stored)
          return QStringLiteral("请输入必应的Cookies");
        return std::nullopt;
      },
      [](const QString &text) { return Json(toStd(text.trimmed())); });
  column->addWidget(row(QStringLiteral("Cookies"), cookies));

  NumberInputField *web = form().bindNumber(
      dailyField(QStringLiteral("每日推送的首页数量"), jsonAt(copy, "bing_web"), QStringLiteral("首页日推")),
      "bing_web", {}, [](double value) { return Json(qint64(value)); });
  column->addWidget(row(QStringLiteral("首页日推"), narrow(web)));
  NumberInputField *article = form().bindNumber(
      dailyField(QStringLiteral("每日推送的文章数量"), jsonAt(copy, "bing_article"), QStringLiteral("文章日推")),
      "bing_article", {}, [](double value) { return Json(qint64(value)); });
  column->addWidget(row(QStringLiteral("文章日推"), narrow(article)));
  TextInputField *parameters = form().bindText(
      textField(QStringLiteral("网址追加参数，如?xx=xxx；1个x代表1个随机字符"), QStringLiteral("追加参数")),
      "link_prefix");
  column->addWidget(row(QStringLiteral("追加参数"), parameters));

  column->addSpacing(8);
  column->addLayout(footer({.onSubmit = [this] { submitBingConfig(); }}));
  contentLayout()->addWidget(content);
}

QWidget *BingConfigDialog::row(const QString &label, QWidget *control)
{
  return labeledRow(label, control, kLabelWidth);
}

TextInputField *BingConfigDialog::field(const QString &label) const
{
  // Fields are found by their object name, which textField and dailyField set to the row label,
  // such as field("账号").
  return findChild<TextInputField *>(label);
}

NumberInputField *BingConfigDialog::numberField(const QString &label) const
{
  return findChild<NumberInputField *>(label);
}

QCoro::Task<std::optional<Json>> BingConfigDialog::submitBingConfig()
{
  // The id comes from the task copied into the record, so the save is sent for that same task.
  const qint64 id = jsonInt(jsonAt(record(), "id"));
  Submit submit;
  submit.status = QStringLiteral("正在保存配置");
  submit.check = [](const Json &config) { return bingConfigRefusal(config); };
  submit.send = [id](Json config) { return saveSeoPushTask(bingSaveFields(config), id); };
  submit.closeWith = answerKey("seo");
  co_return co_await submitForm(std::move(submit));
}

QCoro::Task<void> BingConfigDialog::openBingTutorial()
{
  // The address is the backend's `site_url` followed by the redirect path, with the query text
  // percent-encoded.
  const QString address = jsonText(jsonAt(GlobalState::backendConfig, "site_url")) +
                          QStringLiteral("/redirect.php?q=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("SEO必应配置教程")));
  const bool opened = co_await openInBrowser(address, QStringLiteral("请在浏览器查看教程"));
  // The toast appears only when the browser has opened; otherwise openInBrowser's own message is
  // left as the only feedback.
  if (opened)
    showSuccessToast(QStringLiteral("已在浏览器打开"));
}

} // namespace tarvik
