/*
 * Builds the dialog that exports one installed website as a site pack and sends it to the backend.
 * The constructor seeds the form record with the website id, a version derived from the given time
 * and the developer name and website kept in the settings store, then binds one text field per
 * key; each field is also kept in m_fields so field() can find it by key. A dropped cover goes
 * through dropCover, which has the backend return the file as base64, checks the decoded picture's
 * real size and only then writes its path into the record. submit remembers the developer fields
 * and hands the form to exportSite, closing with true; showLocalPacks closes the dialog and goes
 * to the start page instead.
 */
#include "websites/site_pack_export_dialog.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "websites/site_tool_checks.h"
#include "websites/site_tool_requests.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Settings keys under which the developer name and website carry over from one export to the next.
const QString kDevNameKey = QStringLiteral("web_export_dep_name");
const QString kDevSiteKey = QStringLiteral("web_export_dep_site");
const QString kCoverRefused = QStringLiteral("仅支持尺寸为 400*300的图片");

// Without a settings store, or with nothing stored under the key, the field starts empty.
QString remembered(const QString &key)
{
  SettingsStore *store = GlobalState::settingsStore;
  return store ? store->readText(key).value_or(QString()) : QString();
}

// Without a settings store nothing is written and no error is raised.
void remember(const QString &key, const QString &value)
{
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeText(key, value);
}

} // namespace

// Two states side by side: the placeholder and the preview; setPicture shows exactly one of them.
CoverDropZone::CoverDropZone(QWidget *parent) : FileDropArea(parent)
{
  setFixedHeight(75);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_empty = new QWidget;
  m_empty->setObjectName(QStringLiteral("coverEmpty"));
  m_empty->setFixedSize(170, 75);
  m_empty->setStyleSheet(QStringLiteral("#coverEmpty { background: rgba(0,0,0,8); border-radius: 5px; }"));
  auto *inside = new QHBoxLayout(m_empty);
  inside->setContentsMargins(10, 0, 10, 0);
  inside->setSpacing(8);
  m_icon = new QLabel(iconGlyph(Icons::upload));
  m_icon->setFont(iconFont(28));
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  m_hint = new QLabel(QStringLiteral("拖拽上传"));
  m_hint->setFont(textFont(14));
  m_size = new QLabel(QStringLiteral("图片尺寸 400px*300px"));
  m_size->setFont(textFont(11));
  texts->addStretch(1);
  texts->addWidget(m_hint);
  texts->addWidget(m_size);
  texts->addStretch(1);
  inside->addWidget(m_icon);
  inside->addLayout(texts, 1);
  // The preview's 100 by 75 pixels has the same 4:3 shape as an accepted 400 by 300 cover, so
  // scaling it does not distort it.
  m_preview = new QLabel;
  m_preview->setFixedSize(100, 75);
  m_preview->setScaledContents(true);
  m_preview->hide();
  row->addWidget(m_empty);
  row->addWidget(m_preview);
  row->addStretch(1);
  // The hover signal of the drop area recolours the icon and both texts; calling with false first
  // gives the grey resting look.
  connect(this, &FileDropArea::hoverChanged, this, &CoverDropZone::setHover);
  setHover(false);
}

void CoverDropZone::setHover(bool hover)
{
  const QString color = (hover ? Colors::accent : Colors::grey).name();
  for (QLabel *label : {m_icon, m_hint, m_size})
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
}

// A null image brings the placeholder back and hides the preview.
void CoverDropZone::setPicture(const QImage &picture)
{
  m_picture = picture;
  m_preview->setPixmap(QPixmap::fromImage(picture));
  m_preview->setVisible(!picture.isNull());
  m_empty->setVisible(picture.isNull());
}

SitePackExportDialog::SitePackExportDialog(qint64 webId, const QDateTime &now, QWidget *parent)
    : FormDialog(QStringLiteral("生成站包"),
                 Json{{"web_id", webId},
                      {"name", ""},
                      {"version", toStd(initialPackVersion(now))},
                      {"desc", ""},
                      {"image_path", ""},
                      {"dep_name", toStd(remembered(kDevNameKey))},
                      {"dep_site", toStd(remembered(kDevSiteKey))}},
                 parent)
{
  // The link closes this dialog and leads to the list of packs already made.
  TextLabel *link = bodyText(QStringLiteral("查看已生成站包"),
                             {.color = Colors::accent, .maxLines = 1, .onTap = [this] { showLocalPacks(); }});
  link->setObjectName(QStringLiteral("localPacksLink"));
  // Right after the title; the gap goes after the link.
  titleRow()->setStretch(0, 0);
  titleRow()->insertSpacing(1, 10);
  titleRow()->insertWidget(2, link, 0, Qt::AlignVCenter);
  titleRow()->insertStretch(3, 1);

  auto *content = new QWidget;
  content->setFixedWidth(430);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // Each field is bound to its record key with its validator, starts from the record's value
  // (which is how remembered developer data appears), and is listed for field(); a trailing widget
  // shares the row while the field takes the stretch.
  const auto add = [&](const char *key, const QString &label, const QString &hint, TextInputField::Validator check,
                       QWidget *trailing = nullptr) {
    auto *field = form().bindText(new TextInputField(hint), key, std::move(check));
    field->setInitialValue(jsonText(jsonAt(record(), key)));
    m_fields.append({key, field});
    QWidget *control = field;
    if (trailing) {
      control = new QWidget;
      auto *row = new QHBoxLayout(control);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(field, 1);
      row->addWidget(trailing);
    }
    column->addWidget(labeledRow(label, control));
    return field;
  };
  add("name", QStringLiteral("包名"), QStringLiteral("输入站包名称"), requiredText(QStringLiteral("输入站包名称")));
  m_cover = new CoverDropZone;
  connect(m_cover, &CoverDropZone::filesDropped, this, [this](const QStringList &paths) { dropCover(paths); });
  column->addWidget(labeledRow(QStringLiteral("预览图"), m_cover));
  // An empty 200-pixel trailing widget keeps the version field narrower than the others.
  auto *blank = new QWidget;
  blank->setFixedWidth(200);
  add(
      "version", QStringLiteral("版本号"), QStringLiteral("比如：1.0.0"),
      [](const QString &text) -> std::optional<QString> {
        // Validators return no message for valid text and the message to show otherwise.
        if (isPackVersion(text))
          return std::nullopt;
        return QStringLiteral("版本号格式不正确");
      },
      blank);
  TextInputField *desc =
      add("desc", QStringLiteral("简介"), QStringLiteral("简单介绍下当前站包已安装插件及优化项"), {});
  desc->setMaxLines(3);
  add("dep_name", QStringLiteral("开发者"), QStringLiteral("输入开发者名称"), {});
  add("dep_site", QStringLiteral("官网"), QStringLiteral("开发者官网http(s)://"),
      [](const QString &text) -> std::optional<QString> {
        if (isDeveloperSite(text))
          return std::nullopt;
        return QStringLiteral("请输入正确的网站地址");
      });

  column->addSpacing(6);
  column->addLayout(footer({.onSubmit = [this] { submit(); }}));
  contentLayout()->addWidget(content);
}

// A linear search by key; a key that was never added gives nullptr.
TextInputField *SitePackExportDialog::field(const char *key) const
{
  for (const auto &[name, field] : m_fields)
    if (name == key)
      return field;
  return nullptr;
}

QCoro::Task<void> SitePackExportDialog::dropCover(QStringList paths)
{
  // Zero or several dropped files are refused before any request is sent.
  if (paths.size() != 1) {
    showErrorToast(QStringLiteral("请拖拽单张图片到此处"));
    co_return;
  }
  // The dialog may close while the request runs, so members are reached through the guarded
  // pointer afterwards.
  QPointer<SitePackExportDialog> self(this);
  const QString path = paths.first();
  // getImageBase64 reads the dropped file while runBusy covers the dialog.
  const Json answer = co_await runBusy(getImageBase64(path), QString(), FailureToast::Notice);
  if (!isSuccess(answer) || !self)
    co_return;
  // The size is taken from the picture itself, not from what the answer claims about it.
  const QImage picture = QImage::fromData(QByteArray::fromBase64(jsonText(jsonAt(answer, "base64")).toLatin1()));
  // Data that does not decode gives a null image and the same notice as a wrong size.
  if (picture.isNull() || !isCoverSize(picture.width(), picture.height())) {
    showNoticeToast(kCoverRefused);
    co_return;
  }
  // The path is written only after the picture passed, so a refused drop leaves the earlier cover
  // and path in place.
  self->record()["image_path"] = toStd(path);
  self->m_cover->setPicture(picture);
}

QCoro::Task<std::optional<Json>> SitePackExportDialog::submit()
{
  // The developer is remembered at every submit, the website whenever it is a valid address,
  // whatever else the form holds.
  remember(kDevNameKey, field("dep_name")->text());
  // An invalid address is not remembered; the one stored before stays.
  if (isDeveloperSite(field("dep_site")->text()))
    remember(kDevSiteKey, field("dep_site")->text());
  Submit submit;
  submit.status = QStringLiteral("即将生成站包");
  // The form record goes to exportSite; the backend's answer is not inspected, and the dialog
  // closes with true.
  submit.send = [](Json form) { return exportSite(std::move(form)); };
  submit.closeWith = [](const Json &) { return std::optional<Json>(true); };
  return submitForm(std::move(submit));
}

void SitePackExportDialog::showLocalPacks()
{
  // The menu selection is reset to its first section and entry before the dialog closes without a
  // result.
  selectedMenuSection = 0;
  selectedMenuEntry = 0;
  done(std::nullopt);
  // Every page is removed down to "/", which is opened with a request to scroll to the local
  // packs.
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"), Json{{"scroll_to", "local_app"}});
}

QCoro::Task<std::optional<Json>> showSitePackExportDialog(QWidget *, qint64 webId)
{
  // The current time is passed in so the initial version follows from it.
  co_return co_await showDialog(new SitePackExportDialog(webId, QDateTime::currentDateTime()));
}

} // namespace tarvik
