/*
 * Builds a grid form for one server's Fail2ban settings and sends it on "执行". FormDialog holds the
 * working record, seeded by fail2banSettingsOf. Checkboxes and number steppers write into record()
 * as they change, while the number and port fields are also bound through form(), which validates
 * and converts them when the form is submitted. applyBruteForceProtection checks the scope, sends
 * the record with the server id, and on success stores the accepted settings in the shared
 * `applied` slot. showBruteForceProtectionDialog creates that slot, waits for the dialog to end
 * and returns whatever was last stored in it.
 */
#include "servers/brute_force_dialog.h"

#include "core/controls/button_builders.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "servers/fail2ban_settings.h"
#include "servers/server_requests.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tarvik {

namespace {
// Fixed width of column 0, so the row labels line up while the two value columns share the
// remaining width.
constexpr int LabelColumnWidth = 96;

QWidget *rowLabel(const QString &text)
{
  TextLabel *label = plainText(text, Colors::black87, 14);
  label->setFixedWidth(LabelColumnWidth);
  return label;
}

QWidget *unitLabel(const QString &text)
{
  return plainText(text, Colors::grey, 13);
}
} // namespace

BruteForceProtectionDialog::BruteForceProtectionDialog(const Json &server, std::shared_ptr<std::optional<Json>> applied,
                                                       QWidget *parent)
    : FormDialog(QStringLiteral("Fail2ban-批量设置"), fail2banSettingsOf(server), parent), m_server(server),
      m_applied(std::move(applied))
{
  const QString alias = jsonText(jsonAt(server, "alias"));
  const QString name = jsonText(jsonAt(server, "name"));
  // With an alias the heading reads "alias - name"; without one, only the name is shown.
  contentLayout()->addWidget(smallText(alias.isEmpty() ? name : alias + QStringLiteral(" - ") + name));
  contentLayout()->addSpacing(8);
  contentLayout()->addWidget(buildRows());
  contentLayout()->addSpacing(16);

  contentLayout()->addLayout(
      footer({.submitText = QStringLiteral("执行"), .onSubmit = [this] { applyBruteForceProtection(); }}));
  setFixedWidth(620);
}

LabeledCheckbox *BruteForceProtectionDialog::addCheckbox(const char *key, const QString &label)
{
  // The box starts from the record's current value under `key`. The key is copied into the closure
  // as a std::string so the closure does not keep the caller's pointer.
  auto *box = new LabeledCheckbox(jsonBool(jsonAt(record(), key)), 18, plainText(label, Colors::black87, 14));
  box->setOnChanged([this, key = std::string(key)](bool value) { record()[key] = value; });
  // Registered under its JSON key, which is how checkbox() finds it.
  m_checkboxes.insert(QString::fromLatin1(key), box);
  return box;
}

NumberInputField *BruteForceProtectionDialog::addNumber(const char *key, const QString &hint)
{
  auto *field = new NumberInputField(hint, jsonText(jsonAt(record(), key)));
  // The stepper stays at 1 or above; the binding below rounds any value to a whole qint64 before
  // it is stored.
  field->setMinimum(1);
  // Whole numbers; an empty field counts as the minimum, 1.
  form().bindNumber(field, key, {}, [](double value) { return Json(qint64(std::llround(value))); });
  // The steps write at once, as the boxes do.
  field->setOnChanged([this, key = std::string(key)](double value) { record()[key] = qint64(std::llround(value)); });
  m_numbers.insert(QString::fromLatin1(key), field);
  return field;
}

TextInputField *BruteForceProtectionDialog::addPort(const char *key, const QString &hint)
{
  auto *field = new TextInputField(hint);
  // checkPortList both validates and normalizes: its error text is what the binding reports, and
  // its normalized list is what is stored under `key` as a std::string.
  form().bindText(
      field, key, [](const QString &text) { return checkPortList(text).error; },
      [](const QString &text) { return Json(toStd(checkPortList(text).normalized)); });
  m_ports.insert(QString::fromLatin1(key), field);
  return field;
}

QWidget *BruteForceProtectionDialog::buildRows()
{
  auto *box = new QWidget;
  auto *grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  // Only the two value columns stretch, and equally, so the CC and SCAN fields get the same width;
  // the label and unit columns keep their natural size.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  int row = 0;

  // 服务状态: two boxes of which exactly one is ticked.
  m_on = new LabeledCheckbox(jsonBool(jsonAt(record(), "status")), 18,
                             plainText(QStringLiteral("开启"), Colors::black87, 14));
  m_off = new LabeledCheckbox(!jsonBool(jsonAt(record(), "status")), 18,
                              plainText(QStringLiteral("停止"), Colors::black87, 14));
  // Both handlers write the single `status` flag and then redraw both boxes. Example: unticking 开启
  // sets status to false, and redrawStatus then ticks 停止. This keeps the pair exclusive even when
  // a box is clicked off.
  m_on->setOnChanged([this](bool value) {
    record()["status"] = value;
    redrawStatus();
  });
  m_off->setOnChanged([this](bool value) {
    record()["status"] = !value;
    redrawStatus();
  });
  // Stored under status_on and status_off rather than under a record key, because both boxes share
  // `status`.
  m_checkboxes.insert(QStringLiteral("status_on"), m_on);
  m_checkboxes.insert(QStringLiteral("status_off"), m_off);
  grid->addWidget(rowLabel(QStringLiteral("服务状态")), row, 0);
  grid->addWidget(m_on, row, 1);
  grid->addWidget(m_off, row, 2);
  ++row;

  // Column headings for the two value columns, on a row of their own with column 0 left empty.
  grid->addWidget(plainText(QStringLiteral("简单防CC"), Colors::black87, 14, QFont::DemiBold), row, 1);
  grid->addWidget(plainText(QStringLiteral("防止站点扫描SCAN"), Colors::black87, 14, QFont::DemiBold), row, 2);
  ++row;

  // Each call lays out one row: the label, the CC field in column 1, the SCAN field in column 2
  // and the unit in column 3. It then advances `row`, which is captured by reference.
  const auto numberRow = [&](const QString &label, const char *ccKey, const QString &ccHint, const char *scanKey,
                             const QString &scanHint, const QString &unit) {
    NumberInputField *cc = addNumber(ccKey, ccHint);
    NumberInputField *scan = addNumber(scanKey, scanHint);
    grid->addWidget(rowLabel(label), row, 0);
    grid->addWidget(cc, row, 1);
    grid->addWidget(scan, row, 2);
    grid->addWidget(unitLabel(unit), row, 3);
    ++row;
  };
  numberRow(QStringLiteral("最大重试次数"), "cc_max_try", QStringLiteral("CC最大重试次数"), "scan_max_try",
            QStringLiteral("SCAN最大重试次数"), QStringLiteral("次"));
  numberRow(QStringLiteral("周期"), "cc_find_time", QStringLiteral("输入CC周期，单位秒"), "scan_find_time",
            QStringLiteral("输入SCAN周期，单位秒"), QStringLiteral("秒"));
  numberRow(QStringLiteral("禁止时间"), "cc_band_time", QStringLiteral("输入CC禁止时间，单位秒"), "scan_band_time",
            QStringLiteral("输入SCAN禁止时间，单位秒"), QStringLiteral("秒"));

  TextInputField *ccPort = addPort("cc_port", QStringLiteral("监听的CC端口：80,443"));
  TextInputField *scanPort = addPort("scan_port", QStringLiteral("监听的SCAN端口：80,443"));
  grid->addWidget(rowLabel(QStringLiteral("端口")), row, 0);
  grid->addWidget(ccPort, row, 1);
  grid->addWidget(scanPort, row, 2);
  ++row;

  grid->addWidget(rowLabel(QStringLiteral("保护模式")), row, 0);
  grid->addWidget(addCheckbox("cc", QStringLiteral("简单防CC")), row, 1);
  grid->addWidget(addCheckbox("scan", QStringLiteral("防止站点扫描")), row, 2);
  ++row;

  grid->addWidget(rowLabel(QStringLiteral("适用范围")), row, 0);
  grid->addWidget(addCheckbox("web_old", QStringLiteral("已有站点")), row, 1);
  grid->addWidget(addCheckbox("web_new", QStringLiteral("新站自动应用当前配置")), row, 2);
  return box;
}

void BruteForceProtectionDialog::redrawStatus()
{
  // Reads back the flag the handler has just written, so both boxes mirror the record rather than
  // the click.
  const bool on = jsonBool(jsonAt(record(), "status"));
  m_on->setValue(on);
  m_off->setValue(!on);
}

LabeledCheckbox *BruteForceProtectionDialog::checkbox(const QString &key) const
{
  // Returns nullptr for an unknown key, as QHash::value does for pointer values.
  return m_checkboxes.value(key);
}

NumberInputField *BruteForceProtectionDialog::numberField(const QString &key) const
{
  return m_numbers.value(key);
}

TextInputField *BruteForceProtectionDialog::portField(const QString &key) const
{
  return m_ports.value(key);
}

QCoro::Task<std::optional<Json>> BruteForceProtectionDialog::applyBruteForceProtection()
{
  Submit how;
  how.status = QStringLiteral("正在设置防爆破");
  // Runs on the settings being submitted. It returns a message when neither 已有站点 nor 新站 is ticked,
  // and nullopt when at least one is.
  how.check = [](const Json &settings) -> std::optional<QString> {
    if (!jsonBool(jsonAt(settings, "web_old")) && !jsonBool(jsonAt(settings, "web_new")))
      return QStringLiteral("请选择适用范围");
    return std::nullopt;
  };
  // The server id is read once and captured by value, so the sender does not reach back into the
  // dialog.
  how.send = [hostId = jsonInt(jsonAt(m_server, "id"))](Json settings) { return setServerFail2ban(hostId, settings); };
  // Kept even when the dialog goes meanwhile: what the backend applied still reaches the opener.
  how.onSuccess = [applied = m_applied](const Json &settings, const Json &) { *applied = settings; };
  how.successToast = QStringLiteral("防爆破设置成功");
  how.failureToast = FailureToast::Notice;
  // keepOpen() leaves the dialog up after a success, so 执行 can run several times, and each success
  // overwrites `applied`.
  how.closeWith = keepOpen();
  return submitForm(std::move(how));
}

QCoro::Task<std::optional<Json>> showBruteForceProtectionDialog(QWidget *, Json server)
{
  // Shared with the dialog and its pending sends, so it can still be read after the dialog has
  // gone. It stays empty unless some 执行 succeeded.
  auto applied = std::make_shared<std::optional<Json>>();
  co_await showDialog(new BruteForceProtectionDialog(server, applied));
  co_return *applied;
}

} // namespace tarvik
