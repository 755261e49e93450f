/*
 * Builds a publish setting in a dialog with a site picker on the left and a column of mode,
 * addition and schedule controls on the right, all writing into the dialog's own m_setting. Each
 * edit handler changes m_setting and then calls refresh, which repaints the toggles, the selected
 * count, the schedule labels and any unfocused number field from m_setting, so the setting is the
 * one source the widgets show. Submitting checks the sites and the schedule, completes the setting
 * and asks for a task name. confirmTask hands the setting back through done once the AI publishing
 * notice is accepted. Every coroutine holds a QPointer because the dialog can close while an alert
 * is awaited.
 */
#include "media/publish_to_sites_dialog.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/record_list.h"
#include "core/base/selection_model.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/site_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/paged_list.h"
#include "core/shell/site_picker.h"
#include "media/media_dialogs.h"
#include "media/publish_setting.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// key names the setting field holding the addition's options object, label is its toggle's text,
// and cancelled is the toast shown when the toggle clears it.
struct Addition {
  const char *key;
  const char *label;
  const char *cancelled;
};
// The order matters: refresh pairs kAdditions[i] with m_additionButtons[i + 1], because slot 0
// holds the 去重 toggle.
const Addition kAdditions[] = {
    {"trans", "翻译", "已取消翻译"},
    {"insert_img", "插入图片", "已取消插入图片"},
    {"insert_code", "插入代码", "已取消插入代码"},
};

bool filled(const Json &map)
{
  // An addition is on only when its field is a non-empty object; null, an array or {} all read as
  // off.
  return map.is_object() && !map.empty();
}

TextInputField *smallField(const QString &hint, const QString &name)
{
  auto *field = new TextInputField(hint);
  field->setObjectName(name);
  field->setFontSize(13);
  field->setContentPadding(QMargins(8, 6, 8, 6));
  field->editor()->setFixedHeight(kCompactFieldHeight);
  return field;
}

QWidget *heading(const QString &text)
{
  return titleText(text);
}

// What the opener gets: a dialog with three modes of opening the addition dialogs.
QCoro::Task<std::optional<Json>> openAddition(QString key)
{
  // Any key other than the image and code keys is treated as translation; without a
  // translationSettings hook the result is nullopt, which toggleAddition treats as cancelled.
  if (key == u"insert_img")
    co_return co_await showInsertImageOptionsDialog();
  if (key == u"insert_code")
    co_return co_await showInsertCodeOptionsDialog();
  if (mediaDialogHooks().translationSettings)
    co_return co_await mediaDialogHooks().translationSettings();
  co_return std::nullopt;
}

ConfirmAlertOptions taskNameAlert(const QString &title, const QString &notice, TextInputField **field)
{
  // The name field is handed back through field so the caller can wire its changes, because
  // options keeps only the content widget.
  ConfirmAlertOptions options;
  options.title = QStringLiteral("确认发布任务");
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(8);
  auto *name = new TextInputField(QStringLiteral("请输入任务名称"));
  name->setObjectName(QStringLiteral("taskName"));
  name->setFixedWidth(300);
  name->setInitialValue(title);
  column->addWidget(labeledRow(QStringLiteral("任务名"), name, 60));
  // A notice is passed only when the ticked set currently matches no website.
  if (!notice.isEmpty()) {
    TextLabel *text = smallText(notice, {.color = Colors::grey, .maxLines = 3, .onTap = {}});
    text->setObjectName(QStringLiteral("noSitesNotice"));
    column->addWidget(text);
  }
  options.content = content;
  *field = name;
  return options;
}

QString siteSubtitle(const Json &site)
{
  const QString domain = firstSiteDomain(site);
  // A site without a domain reads "（无域名）  剩余文章：" followed by its article_remain.
  return (domain.isEmpty() ? QStringLiteral("（无域名）") : domain) + QStringLiteral("  剩余文章：") +
         jsonText(jsonAt(site, "article_remain"));
}

} // namespace

PublishToSitesDialog::PublishToSitesDialog(Json setting, bool scheduleRequired, QWidget *parent)
    : FormDialog(QStringLiteral("发布到网站"), Json::object(), parent),
      m_setting(openingPublishSetting(setting, GlobalState::settingsStore)), m_scheduleRequired(scheduleRequired),
      m_count(bodyText({}))
{
  setObjectName(QStringLiteral("publishToSitesDialog"));
  // web and cron are filled from the defaults when they are not objects, so the picker and the
  // schedule fields below always read from objects.
  if (!m_setting["web"].is_object())
    m_setting["web"] = defaultPublishSetting()["web"];
  if (!m_setting["cron"].is_object())
    m_setting["cron"] = defaultPublishSetting()["cron"];
  const Json &web = m_setting["web"];
  // The picker opens on the saved group, keyword and ticks; its select-all check is routed through
  // changeSelectAll.
  m_picker = new SitePicker({.gid = jsonInt(jsonAt(web, "gid")),
                             .keyword = jsonText(jsonAt(web, "keyword")),
                             .ticks = SelectionSnapshot::fromMap(web),
                             .hideHeaderWhileEmpty = true,
                             .subtitle = siteSubtitle,
                             .selectAllCheck = [this](bool ticked) { return changeSelectAll(ticked); }});

  auto *content = new QWidget;
  content->setFixedSize(760, 420);
  QHBoxLayout *row = rowOf(content, 14);
  row->addWidget(m_picker, 3);
  row->addWidget(buildSettingsColumn(), 2);
  contentLayout()->addWidget(content);

  m_count->setObjectName(QStringLiteral("selectedCount"));
  QHBoxLayout *foot = footer({.onSubmit = [this] { submitPublishSetting(); }, .trailing = {m_count}});
  foot->setContentsMargins(0, 14, 0, 0);
  contentLayout()->addLayout(foot);

  connect(m_picker, &SitePicker::changed, this, &PublishToSitesDialog::pickerChanged);
  // Runs once so the buttons, the count and the fields show the opening setting before any edit.
  refresh();
}

QWidget *PublishToSitesDialog::buildSettingsColumn()
{
  auto *holder = new QWidget;
  QVBoxLayout *column = columnOf(holder, 8);
  column->addWidget(heading(QStringLiteral("发布模式")));
  auto *modes = new QWidget;
  QHBoxLayout *modeRow = rowOf(modes, 8);
  const QString modeLabels[] = {QStringLiteral("每篇文章只发1个站"), QStringLiteral("每篇文章发所有站")};
  for (int i = 0; i < 2; ++i) {
    // Button 0 means one site per article (one2more false); button 1 means every site.
    const bool toEvery = i == 1;
    QPushButton *button = outlinedToggle(modeLabels[i], false, [this, toEvery] { setOneToMore(toEvery); });
    modeRow->addWidget(button);
    m_modeButtons << button;
  }
  modeRow->addStretch(1);
  column->addWidget(modes);

  column->addSpacing(4);
  column->addWidget(heading(QStringLiteral("更多设置")));
  auto *additions = new QWidget;
  QHBoxLayout *additionRow = rowOf(additions, 6);
  // 去重 takes slot 0 of m_additionButtons, and the three additions follow in kAdditions order,
  // which refresh relies on.
  QPushButton *dedupe = outlinedToggle(QStringLiteral("去重"), false, [this] { toggleDeduplication(); });
  additionRow->addWidget(dedupe);
  m_additionButtons << dedupe;
  for (const Addition &addition : kAdditions) {
    const QString key = QString::fromLatin1(addition.key);
    QPushButton *button =
        outlinedToggle(QString::fromUtf8(addition.label), false, [this, key] { toggleAddition(key); });
    additionRow->addWidget(button);
    m_additionButtons << button;
  }
  additionRow->addStretch(1);
  column->addWidget(additions);

  column->addSpacing(6);
  m_scheduleOpen = new LabeledCheckbox(false, 18, titleText(QStringLiteral("开启定时发布")));
  m_scheduleOpen->setObjectName(QStringLiteral("scheduleOpen"));
  m_scheduleOpen->setOnChanged([this](bool open) { setScheduleOpen(open); });
  column->addWidget(m_scheduleOpen);

  const Json &cron = m_setting["cron"];
  m_start = smallField(QStringLiteral("00:00"), QStringLiteral("startTime"));
  m_start->setInitialValue(jsonText(jsonAt(cron, "start_time")));
  m_start->setOnChanged([this](const QString &text) { editStartTime(text); });
  m_end = smallField(QStringLiteral("23:59"), QStringLiteral("endTime"));
  m_end->setInitialValue(jsonText(jsonAt(cron, "end_time")));
  m_end->setOnChanged([this](const QString &text) { editEndTime(text); });
  m_interval = new NumberInputField(QStringLiteral("3"), jsonText(jsonAt(cron, "every")));
  m_interval->setObjectName(QStringLiteral("interval"));
  m_interval->setBoxHeight(kCompactFieldHeight);
  // The interval never goes below one minute.
  m_interval->setMinimum(1);
  m_interval->setKeepUserText(false);
  m_interval->setOnChanged([this](double minutes) { editInterval(minutes); });
  m_maximum = smallField(QStringLiteral("10"), QStringLiteral("dailyMaximum"));
  m_maximum->setKeepUserText(false);
  m_maximum->setInitialValue(jsonText(jsonAt(cron, "max")));
  m_maximum->setOnChanged([this](const QString &text) { editDailyMaximum(text); });
  // refresh leaves focused number fields alone, so it also runs on editingFinished to show the
  // setting's value once the operator leaves the field.
  connect(m_interval->editor(), &QLineEdit::editingFinished, this, &PublishToSitesDialog::refresh);
  connect(qobject_cast<QLineEdit *>(m_maximum->editor()), &QLineEdit::editingFinished, this,
          &PublishToSitesDialog::refresh);

  const auto scheduleRow = [this](const QString &label, const QList<QWidget *> &parts) {
    auto *line = new QWidget;
    QHBoxLayout *row = rowOf(line, 4);
    TextLabel *title = bodyText(label);
    // Each row's leading label goes into m_scheduleLabels so refresh can grey it while the
    // schedule is off.
    m_scheduleLabels << title;
    row->addWidget(title);
    for (QWidget *part : parts)
      row->addWidget(part);
    row->addStretch(1);
    return line;
  };
  m_start->setFixedWidth(70);
  m_end->setFixedWidth(70);
  m_interval->setFixedWidth(80);
  m_maximum->setFixedWidth(70);
  TextLabel *to = bodyText(QStringLiteral(" 至 "));
  TextLabel *minutes = bodyText(QStringLiteral(" 分钟，发布1篇"));
  TextLabel *articles = bodyText(QStringLiteral(" 篇"));
  column->addWidget(scheduleRow(QStringLiteral("每天从"), {m_start, to, m_end}));
  column->addWidget(scheduleRow(QStringLiteral("最少间隔"), {m_interval, minutes}));
  column->addWidget(scheduleRow(QStringLiteral("每天发布"), {m_maximum, articles}));
  // The joining and unit labels are greyed together with the row labels.
  m_scheduleLabels << to << minutes << articles;
  column->addStretch(1);
  return holder;
}

QString PublishToSitesDialog::countText() const
{
  // Returns the count label's text with U+200B characters removed.
  return m_count->text().remove(QChar(0x200B));
}

// The setting names the group and the search the list shows, and the ticks made in it.
void PublishToSitesDialog::pickerChanged()
{
  // Writes the picker's current group, applied keyword and ticks into web, so the saved setting
  // always matches what the list shows.
  const SelectionSnapshot now = m_picker->selection()->snapshot();
  Json &web = m_setting["web"];
  web["gid"] = m_picker->groupId();
  web["keyword"] = toStd(m_picker->appliedKeyword());
  web["check_all"] = now.checkAll();
  web["check_ids"] = now.checkIdsJson();
  web["uncheck_ids"] = now.uncheckIdsJson();
  refresh();
}

void PublishToSitesDialog::refresh()
{
  // For example, three selected sites read "共选中3个网站".
  m_count->setText(QStringLiteral("共选中") + QString::number(countSelectedSites()) + QStringLiteral("个网站"));
  const bool toEvery = jsonBool(m_setting["one2more"]);
  setOutlinedOn(m_modeButtons[0], !toEvery);
  setOutlinedOn(m_modeButtons[1], toEvery);
  setOutlinedOn(m_additionButtons[0], jsonBool(m_setting["only"]));
  for (int i = 0; i < 3; ++i)
    setOutlinedOn(m_additionButtons[i + 1], filled(jsonAt(m_setting, kAdditions[i].key)));
  const Json &cron = m_setting["cron"];
  const bool open = jsonBool(jsonAt(cron, "open"));
  m_scheduleOpen->setValue(open);
  // While the schedule is off, every schedule label turns grey.
  for (TextLabel *label : std::as_const(m_scheduleLabels))
    label->setColor(open ? Colors::primary : Colors::grey);
  // A field is never rewritten under the operator's typing (an emptied field would show "1" and
  // the next digit land behind it); it shows the setting's value once editing ends.
  if (!m_interval->editor()->hasFocus())
    m_interval->setInitialValue(jsonText(jsonAt(cron, "every")));
  if (!m_maximum->editor()->hasFocus())
    m_maximum->setInitialValue(jsonText(jsonAt(cron, "max")));
}

QCoro::Task<std::optional<Json>> PublishToSitesDialog::changeSelectAll(bool ticked)
{
  QPointer<PublishToSitesDialog> self(this);
  // Asks only when a schedule is required and everything is being ticked. A refusal returns
  // Json(false); any other path returns nullopt, including when the dialog closed during the
  // question.
  if (m_scheduleRequired && ticked) {
    ConfirmAlertOptions options;
    options.title = QStringLiteral("发布到当前所有网站");
    options.description = QStringLiteral("后续新创建的网站如果满足当前分组或搜索条件的将自动加入定时写发");
    options.confirmText = QStringLiteral("继续");
    const bool confirmed = co_await Alerts::askConfirm(options);
    if (!self)
      co_return std::nullopt;
    if (!confirmed)
      co_return Json(false);
  }
  co_return std::nullopt;
}

qint64 PublishToSitesDialog::countSelectedSites() const
{
  return m_picker->countSelectedSites();
}

void PublishToSitesDialog::setOneToMore(bool toEvery)
{
  m_setting["one2more"] = toEvery;
  refresh();
}

QCoro::Task<void> PublishToSitesDialog::toggleDeduplication()
{
  // Turning deduplication off needs no confirmation; turning it on does.
  if (jsonBool(m_setting["only"])) {
    m_setting["only"] = false;
    showNoticeToast(QStringLiteral("已取消文章去重"));
    refresh();
    co_return;
  }
  QPointer<PublishToSitesDialog> self(this);
  ConfirmAlertOptions options;
  options.title = QStringLiteral("开启文章去重");
  options.description = QStringLiteral("开启去重，自动识别检测重复文章。");
  const bool confirmed = co_await Alerts::askConfirm(options);
  // After the await the dialog may already be gone, so self is checked before m_setting is
  // touched.
  if (!self || !confirmed)
    co_return;
  m_setting["only"] = true;
  refresh();
}

QCoro::Task<void> PublishToSitesDialog::toggleAddition(QString key)
{
  const std::string name = toStd(key);
  if (filled(m_setting[name])) {
    // Clearing sets the field to {} rather than removing it, and the toast chosen is the one
    // matching the key.
    m_setting[name] = Json::object();
    for (const Addition &addition : kAdditions)
      if (key == QLatin1String(addition.key))
        showNoticeToast(QString::fromUtf8(addition.cancelled));
    refresh();
    co_return;
  }
  // When beginAction yields nothing, the tap is dropped; the action is held until the coroutine
  // ends, across the addition dialog.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<PublishToSitesDialog> self(this);
  const std::optional<Json> chosen = co_await openAddition(key);
  // A cancelled answer, a non-object answer or a closed dialog leaves the addition off.
  if (!self || !chosen || !chosen->is_object())
    co_return;
  m_setting[name] = *chosen;
  refresh();
}

void PublishToSitesDialog::setScheduleOpen(bool open)
{
  m_setting["cron"]["open"] = open;
  refresh();
}

void PublishToSitesDialog::editStartTime(const QString &text)
{
  m_setting["cron"]["start_time"] = toStd(text);
  // Times are stored as typed but only checked once five characters are in, as in 08:30; refresh
  // runs only when the whole schedule passes.
  if (text.size() == 5 && checkPublishSchedule(m_setting))
    refresh();
}

void PublishToSitesDialog::editEndTime(const QString &text)
{
  m_setting["cron"]["end_time"] = toStd(text);
  if (text.size() == 5 && checkPublishSchedule(m_setting))
    refresh();
}

void PublishToSitesDialog::editInterval(double minutes)
{
  // Whole minutes are stored as integers, so 3.0 becomes 3 while 2.5 stays 2.5.
  m_setting["cron"]["every"] = minutes == qint64(minutes) ? Json(qint64(minutes)) : Json(minutes);
  if (checkPublishSchedule(m_setting))
    refresh();
}

void PublishToSitesDialog::editDailyMaximum(const QString &text)
{
  // Only whole numbers of at least 1: the field goes back to the number it held.
  const std::optional<qint64> maximum = dailyMaximumOf(text.trimmed());
  // On invalid text the setting keeps its previous number, which refresh puts back once editing
  // ends.
  if (!maximum) {
    showNoticeToast(QStringLiteral("每天发布篇数请输入不小于1的整数"));
    return;
  }
  m_setting["cron"]["max"] = *maximum;
  if (checkPublishSchedule(m_setting))
    refresh();
}

QCoro::Task<void> PublishToSitesDialog::submitPublishSetting()
{
  // Ignores a second submit while the dialog is finished or an action is still running.
  if (isDone() || isActionRunning())
    co_return;
  QString notice;
  if (m_picker->selection()->isEmpty()) {
    showNoticeToast(QStringLiteral("请选择网站"));
    co_return;
  }
  if (countSelectedSites() <= 0) {
    // Everything ticked over no website, or with every one unticked: a schedule may wait for
    // websites yet to come; anything else would publish nowhere.
    if (!(m_scheduleRequired && m_picker->selection()->checkAll())) {
      showNoticeToast(QStringLiteral("请选择网站"));
      co_return;
    }
    notice = QStringLiteral("当前没有符合条件的网站，之后新建的网站满足当前分组或搜索条件时将自动加入。");
  }
  // The typed maximum is checked again, because the setting may still hold an older valid number
  // after an invalid edit.
  if (jsonBool(m_setting["cron"]["open"]) && !dailyMaximumOf(m_maximum->text().trimmed())) {
    showNoticeToast(QStringLiteral("每天发布篇数请输入不小于1的整数"));
    co_return;
  }
  // A failing schedule stops the submit after a repaint.
  if (jsonBool(m_setting["cron"]["open"]) && !checkPublishSchedule(m_setting)) {
    refresh();
    co_return;
  }
  if (m_scheduleRequired && !jsonBool(m_setting["cron"]["open"])) {
    showNoticeToast(QStringLiteral("请开启并设置定时发布"));
    co_return;
  }
  // Completes the setting before the name alert, so the remembered and returned setting is the
  // completed one.
  completeSubmittedSetting(m_setting);
  refresh();

  QPointer<PublishToSitesDialog> self(this);
  TextInputField *name = nullptr;
  ConfirmAlertOptions options = taskNameAlert(jsonText(m_setting["title"]), notice, &name);
  // The typed name goes straight into m_setting's title, through self in case the dialog has
  // closed meanwhile.
  name->setOnChanged([self](const QString &text) {
    if (self)
      self->m_setting["title"] = toStd(text);
  });
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = [self](AlertBox *alert) { return confirmTask(self, alert); };
  co_await Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
}

QCoro::Task<void> PublishToSitesDialog::confirmTask(QPointer<PublishToSitesDialog> self, AlertBox *alert)
{
  // The alert's action keeps it busy while the AI publishing notice is asked; refusing closes the
  // alert with no result.
  std::optional<DialogBase::Action> action = alert->beginAction();
  if (!action)
    co_return;
  const bool accepted = co_await Alerts::confirmAiPublishingNotice();
  if (!accepted || !self) {
    action->close(std::nullopt);
    co_return;
  }
  const QString title = jsonText(self->m_setting["title"]).trimmed();
  // An empty name leaves the alert open so the operator can type one.
  if (title.isEmpty()) {
    showErrorToast(QStringLiteral("请输入任务名"));
    co_return;
  }
  self->m_setting["title"] = toStd(title);
  // The setting is remembered in the settings store, and a copy is taken before the alert closes
  // and the dialog finishes with it.
  confirmPublishSetting(self->m_setting, GlobalState::settingsStore);
  const Json result = self->m_setting;
  action->close(Json(true));
  self->done(result);
}

QCoro::Task<std::optional<Json>> showPublishToSitesDialog(Json setting, bool scheduleRequired)
{
  auto *dialog = new PublishToSitesDialog(std::move(setting), scheduleRequired);
  // The dialog's result is the confirmed setting, or whatever showDialog yields when it is closed
  // without confirming.
  co_return co_await showDialog(dialog);
}

} // namespace tarvik
