/*
 * Edits one ad code item, with a scrolling form on the left and a CarrierSitesPanel on the right
 * that lists the sites carrying the code and removes it from them. m_item holds the working item
 * (base, setup, script) and m_savedItem the last one saved. renderForm rebuilds the whole form
 * from m_item whenever the type changes. Field, image and type changes write into m_item's setup
 * and then call regenerate, which rewrites the script and asks before replacing hand edits. Saving
 * and deleting go through the backend and then pop the page, sometimes moving on to the websites
 * page.
 */
#include "websites/ad_code_detail_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/file_drop_area.h"
#include "core/controls/icons.h"
#include "core/controls/image_cache.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "websites/ad_script.h"
#include "websites/carrier_sites_panel.h"
#include "websites/code_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Type name compared against base: a saved item of this type keeps this type, and a saved item of
// any other type can never switch to it.
const QString kReplaceFile = QStringLiteral("替换文件");
// The only type whose ad rows show a second column for the right-hand image, text and link.
const QString kCouplet = QStringLiteral("对联广告");

// Builds the save action as an accent chip whose object name is saveAdCode.
QWidget *saveChip(std::function<void()> onTap)
{
  return accentChip(QStringLiteral("saveAdCode"), QStringLiteral("保存"), Icons::save, QStringLiteral("保存代码"),
                    std::move(onTap));
}

// The "file" key is stored as a single string. Every other key is a two-slot array padded with "",
// so setting "text" at index 1 on an empty setup gives ["", value]. The callers here pass only
// index 0 or 1.
void setSetupValue(Json &item, const std::string &key, int index, const QString &value)
{
  Json &setup = item["setup"];
  if (!setup.is_object())
    setup = Json::object();
  if (key == "file") {
    setup["file"] = toStd(value);
    return;
  }
  Json &list = setup[key];
  if (!list.is_array())
    list = Json::array();
  while (list.size() < 2)
    list.push_back("");
  list[size_t(index)] = toStd(value);
}

} // namespace

// A negative id is clamped to 0, and an id of 0 or less means a new, unsaved item that starts from
// newAdCodeItem.
AdCodeDetailPage::AdCodeDetailPage(qint64 codeId, QWidget *parent)
    : FramedPage(parent), m_codeId(std::max<qint64>(0, codeId)), m_item(newAdCodeItem())
{

  auto *body = new QWidget;
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_formScroll = new QScrollArea;
  m_formScroll->setWidgetResizable(true);
  m_formScroll->setFrameShape(QFrame::NoFrame);
  row->addWidget(m_formScroll, 3);
  auto *line = new QFrame;
  line->setFixedWidth(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(colorCss(Colors::divider)));
  row->addWidget(line);
  m_panel = new CarrierSitesPanel(
      {QStringLiteral("当前代码已插入"), QStringLiteral("该代码暂未插入网站"),
       QStringLiteral("在全部网站底部菜单栏插入代码"), QStringLiteral("从网站移除当前代码"), QStringLiteral("移除代码"),
       QStringLiteral("是否从网站移除当前代码？")},
      [this](QString keyword, qint64 page) { return searchAdCodeSites(m_codeId, keyword, page); },
      [this](qint64 webId) { return removeAdCodeFromSite(m_codeId, webId); });
  row->addWidget(m_panel, 2);
  frame()->setBody(body);
  // A new code cannot be on any site yet, so the panel shows its empty state instead of searching.
  if (m_codeId <= 0)
    m_panel->showNone();
  renderFrame();
  // A new item starts with the script generated from its default setup, and m_lastGenerated equals
  // it, so regenerate does not treat that script as hand-edited.
  if (m_codeId <= 0) {
    m_lastGenerated = generateAdScript(base(), m_item["setup"]);
    m_item["script"] = toStd(m_lastGenerated);
  }
  renderForm();
}

QString AdCodeDetailPage::base() const
{
  return jsonText(jsonAt(m_item, "base"));
}

// The count of carrying sites comes from the panel's list total and is 0 for an unsaved item; save
// and deleteItem branch on it.
qint64 AdCodeDetailPage::carriedBy() const
{
  return m_codeId > 0 ? m_panel->sites()->total() : 0;
}

void AdCodeDetailPage::firstShown()
{
  start();
}

// Only a saved item is loaded, alongside the panel's reload. The QPointer stops the coroutine from
// touching the page if it was destroyed while the request was pending.
QCoro::Task<void> AdCodeDetailPage::start()
{
  if (m_codeId <= 0)
    co_return;
  QPointer<AdCodeDetailPage> self(this);
  const std::optional<Json> answer = co_await m_panel->reloadBeside([id = m_codeId] { return getAdCode(id); });
  if (!answer || !self)
    co_return;
  // The stored code is shown as it is; it is made anew only when a field changes.
  applySaved(jsonAt(*answer, "item"));
  m_lastGenerated = jsonText(jsonAt(m_item, "script"));
  renderForm();
}

// Merging the answer over newAdCodeItem fills in keys the stored item lacks. The merged item also
// becomes the page's back result, so the page below receives the saved item when this one is
// popped. An answer that is not an object leaves everything unchanged.
void AdCodeDetailPage::applySaved(const Json &item)
{
  if (!item.is_object())
    return;
  Json merged = newAdCodeItem();
  for (auto it = item.begin(); it != item.end(); ++it)
    merged[it.key()] = it.value();
  m_item = merged;
  m_savedItem = merged;
  frame()->setBackResult(m_savedItem);
}

void AdCodeDetailPage::renderFrame()
{
  // The title and actions depend on whether the item exists, so save calls this again once a new
  // item gets its id.
  const bool existing = m_codeId > 0;
  frame()->setTitle(existing ? QStringLiteral("编辑代码") : QStringLiteral("增加代码"));
  frame()->setActions(carrierPageActions(
      existing, QStringLiteral("deleteAdCode"), [this] { deleteItem(); }, saveChip([this] { save(); })));
  m_panel->setVisible(true);
}

QWidget *AdCodeDetailPage::labelledRow(const QString &label, QWidget *content, bool top)
{
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  TextLabel *name = bodyText(label, {.color = Colors::black87, .maxLines = 1, .onTap = {}});
  name->setFixedWidth(70);
  layout->addWidget(name, 0, top ? Qt::AlignTop : Qt::AlignVCenter);
  layout->addWidget(content, 1);
  return row;
}

// Builds one checkbox per type, ticked when it matches the current base. For a saved item, only
// the replace-file box is offered if it is a replacement, and only the other four if it is not.
QWidget *AdCodeDetailPage::buildTypeRow()
{
  const QString current = base();
  const bool existing = m_codeId > 0;
  const bool replacing = current == kReplaceFile;
  auto *types = new QWidget;
  auto *column = new QVBoxLayout(types);
  column->setContentsMargins(0, 0, 0, 0);
  const QList<QStringList> lines{{QStringLiteral("左侧栏广告"), QStringLiteral("右侧栏广告"), kCouplet},
                                 {QStringLiteral("自定义"), kReplaceFile}};
  for (const QStringList &names : lines) {
    auto *line = new QHBoxLayout;
    line->setSpacing(18);
    for (const QString &name : names) {
      // A saved file replacement stays one; a saved ad or script can't become one.
      if (existing && replacing != (name == kReplaceFile))
        continue;
      auto *box = new LabeledCheckbox(current == name, 18, plainText(name, Colors::black87, 14, QFont::Bold));
      box->setObjectName(name);
      // The form is built anew for the type: not from inside the box's own handler.
      box->setOnChanged([this, name](bool ticked) {
        // setType calls renderForm, which replaces the form widget that contains this box. Queuing
        // the call lets the box's handler return before the box is deleted.
        QMetaObject::invokeMethod(
            this, [this, name, ticked] { setType(name, ticked); }, Qt::QueuedConnection);
      });
      line->addWidget(box);
    }
    line->addStretch(1);
    column->addLayout(line);
  }
  return labelledRow(QStringLiteral("类型"), types);
}

// The object name joins key and index, for example "text1" or "file0". The initial value is read
// from the item's setup in the same shape that setSetupValue writes.
TextInputField *AdCodeDetailPage::setupField(const QString &hint, const char *key, int index)
{
  auto *field = new TextInputField(hint);
  field->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(key)).arg(index));
  field->setInitialValue(std::string(key) == "file" ? jsonText(jsonAt(jsonAt(m_item, "setup"), "file"))
                                                    : setupValue(jsonAt(m_item, "setup"), key, index));
  const QString name = QString::fromLatin1(key);
  field->setOnChanged([this, name, index](const QString &text) { setField(name, index, text); });
  return field;
}

// Without an image URL, the area shows a 55-pixel-high placeholder whose icon and text turn the
// accent colour while a drag hovers over it. With a URL, it shows a 100x75 picture fetched through
// ImageCache. In both cases, dropped files go to dropImage for this index.
QWidget *AdCodeDetailPage::buildImageDrop(int index, const QString &emptyText)
{
  auto *area = new FileDropArea;
  area->setObjectName(QStringLiteral("imageDrop%1").arg(index));
  area->setStyleSheet(QStringLiteral("#imageDrop%1 { background: #F1F2F5; border-radius: 4px; }").arg(index));
  auto *column = new QVBoxLayout(area);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(2);
  const QString url = setupValue(jsonAt(m_item, "setup"), "image", index);
  if (url.isEmpty()) {
    area->setFixedHeight(55);
    QWidget *icon = iconLabel(Icon{Icons::image, 20, Colors::grey});
    TextLabel *text = smallText(emptyText, {.color = Colors::grey, .maxLines = 1, .onTap = {}});
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    connect(area, &FileDropArea::hoverChanged, text, [text, icon](bool hover) {
      text->setColor(hover ? Colors::accent : Colors::grey);
      icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(hover ? Colors::accent : Colors::grey)));
    });
  } else {
    auto *picture = new QLabel;
    picture->setFixedSize(100, 75);
    picture->setScaledContents(true);
    ImageCache::instance()->fetch(url, picture, [picture](const QImage &image) {
      if (!image.isNull())
        picture->setPixmap(QPixmap::fromImage(image));
    });
    column->addWidget(picture, 0, Qt::AlignLeft);
  }
  connect(area, &FileDropArea::filesDropped, this,
          [this, index](const QStringList &paths) { dropImage(index, paths); });
  return area;
}

QWidget *AdCodeDetailPage::buildAdRows()
{
  const bool couplet = base() == kCouplet;
  auto *rows = new QWidget;
  auto *column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Both widgets are always built. When the type is not kCouplet, the right-hand one is deleted
  // unused, so only index 0 of each setup array is editable.
  const auto pair = [couplet](QWidget *first, QWidget *second) {
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(first, 1);
    if (couplet)
      line->addWidget(second, 1);
    else
      delete second;
    return holder;
  };
  column->addWidget(labelledRow(
      QStringLiteral("广告图"),
      pair(buildImageDrop(0, couplet ? QStringLiteral("将左侧广告图拖拽到这里") : QStringLiteral("将广告图拖拽到这里")),
           buildImageDrop(1, QStringLiteral("将右侧广告图拖拽到这里")))));
  column->addWidget(
      labelledRow(QStringLiteral("广告语"),
                  pair(setupField(couplet ? QStringLiteral("左侧广告语") : QStringLiteral("广告语"), "text", 0),
                       setupField(QStringLiteral("右侧广告语"), "text", 1))));
  column->addWidget(
      labelledRow(QStringLiteral("链接"),
                  pair(setupField(couplet ? QStringLiteral("左侧跳转链接") : QStringLiteral("跳转链接"), "link", 0),
                       setupField(QStringLiteral("右侧跳转链接"), "link", 1))));
  return rows;
}

void AdCodeDetailPage::renderForm()
{
  // The scroll position is read before the form is replaced and restored afterwards, so rebuilding
  // on every type change or image drop does not jump the view to the top.
  const int scrolled = m_formScroll->verticalScrollBar()->value();
  auto *form = new QWidget;
  auto *column = new QVBoxLayout(form);
  column->setContentsMargins(10, 4, 16, 16);
  column->setSpacing(14);
  column->addWidget(buildTypeRow());
  const QString current = base();
  // Ad rows appear only for bases whose names contain this word, which the three ad types do and
  // the custom and replace-file types do not.
  if (current.contains(QStringLiteral("广告")))
    column->addWidget(buildAdRows());
  if (current == kReplaceFile)
    column->addWidget(
        labelledRow(QStringLiteral("文件路径"),
                    setupField(QStringLiteral("相对于网站根目录的文件路径，以/开头。比如：/index.php"), "file", 0)));
  // m_code is rebuilt with each form, so editCode and regenerate always write to the editor
  // currently shown.
  m_code = new TextInputField(current == kReplaceFile ? QStringLiteral("请输入指定文件路径的所有代码")
                                                      : QStringLiteral("输入javascript代码"));
  m_code->setObjectName(QStringLiteral("adCode"));
  m_code->setFontSize(13);
  m_code->setMultiLine(true, 15 * 19);
  m_code->setText(jsonText(jsonAt(m_item, "script")));
  // Typing in the editor changes only the script and leaves m_lastGenerated alone; that difference
  // is how regenerate spots hand edits.
  m_code->setOnChanged([this](const QString &text) { m_item["script"] = toStd(text); });
  column->addWidget(labelledRow(QStringLiteral("代码"), m_code, true));
  column->addStretch(1);
  m_formScroll->setWidget(form);
  m_formScroll->verticalScrollBar()->setValue(scrolled);
}

void AdCodeDetailPage::editCode(const QString &script)
{
  m_code->setText(script);
  m_item["script"] = toStd(script);
}

// Rewrites the script from the current setup, but only for generated ad types.
QCoro::Task<void> AdCodeDetailPage::regenerate()
{
  QPointer<AdCodeDetailPage> self(this);
  const QString current = base();
  if (!isGeneratedAdType(current))
    co_return; // typed code is the operator's: nothing replaces or clears it
  const QString script = jsonText(jsonAt(m_item, "script"));
  // For example, if m_lastGenerated is "A" and the operator has edited the script to "A2", then
  // the next field change asks before overwriting.
  const bool handEdited = !script.isEmpty() && script != m_lastGenerated;
  if (handEdited) {
    // m_asking keeps keystrokes from stacking dialogs while one is open. A refusal sets
    // m_keepHandEdits, which mutes further asking until setType resets it.
    if (m_keepHandEdits || m_asking)
      co_return;
    m_asking = true;
    ConfirmAlertOptions options;
    options.title = QStringLiteral("更新代码");
    options.description = QStringLiteral("代码已手动修改，是否用根据当前设置生成的代码覆盖？");
    options.confirmText = QStringLiteral("覆盖");
    options.cancelText = QStringLiteral("保留修改");
    const bool overwrite = co_await Alerts::askConfirm(options);
    if (!self)
      co_return;
    m_asking = false;
    if (!overwrite) {
      m_keepHandEdits = true;
      co_return;
    }
  }
  m_lastGenerated = generateAdScript(base(), jsonAt(m_item, "setup"));
  m_item["script"] = toStd(m_lastGenerated);
  m_code->setText(m_lastGenerated);
}

// Leaving an ad type for typed code (自定义, 替换文件 or none): the ad's generated script must not stay
// as the code, or a file replacement would overwrite a site file with it. Code typed under a
// typed-code type stays; an edited ad script is dropped only when the operator agrees.
QCoro::Task<void> AdCodeDetailPage::dropGeneratedCode(bool fromAdType)
{
  // Only a switch away from a generated ad type with a non-empty script clears anything.
  QPointer<AdCodeDetailPage> self(this);
  const QString script = jsonText(jsonAt(m_item, "script"));
  if (!fromAdType || script.isEmpty())
    co_return;
  // The operator is asked only when the script differs from the last generated one. An untouched
  // generated script is cleared without asking.
  if (script != m_lastGenerated) {
    ConfirmAlertOptions options;
    options.title = QStringLiteral("更新代码");
    options.description = QStringLiteral("代码已手动修改，是否清空根据广告设置生成的代码？");
    options.confirmText = QStringLiteral("清空");
    options.cancelText = QStringLiteral("保留修改");
    const bool drop = co_await Alerts::askConfirm(options);
    if (!self || !drop)
      co_return;
  }
  m_lastGenerated.clear();
  m_item["script"] = std::string();
  m_code->setText(QString());
}

// Whether the old type was a generated ad type is read before base is overwritten, because
// dropGeneratedCode needs that value. Unticking a box leaves the base empty.
QCoro::Task<void> AdCodeDetailPage::setType(QString name, bool ticked)
{
  QPointer<AdCodeDetailPage> self(this);
  const bool fromAdType = isGeneratedAdType(base());
  m_item["base"] = ticked ? toStd(name) : std::string();
  // A new type starts with hand edits unprotected again, so the first regenerate under it may ask.
  m_keepHandEdits = false;
  // The form is built right away for the new type and once more after the await, from the item as
  // the regenerate or clearing step left it.
  renderForm();
  if (isGeneratedAdType(base()))
    co_await regenerate();
  else
    co_await dropGeneratedCode(fromAdType);
  if (self)
    renderForm();
}

QCoro::Task<void> AdCodeDetailPage::setField(QString key, int index, QString value)
{
  // Every keystroke in a setup field writes into the item and then regenerates the script.
  setSetupValue(m_item, toStd(key), index, value);
  co_await regenerate();
}

QCoro::Task<void> AdCodeDetailPage::dropImage(int index, QStringList paths)
{
  QPointer<AdCodeDetailPage> self(this);
  // Dropping zero files or several files only shows an error toast.
  if (paths.size() != 1) {
    showErrorToast(QStringLiteral("请拖拽单张图片到此处"));
    co_return;
  }
  const Json answer = co_await runBusy(getImageUrl(paths.first()), QString(), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  // The uploaded image's URL goes into the setup slot for this index. The form is then rebuilt so
  // the drop area shows the picture instead of the placeholder.
  setSetupValue(m_item, "image", index, jsonText(jsonAt(answer, "url")));
  co_await regenerate();
  if (self)
    renderForm();
}

QCoro::Task<void> AdCodeDetailPage::save()
{
  QPointer<AdCodeDetailPage> self(this);
  // Validation runs first, so nothing is sent for an item that adCodeSaveError rejects.
  if (const std::optional<QString> error = adCodeSaveError(m_item)) {
    showNoticeToast(*error);
    co_return;
  }
  // When sites carry the code, saving happens inside the confirmation's handler (saveConfirmed),
  // and this coroutine ends there.
  if (carriedBy() > 0) {
    ConfirmAlertOptions options;
    options.title = QStringLiteral("保存代码");
    options.description = QStringLiteral("保存并同步更新已关联网站代码");
    co_await Alerts::showConfirmAlert([this](AlertBox *alert) { return saveConfirmed(alert); }, options);
    co_return;
  }
  // The request is built from a copy of the item taken now, so edits made while the request is
  // pending are not sent in it.
  const Json item = m_item;
  const Json answer = co_await runBusy(
      saveAdCode(jsonText(jsonAt(item, "base")), jsonAt(item, "setup"), jsonText(jsonAt(item, "script")), m_codeId),
      QString(), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  const Json saved = jsonAt(answer, "item");
  const qint64 id = jsonInt(jsonAt(saved, "id"));
  showSuccessToast(QStringLiteral("保存成功"));
  if (m_codeId <= 0 && id > 0) {
    // The new item is saved: from now on the page edits it, so a second save changes it.
    m_codeId = id;
    renderFrame();
  }
  // The edited item is kept, and only id, base and name are taken from the saved answer, so the
  // form stays as the operator left it.
  Json kept = m_item;
  kept["id"] = m_codeId;
  kept["base"] = jsonAt(saved, "base");
  kept["name"] = jsonAt(saved, "name");
  applySaved(kept);
}

// The request repeats the plain save path with the same snapshot of the item.
QCoro::Task<void> AdCodeDetailPage::saveConfirmed(AlertBox *alert)
{
  QPointer<AdCodeDetailPage> self(this);
  QPointer<AlertBox> box(alert);
  const Json item = m_item;
  const Json answer = co_await runBusy(
      saveAdCode(jsonText(jsonAt(item, "base")), jsonAt(item, "setup"), jsonText(jsonAt(item, "script")), m_codeId),
      QString(), FailureToast::Notice);
  // On failure the alert stays open. On success it is closed, this page is popped, and /site/web
  // is pushed with tap set to "task".
  if (!isSuccess(answer))
    co_return;
  if (box)
    box->done();
  if (self) {
    Navigator::instance()->pop(self);
    Navigator::instance()->push(QStringLiteral("/site/web"), Json{{"tap", "task"}});
  }
}

void AdCodeDetailPage::deleteItem()
{
  // A carried file replacement takes the operator to the websites page after deleting, and its
  // warning says that files already replaced on the sites are left as they are.
  const bool backToWebsites = carriedBy() > 0 && base() == kReplaceFile;
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除代码");
  options.description = backToWebsites ? QStringLiteral("仅删除本地代码不会删除已替换的网站代码！")
                                       : QStringLiteral("删除代码并从已插入网站移除当前代码？");
  Alerts::showConfirmAlert([this, backToWebsites](AlertBox *alert) { return deleteConfirmed(alert, backToWebsites); },
                           options);
}

// The delete request runs under the busy overlay. On failure the alert stays open. QPointers guard
// both the alert and the page across the await.
QCoro::Task<void> AdCodeDetailPage::deleteConfirmed(AlertBox *alert, bool backToWebsites)
{
  QPointer<AdCodeDetailPage> self(this);
  QPointer<AlertBox> box(alert);
  const Json answer = co_await runBusy(deleteAdCode(m_codeId));
  if (!isSuccess(answer))
    co_return;
  if (box)
    box->done();
  if (!self)
    co_return;
  if (backToWebsites) {
    Navigator::instance()->pop(self);
    Navigator::instance()->push(QStringLiteral("/site/web"), Json{{"tap", "task"}});
  } else {
    // The page below is told through is_delete that the item no longer exists.
    Navigator::instance()->pop(self, Json{{"is_delete", true}});
  }
}

} // namespace tarvik
