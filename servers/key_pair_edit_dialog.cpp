/*
 * The key-pair dialog adds or edits one SSH key pair in two modes. In "import" the user pastes a
 * private key. In "make" the backend generates the pair, and the dialog shows both keys read-only
 * with the private one masked until revealed. Only adding offers the mode switch; editing starts
 * in "make" with the stored keys. The mode decides which rows showMode displays, and switching
 * mode rewrites the record's keys.
 */
#include "servers/key_pair_edit_dialog.h"

#include "core/base/crypto.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "servers/key_pair_requests.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

Json emptyKeyPair()
{
  return Json{{"name", ""}, {"private_key", ""}, {"public_key", ""}};
}

// What a masked private key shows: its shape without its content.
QString maskedKey(const QString &key)
{
  // An empty key stays empty, so the view shows its placeholder instead of bullets.
  if (key.isEmpty())
    return {};
  return QString(48, QChar(0x2022)) + QStringLiteral("\n（已隐藏，点右侧按钮显示）");
}

} // namespace

KeyPairEditDialog::KeyPairEditDialog(std::optional<Json> values, QWidget *parent)
    : FormDialog(values ? QStringLiteral("编辑密钥对") : QStringLiteral("添加密钥对"),
                 values && values->is_object() ? *values : emptyKeyPair(), parent),
      m_adding(!values), m_mode(values ? QStringLiteral("make") : QStringLiteral("import"))
{
  QVBoxLayout *column = addFormColumn(460, 12);

  m_name = form().bindText(new TextInputField(QStringLiteral("备注个名称方便区分")), "name",
                           requiredText(QStringLiteral("请输入密钥对名称")));
  column->addWidget(labeledRow(QStringLiteral("名称"), m_name));

  if (m_adding) {
    auto *choices = new QWidget;
    QHBoxLayout *row = rowOf(choices, 0);
    m_modeChoice = new SegmentedChoice({QStringLiteral("导入密钥对"), QStringLiteral("生成密钥对")}, 0);
    connect(m_modeChoice, &SegmentedChoice::picked, this, [this](int index) {
      if (index == 0)
        chooseImport();
      else
        chooseMake();
      // A refused switch (a request runs) keeps the mode that is shown.
      m_modeChoice->setSelected(m_mode == u"make" ? 1 : 0);
    });
    row->addWidget(m_modeChoice);
    row->addStretch(1);
    m_modeRow = labeledRow(QStringLiteral("添加方式"), choices);
    column->addWidget(m_modeRow);
  }

  m_import = new TextInputField(QStringLiteral("请输入和服务器配对的RSA私钥"));
  m_import->setMaxLines(3);
  // A private key is taken exactly as pasted: no trimming. Checked only while it is shown
  // (importing); generated keys come from the backend.
  form().bindText(m_import, "private_key", requiredText(QStringLiteral("请输入RSA私钥")));
  m_importRow = labeledRow(QStringLiteral("RSA私钥"), m_import);
  column->addWidget(m_importRow);

  m_makeRows = new QWidget;
  QVBoxLayout *makeColumn = columnOf(m_makeRows, 12);
  m_privateView = new TextInputField(QStringLiteral("暂无SSH私钥"));
  m_privateView->setReadOnly(true);
  m_privateView->setMaxLines(3);
  m_privateView->setKeepUserText(false);
  // Tapping the read-only view copies the full key, whether it is masked or not.
  m_privateView->setOnTap([this] { copyPrivateKey(); });
  m_reveal = revealButton([this](bool shown) {
    m_privateShown = shown;
    showPrivateKey();
  });
  m_reveal->setObjectName(QStringLiteral("revealButton"));
  auto *privateRow = new QWidget;
  QHBoxLayout *privateLayout = rowOf(privateRow, 4);
  privateLayout->addWidget(m_privateView, 1);
  privateLayout->addWidget(m_reveal, 0, Qt::AlignTop);
  makeColumn->addWidget(labeledRow(QStringLiteral("RSA私钥"), privateRow));
  m_publicView = new TextInputField(QStringLiteral("没有导入RSA公钥"));
  m_publicView->setReadOnly(true);
  m_publicView->setMaxLines(3);
  m_publicView->setKeepUserText(false);
  m_publicView->setOnTap([this] { copyPublicKey(); });
  makeColumn->addWidget(labeledRow(QStringLiteral("RSA公钥"), m_publicView));
  makeColumn->addWidget(smallText(QStringLiteral("点击文本框复制RSA公钥到阿里云或腾讯云后台")));
  column->addWidget(m_makeRows);

  column->addSpacing(6);
  column->addLayout(footer({.onSubmit = [this] { submit(); }}));
  showMode();
}

QString KeyPairEditDialog::privateKeyText() const
{
  // The stored text goes through decryptText before it is shown or copied.
  return decryptText(jsonText(jsonAt(record(), "private_key")), true);
}

void KeyPairEditDialog::showPrivateKey()
{
  const QString key = privateKeyText();
  // While hidden, the view gets only bullets, so the key text itself is not put in the field until
  // it is revealed.
  m_privateView->setInitialValue(m_privateShown ? key : maskedKey(key));
}

void KeyPairEditDialog::showMode()
{
  const bool make = m_mode == u"make";
  if (m_modeChoice)
    m_modeChoice->setSelected(make ? 1 : 0);
  m_importRow->setVisible(!make);
  m_makeRows->setVisible(make);
  if (make) {
    showPrivateKey();
    m_publicView->setInitialValue(jsonText(jsonAt(record(), "public_key")));
  } else {
    // Entering import mode starts the paste field empty.
    m_import->setText(QString());
  }
  // Rows were hidden or shown, so the dialog's size is recomputed.
  adjustSize();
}

void KeyPairEditDialog::chooseImport()
{
  // The switch is ignored while a request runs, so a pending generation cannot land after it.
  if (m_mode == u"import" || isActionRunning())
    return;
  // Generated keys go with the switch: a pasted private key must never be saved beside a
  // generated public key.
  m_mode = QStringLiteral("import");
  record()["private_key"] = "";
  record()["public_key"] = "";
  m_privateShown = false;
  // The reveal button is unchecked too, so the next generated key starts masked.
  m_reveal->setChecked(false);
  showMode();
}

QCoro::Task<void> KeyPairEditDialog::chooseMake()
{
  // The work runs in the static generate with a QPointer, since the dialog may close during the
  // request.
  return runAsAction([this](Action action) { return generate(this, std::move(action)); });
}

QCoro::Task<void> KeyPairEditDialog::generate(QPointer<KeyPairEditDialog> self, Action action)
{
  const std::optional<Json> made = co_await runAction(makeKeyPair(), QStringLiteral("正在生成密钥对"));
  // Nothing is changed unless a pair came back and both the dialog and its action still exist.
  if (!made || !self || !action.alive())
    co_return; // a failed generation leaves the dialog as it was
  // Non-string key values are stored as "", so the record's keys stay text.
  const auto text = [](const Json &value) { return value.is_string() ? value : Json(""); };
  self->m_mode = QStringLiteral("make");
  self->record()["private_key"] = text(jsonAt(*made, "private_key"));
  self->record()["public_key"] = text(jsonAt(*made, "public_key"));
  self->showMode();
}

QCoro::Task<std::optional<Json>> KeyPairEditDialog::submit()
{
  Submit how;
  how.status = QStringLiteral("正在保存密钥对");
  how.send = [](Json keyPair) { return saveKeyPair(std::move(keyPair)); };
  // The dialog closes with the answer's "ssh" member.
  how.closeWith = answerKey("ssh");
  return submitForm(std::move(how));
}

void KeyPairEditDialog::copyPrivateKey()
{
  // Copies the decrypted key even while the view shows it masked.
  copyToClipboard(privateKeyText(), QStringLiteral("RSA私钥已成功复制到粘贴板"));
}

void KeyPairEditDialog::copyPublicKey()
{
  copyToClipboard(jsonText(jsonAt(record(), "public_key")), QStringLiteral("RSA公钥已成功复制到粘贴板"));
}

QCoro::Task<std::optional<Json>> showKeyPairEditDialog(QWidget *, std::optional<Json> values)
{
  // Gives the dialog's result as showDialog returns it.
  co_return co_await showDialog(new KeyPairEditDialog(std::move(values)));
}

} // namespace tarvik
