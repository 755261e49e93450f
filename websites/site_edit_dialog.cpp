/*
 * Edits one website's domains, title and group in a form dialog. The constructor binds the two
 * text fields to the form record through check functions that give both an error and a value, and
 * the drop-down writes gid straight into the record. load fetches the groups and the site, copies
 * the site into the record and then pushes the record into the widgets. submit sends the record
 * and closes with the answer's web entry.
 */
#include "websites/site_edit_dialog.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "websites/site_tool_checks.h"
#include "websites/site_tool_requests.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

Json emptyForm()
{
  // The record starts with empty texts and gid 0, which matches the drop-down's default id "0"
  // until the load fills it.
  return Json{{"domain", ""}, {"title", ""}, {"gid", 0}};
}

// A field with its hint line under it.
QWidget *withHint(QWidget *field, const QString &hint)
{
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(field);
  column->addWidget(smallText(hint));
  return box;
}

QString joinedDomains(const Json &web)
{
  QStringList domains;
  // Non-string entries are dropped. Example: ["a.com","b.com"] becomes "a.com;b.com", the
  // separator the domain field asks for.
  for (const Json &domain : jsonAt(web, "domain"))
    if (domain.is_string())
      domains << QString::fromStdString(domain.get<std::string>());
  return domains.join(u';');
}

} // namespace

SiteEditDialog::SiteEditDialog(qint64 webId, QWidget *parent)
    : FormDialog(QStringLiteral("编辑网站"), emptyForm(), parent), m_webId(webId)
{
  auto *content = new QWidget;
  content->setFixedWidth(420);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  m_domain = new TextInputField(QStringLiteral("输入网站域名,多个域名用;隔开"));
  m_domain->setKeepUserText(false);
  // The second function turns the typed text into the value stored in the record: the value
  // checkSiteDomains returns, not the raw text.
  form().bindText(
      m_domain, "domain", [](const QString &text) { return checkSiteDomains(text).error; },
      [](const QString &text) { return Json(toStd(checkSiteDomains(text).value)); });
  column->addWidget(labeledRow(QStringLiteral("域名"), withHint(m_domain, QStringLiteral("多个域名用;隔开"))));

  m_title = new TextInputField(QStringLiteral("网站标题-副标题，用-隔开"));
  m_title->setKeepUserText(false);
  form().bindText(
      m_title, "title", [](const QString &text) { return checkSiteTitle(text).error; },
      [](const QString &text) { return Json(toStd(checkSiteTitle(text).value)); });
  column->addWidget(labeledRow(QStringLiteral("标题"), withHint(m_title, QStringLiteral("网站标题-副标题，用-隔开"))));

  m_group = new DropdownSelect(QStringLiteral("默认分组"), QStringLiteral("0"), Json::array());
  // What was typed stays when the group changes: only the group is taken from the drop-down.
  m_group->setOnChanged([this](const QString &id) { record()["gid"] = id.toLongLong(); });
  column->addWidget(labeledRow(QStringLiteral("分组"), m_group));

  column->addSpacing(6);
  column->addLayout(footer({.onSubmit = [this] { submit(); }}));
  contentLayout()->addWidget(content);
}

void SiteEditDialog::showValues()
{
  m_domain->setInitialValue(jsonText(jsonAt(record(), "domain")));
  m_title->setInitialValue(jsonText(jsonAt(record(), "title")));
  m_group->setSelectedId(QString::number(jsonInt(jsonAt(record(), "gid"))));
}

QCoro::Task<void> SiteEditDialog::load()
{
  QPointer<SiteEditDialog> self(this);
  const qint64 webId = m_webId;
  // Both start at once (tasks run eagerly); awaiting one after the other lets them run side by side.
  QCoro::Task<Json> groups = runBusy(searchSiteGroups());
  QCoro::Task<Json> site = runBusy(getSite(webId));
  const Json groupAnswer = co_await std::move(groups);
  const Json siteAnswer = co_await std::move(site);
  // If the dialog was destroyed during the loads, self is null and neither answer is applied.
  if (!self)
    co_return;
  if (isSuccess(groupAnswer))
    self->m_group->setItems(jsonAt(groupAnswer, "group_list"));
  if (isSuccess(siteAnswer)) {
    const Json web = jsonAt(siteAnswer, "web");
    self->record()["domain"] = toStd(joinedDomains(web));
    self->record()["title"] = toStd(jsonText(jsonAt(web, "title")));
    self->record()["gid"] = jsonInt(jsonAt(web, "gid"));
  }
  // This runs even when both loads failed, and then shows the empty record.
  self->showValues();
}

QCoro::Task<std::optional<Json>> SiteEditDialog::submit()
{
  const qint64 webId = m_webId;
  Submit submit;
  submit.send = [webId](Json form) {
    return editSite(webId, jsonText(jsonAt(form, "title")), jsonText(jsonAt(form, "domain")),
                    jsonInt(jsonAt(form, "gid")));
  };
  submit.closeWith = answerKey("web");
  submit.failureToast = FailureToast::Notice;
  return submitForm(std::move(submit));
}

QCoro::Task<std::optional<Json>> showSiteEditDialog(QWidget *, qint64 webId)
{
  auto *dialog = new SiteEditDialog(webId);
  // The callback starts load without awaiting it; showLoadingDialog decides when the callback
  // runs.
  co_return co_await showLoadingDialog(dialog, [dialog] { dialog->load(); });
}

} // namespace tarvik
