/*
 * Builds a modal form for one provider account. The constructor puts a working copy of the account
 * in the form record, picks its rows by the provider's form kind and binds each text row to a path
 * in that record. Saving hands the record to saveApiAccount through the base dialog's submit flow
 * and closes with the answer's "account". Deleting runs inside a confirm alert whose action sends
 * the delete request and sets a shared flag; the editor closes with {"is_del": true} only when
 * that flag was set. showApiAccountEditDialog opens the editor, and isDeletionResult tells a
 * deletion result apart from a save.
 */
#include "ai_writing/api_account_edit_dialog.h"

#include "ai_writing/ai_writing_fields.h"
#include "ai_writing/ai_writing_requests.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kContentWidth = 460;
// Every labeled row uses this label width, the warning row included, so all fields start in one
// column.
constexpr int kAccountLabelWidth = 110;
const QString kAliasHint = QStringLiteral("设置个别名便于区分，可为空");
const QString kKeyHint = QStringLiteral("请输入申请到的API_KEY");

QString accountText(const Json &account, const char *key)
{
  return jsonText(jsonAt(account, key));
}

// Only these two forms have an API_KEY row. This decides which template fields a new account
// blanks and whether deletion can be offered.
bool hasKeyField(ProviderForm form)
{
  return form == ProviderForm::Model || form == ProviderForm::OpenAiProtocol;
}

// The editor's own copy. A further account starts from the template without its identity and
// without what identifies its owner at the provider.
Json workingCopy(const Json &account, bool isNew, ProviderForm form)
{
  // A non-object account still yields an object with an "api" object, so later writes through
  // record()["api"] and reads of jsonAt(record(), "api") always find one.
  Json copy = account.is_object() ? account : Json::object();
  if (!copy.contains("api") || !copy["api"].is_object())
    copy["api"] = Json::object();
  // An existing account is edited as it is, id and alias included, so the save updates that
  // account.
  if (!isNew)
    return copy;
  // Id 0 marks the copy as unsaved; the settings page counts a result as saved only when its id is
  // above 0.
  copy["id"] = 0;
  copy["alias"] = "";
  Json &api = copy["api"];
  if (hasKeyField(form))
    api["API_KEY"] = "";
  if (form == ProviderForm::OpenAiProtocol) {
    api["MODEL"] = "";
    // MAX_TOKENS is blanked only for text accounts, the only ones that get a MAX_TOKENS row in the
    // constructor.
    if (accountText(account, "type") == u"text")
      api["MAX_TOKENS"] = "";
  }
  return copy;
}

// Blanks alone are no input.
TextInputField::Validator required(const QString &message)
{
  return [message](const QString &text) -> std::optional<QString> {
    // Example: "  " yields the message, while " a " passes because it has a character besides
    // blanks.
    return text.trimmed().isEmpty() ? std::optional<QString>(message) : std::nullopt;
  };
}

TextInputField::Validator requiredAddress(const QString &message)
{
  return [message](const QString &text) -> std::optional<QString> {
    if (text.trimmed().isEmpty())
      return message;
    // A non-blank address goes to checkProviderAddress, and its verdict (an error text or none) is
    // returned unchanged.
    return checkProviderAddress(text);
  };
}

std::function<QCoro::Task<void>(AlertBox *)> deleteAction(qint64 id, std::shared_ptr<bool> deleted);

QCoro::Task<void> deleteFromAlert(AlertBox *alert, qint64 id, std::shared_ptr<bool> deleted)
{
  // If beginAction gives no action, this confirm tap does nothing.
  std::optional<DialogBase::Action> action = alert->beginAction();
  if (!action)
    co_return;
  const std::optional<Json> answer = co_await runAction(deleteApiAccount(id), QStringLiteral("正在删除API"));
  // When the request fails, the flag stays false, so removeConfirmed leaves the editor open.
  if (!answer)
    co_return; // the failure is on screen; the alert and the editor stay
  *deleted = true;
  // The flag is set before the alert closes, so removeConfirmed reads it as soon as its await on
  // the alert returns.
  action->close(Json(true));
}

// Made outside the coroutine that awaits the alert (closures made in a coroutine body are fragile).
std::function<QCoro::Task<void>(AlertBox *)> deleteAction(qint64 id, std::shared_ptr<bool> deleted)
{
  // The closure holds its own copies of the id and the shared flag, so they stay valid for as long
  // as the alert keeps the action.
  return [id, deleted](AlertBox *alert) { return deleteFromAlert(alert, id, deleted); };
}

ConfirmAlertOptions deleteAlertOptions(const QString &name)
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除API");
  options.description = QStringLiteral("是否删除API ") + name + QStringLiteral(" ，删除后将无法找回。");
  options.confirmText = QStringLiteral("确定删除");
  return options;
}

} // namespace

// Example: a new account named X gets the title "新增 X 接口", and an existing one gets "设置 X 接口".
ApiAccountEditDialog::ApiAccountEditDialog(const Json &account, bool isNew, QWidget *parent)
    : FormDialog((isNew ? QStringLiteral("新增 ") : QStringLiteral("设置 ")) + accountText(account, "name") +
                     QStringLiteral(" 接口"),
                 Json::object(), parent),
      m_provider(providerFor(accountText(account, "name"), accountText(account, "type"))), m_isNew(isNew)
{
  // The working copy replaces the empty record given to FormDialog. It must be in place before
  // addField binds rows to its paths.
  record() = workingCopy(account, isNew, m_provider.form);
  // Deletion is offered only for an existing keyed account whose status is non-zero. Every other
  // case gets 取消 in the button's place.
  m_offersDeletion = !isNew && hasKeyField(m_provider.form) && jsonInt(jsonAt(account, "status")) != 0;

  const QString name = accountText(account, "name");
  m_link =
      smallText(providerLinkText(name), {.color = Colors::accent, .maxLines = 1, .onTap = [this] { openKeyPage(); }});
  m_link->setObjectName(QStringLiteral("providerKeyPage"));
  // The key-page link goes right after the title at index 1, with a gap of 12 inserted after it at
  // index 2.
  titleRow()->insertWidget(1, m_link, 0, Qt::AlignVCenter);
  titleRow()->insertSpacing(2, 12);

  auto *content = new QWidget;
  content->setFixedWidth(kContentWidth);
  m_rows = new QVBoxLayout(content);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(12);

  // The "api/..." keys are paths into the record. Rows appear in the order they are added here.
  switch (m_provider.form) {
  case ProviderForm::Spark:
    addField(QStringLiteral("APPID"), QStringLiteral("请输入申请到的APPID"), "api/APPID",
             required(QStringLiteral("请输入APPID")), false);
    addField(QStringLiteral("APISecret"), QStringLiteral("请输入申请到的APISecret"), "api/APISecret",
             required(QStringLiteral("请输入APISecret")), true);
    addField(QStringLiteral("APIKey"), QStringLiteral("请输入申请到的APIKey"), "api/APIKey",
             required(QStringLiteral("请输入APIKey")), true);
    addPlainAddressWarning(addField(QStringLiteral("APIUrl"), QStringLiteral("请输入APIUrl"), "api/APIUrl",
                                    requiredAddress(QStringLiteral("请输入APIUrl")), false));
    addField(QStringLiteral("别名"), kAliasHint, "alias", {}, false);
    break;
  case ProviderForm::TranslationKey:
    // This form has no alias row, and submitAccount sends no alias for it.
    addField(QStringLiteral("APPID2"), QStringLiteral("请输入申请到的APPID"), "api/APPID",
             required(QStringLiteral("请输入APPID")), false);
    addField(QStringLiteral("密钥"), QStringLiteral("请输入申请到的密钥"), "api/APISecret",
             required(QStringLiteral("请输入APISecret")), true);
    break;
  case ProviderForm::Model:
    addField(QStringLiteral("API_KEY"), kKeyHint, "api/API_KEY", required(QStringLiteral("请输入API_KEY")), true);
    addModelSelect();
    addField(QStringLiteral("别名"), kAliasHint, "alias", {}, false);
    break;
  case ProviderForm::OpenAiProtocol:
    addField(QStringLiteral("API_KEY"), kKeyHint, "api/API_KEY", required(QStringLiteral("请输入API_KEY")), true);
    addField(QStringLiteral("MODEL"), QStringLiteral("请输入模型"), "api/MODEL", required(QStringLiteral("请输入模型")),
             false);
    // POST_URL appears only when the account already carries BASE_URL, so an account without that
    // key never gains it.
    if (jsonAt(record(), "api").contains("BASE_URL"))
      addPlainAddressWarning(addField(QStringLiteral("POST_URL"), QStringLiteral("请输入POST_URL"), "api/BASE_URL",
                                      requiredAddress(QStringLiteral("请输入POST_URL")), false));
    // This condition must match the one in workingCopy, which blanks MAX_TOKENS for text accounts
    // only.
    if (accountText(account, "type") == u"text")
      addField(QStringLiteral("MAX_TOKENS"), QStringLiteral("模型输出最大文本长度，单位kb，留空保持默认值"),
               "api/MAX_TOKENS", {}, false);
    addField(QStringLiteral("别名"), kAliasHint, "alias", {}, false);
    break;
  }
  m_rows->addSpacing(8);
  addButtons();
  contentLayout()->addWidget(content);
}

TextInputField *ApiAccountEditDialog::addField(const QString &label, const QString &hint, const std::string &key,
                                               TextInputField::Validator check, bool secret)
{
  // Every text, keys included, is stored without blanks around it: a key pasted with a trailing
  // blank would be stored and marked usable, then refused by the provider (an emptied alias clears
  // the alias).
  auto *field = form().bindText(new TextInputField(hint), key, std::move(check), trimmedTextValue());
  // Rows are keyed by label in m_fields, so labels within one form must differ, or a later row
  // would hide an earlier one from field().
  field->setObjectName(label);
  // A long address shows its beginning, where it can be checked.
  if (auto *line = qobject_cast<QLineEdit *>(field->editor()))
    line->setCursorPosition(0);
  // Key fields get a reveal action, which lets a masked key be checked before it is saved.
  if (secret)
    addRevealAction(field, false, {});
  m_fields.insert(label, field);
  m_rows->addWidget(labeledRow(label, field, kAccountLabelWidth));
  return field;
}

// A model run on this machine or the local network may be reached over http://: allowed, and
// said plainly while such an address is in the field.
void ApiAccountEditDialog::addPlainAddressWarning(TextInputField *address)
{
  TextLabel *warning =
      smallText(QStringLiteral("注意：http://不加密，密钥会以明文传输，仅限本机或局域网内自部署的模型使用"),
                {.color = Colors::redAccent, .maxLines = 0, .onTap = {}});
  // The empty label keeps the warning aligned under the field column.
  m_plainAddressWarning = labeledRow(QString(), warning, kAccountLabelWidth);
  m_plainAddressWarning->setObjectName(QStringLiteral("plainAddressWarning"));
  // Through the QPointer, follow does nothing once the row has been destroyed.
  QPointer<QWidget> row = m_plainAddressWarning;
  const auto follow = [row](const QString &text) {
    if (row)
      row->setVisible(isUnencryptedProviderAddress(text));
  };
  follow(address->text());
  address->setOnChanged(follow);
  m_rows->addWidget(m_plainAddressWarning);
}

void ApiAccountEditDialog::addModelSelect()
{
  const QString model = jsonText(jsonAt(jsonAt(record(), "api"), "MODEL"));
  Json items = providerModelItems(m_provider);
  // A model the list does not know (set elsewhere, or retired) stays visible as it is.
  const bool listed =
      std::any_of(items.begin(), items.end(), [&](const Json &item) { return jsonText(item["id"]) == model; });
  // Example: a stored model "m-old" that is missing from the list is inserted first, with id and
  // title both "m-old". An empty model adds nothing.
  if (!model.isEmpty() && !listed)
    items.insert(items.begin(), Json{{"id", toStd(model)}, {"title", toStd(model)}});
  m_modelSelect = new DropdownSelect(QStringLiteral("请选择模型"), model, items);
  m_modelSelect->setObjectName(QStringLiteral("MODEL"));
  // A choice is written straight into the working copy and reaches the backend only through a
  // save.
  m_modelSelect->setOnChanged([this](const QString &id) { record()["api"]["MODEL"] = toStd(id); });
  m_rows->addWidget(labeledRow(QStringLiteral("MODEL"), m_modelSelect, kAccountLabelWidth));
}

void ApiAccountEditDialog::addButtons()
{
  // 删除 (or 取消 for a new account) stands apart at the left end.
  QWidget *leave = m_offersDeletion
                       ? flatButton(
                             QStringLiteral("删除"), [this] { removeAccount(); }, colorCss(Colors::redAccent))
                       : flatButton(QStringLiteral("取消"), [this] { cancel(); });
  // The footer's own cancel is turned off because the leading button already takes that place.
  m_rows->addLayout(footer({.onSubmit = [this] { submitAccount(); }, .cancel = false, .leading = {leave}}));
}

QCoro::Task<std::optional<Json>> ApiAccountEditDialog::submitAccount()
{
  const bool withAlias = m_provider.form != ProviderForm::TranslationKey;
  Submit how;
  how.status = QStringLiteral("正在保存API");
  // send reads the current record when the form is submitted, so it posts exactly what the rows
  // bound into it, trimmed texts and the chosen model included.
  how.send = [withAlias](Json account) {
    const std::optional<QString> alias =
        withAlias ? std::optional<QString>(jsonText(jsonAt(account, "alias"))) : std::nullopt;
    return saveApiAccount(jsonText(jsonAt(account, "name")), jsonText(jsonAt(account, "type")), jsonAt(account, "api"),
                          jsonInt(jsonAt(account, "id")), alias);
  };
  // The dialog closes with the "account" of the save answer, which callers use in place of their
  // own copy.
  how.closeWith = answerKey("account");
  return submitForm(std::move(how));
}

QCoro::Task<void> ApiAccountEditDialog::removeAccount()
{
  // The action begins before the alert opens, so a second 删除 tap made while the alert is up does
  // nothing.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  const qint64 id = jsonInt(jsonAt(record(), "id"));
  const QString name = accountText(record(), "name");
  // The action moves into removeConfirmed, which closes the editor only after a confirmed
  // deletion; cancelling the alert leaves the editor open.
  co_await removeConfirmed(std::move(*action), id, name);
}

QCoro::Task<void> ApiAccountEditDialog::removeConfirmed(Action action, qint64 id, QString name)
{
  // The flag is shared with the alert's action, the only place the delete result is known.
  auto deleted = std::make_shared<bool>(false);
  co_await Alerts::showConfirmAlert(deleteAction(id, deleted), deleteAlertOptions(name));
  if (*deleted)
    action.close(Json{{"is_del", true}});
}

QCoro::Task<void> ApiAccountEditDialog::openKeyPage()
{
  const QString url = m_provider.keyPageUrl;
  // A provider without a key page shows a notice instead of opening the browser.
  if (url.isEmpty()) {
    showNoticeToast(unknownProviderNotice);
    co_return;
  }
  const QString notice = QStringLiteral("已在浏览器打开");
  const bool opened = co_await openInBrowser(url, notice);
  // The success toast appears only when openInBrowser reports that the page was opened.
  if (opened)
    showSuccessToast(notice);
}

QCoro::Task<std::optional<Json>> showApiAccountEditDialog(Json account, bool isNew)
{
  auto *dialog = new ApiAccountEditDialog(account, isNew);
  const std::optional<Json> result = co_await showDialog(dialog);
  co_return result;
}

bool isDeletionResult(const std::optional<Json> &result)
{
  // Example: {"is_del": true} gives true; a saved account, an empty result or a non-object gives
  // false.
  return result && result->is_object() && jsonBool(jsonAt(*result, "is_del"));
}

} // namespace tarvik
