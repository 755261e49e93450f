/*
 * Shows and edits the insert-image options, then closes with them. The form's record starts from
 * the stored options. `load` fetches albums and image accounts and lets `restoreImageSource` pick
 * the source and the ticks. Choosing a source and ticking albums both write `album_ids`: it holds
 * either positive album ids or the single entry `-accountId` of the chosen account. Each change
 * writes the record or the members first and then calls `redraw`, the one place that copies that
 * state back into the widgets. `insert` checks the rules, stores the options and the source, and
 * closes with the record.
 */
#include "media/insert_image_options_dialog.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/record_list.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/remote_picture.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_opener.h"
#include "media/insert_image_options.h"
#include "media/media_dialogs.h"
#include "media/media_files.h"
#include "media/media_requests.h"
#include "media/option_lists.h"
#include "media/pick_tile.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kImageContentWidth = 600;
constexpr int kImageLabelWidth = 60;
constexpr int kImageGridHeight = 270;
constexpr double kPictureAspect = 1.6;
const CardGridView::Geometry kImageTileGeometry{
    .maxCardWidth = 200, .aspect = 1.5, .cardHeight = 0, .spacing = 10, .margins = QMargins(0, 0, 6, 0)};
// Parallel to kAlignLabels and walked by index in the constructor and in `redraw`, so both arrays
// and the loop count of 4 must stay in step. Index 0 is the empty align, shown as 默认.
const QString kAligns[] = {QString(), QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
const QString kAlignLabels[] = {QStringLiteral("默认"), QStringLiteral("左对齐"), QStringLiteral("居中"),
                                QStringLiteral("右对齐")};

// Uses the album's thumbnail when `mediaUrl` gives a non-empty address. Otherwise it returns a
// grey box, which needs WA_StyledBackground for a plain QWidget to paint the style sheet's
// background.
QWidget *albumPicture(const Json &album)
{
  const QString url = mediaUrl(jsonText(jsonAt(album, "thumbnail")));
  if (!url.isEmpty())
    return new RemotePicture(url, RemotePicture::Fit::Cover, kPictureAspect);
  auto *grey = new QWidget;
  grey->setObjectName(QStringLiteral("noThumbnail"));
  grey->setAttribute(Qt::WA_StyledBackground, true);
  grey->setStyleSheet(
      QStringLiteral("#noThumbnail { background: %1; border-radius: 3px; }").arg(Colors::divider.name()));
  return grey;
}

// A checkbox whose label is one line of body text.
LabeledCheckbox *labelledBox(bool value, const QString &label)
{
  auto *box = new LabeledCheckbox(value, 16, bodyText(label, {.color = Colors::black87, .maxLines = 1, .onTap = {}}));
  keepWhole(box->label());
  return box;
}

// Reads 0 when `every` is missing or not a JSON number, e.g. the string "100". The constructor
// takes any value above 0 as the character rule being on.
double everyOf(const Json &options)
{
  const Json &every = jsonAt(options, "every");
  return every.is_number() ? every.get<double>() : 0;
}

// Tells a failed request (nullopt) apart from a successful answer without the list (an empty
// array). `restoreImageSource` and `album_list` handle those two cases differently.
std::optional<Json> listOf(const Json &answer, const char *key)
{
  const Json &list = jsonAt(answer, key);
  if (!isSuccess(answer))
    return std::nullopt;
  return list.is_array() ? list : Json::array();
}

} // namespace

// Members are initialised in declaration order, and this order is relied on. `m_source` reads
// `m_sources`, and `m_character` reads `m_characterRule`, which is taken from `record()` after the
// base has loaded the stored options. Until `load` finishes, the only source is the local library.
InsertImageOptionsDialog::InsertImageOptionsDialog(QWidget *parent)
    : FormDialog(QStringLiteral("图库配图"), storedInsertImageOptions(GlobalState::settingsStore), parent),
      m_sources(Json::array({localImageSource()})), m_chosen(localImageSource()),
      m_characterRule(everyOf(record()) > 0), m_albums(new RecordList(this)),
      m_grid(new CardGridView(kImageTileGeometry)),
      m_source(new DropdownSelect(QStringLiteral("使用本地图库"), QStringLiteral("0"), m_sources)),
      m_every(new NumberInputField(QStringLiteral("100"), jsonText(record()["every"]))),
      m_h2(labelledBox(jsonBool(record()["replace"]), QStringLiteral("优先按h2段落"))),
      m_character(labelledBox(m_characterRule, QStringLiteral("如果没有则每 ")))
{
  setObjectName(QStringLiteral("insertImageOptionsDialog"));
  QVBoxLayout *column = addFormColumn(kImageContentWidth, 12);

  m_source->setObjectName(QStringLiteral("imageSource"));
  m_source->setFixedWidth(270);
  m_source->setOnChanged([this](const QString &id) { chooseSource(id); });
  auto *sourceRow = new QWidget;
  QHBoxLayout *sourceLine = rowOf(sourceRow, 0);
  sourceLine->addWidget(m_source);
  sourceLine->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("模型"), sourceRow, kImageLabelWidth));

  m_grid->setObjectName(QStringLiteral("albumGrid"));
  m_grid->setEmptyPlaceholder(QStringLiteral("暂无图片，请进入图库创建相册。"));
  // A card's tick is read from the record only when the card is built. Later changes reach
  // existing cards through `redraw`'s `forEachCard`.
  m_grid->setCardFactory([this](const Json &album, QWidget *parent) {
    const qint64 id = jsonInt(jsonAt(album, "id"));
    return makePickTile({.name = jsonText(jsonAt(album, "name")),
                         .picture = albumPicture(album),
                         .ticked = listHolds(record()["album_ids"], id),
                         .onToggle = [this, id] { toggleAlbum(id); },
                         .onSet = [this, id](bool ticked) { setAlbumTicked(id, ticked); }},
                        parent);
  });
  m_grid->setSource(m_albums);
  QScrollArea *area = cardScrollArea(m_grid);
  area->setFixedHeight(kImageGridHeight);
  column->addWidget(labeledRow(QStringLiteral("本地\n图库"), area, kImageLabelWidth));

  auto *aligns = new QWidget;
  QHBoxLayout *alignRow = rowOf(aligns, 14);
  // The four boxes act like radio buttons. Ticking 居中 sets align "center", and `redraw` then
  // unticks the others. Unticking it sets align to "", which ticks 默认 (index 0).
  for (int i = 0; i < 4; ++i) {
    LabeledCheckbox *box = labelledBox(false, kAlignLabels[i]);
    box->setObjectName(QStringLiteral("align") + QString::number(i));
    const QString align = kAligns[i];
    box->setOnChanged([this, align](bool ticked) { setAlign(align, ticked); });
    alignRow->addWidget(box);
    m_alignBoxes << box;
  }
  alignRow->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("图片位置"), aligns, kImageLabelWidth));

  auto *rules = new QWidget;
  QHBoxLayout *ruleRow = rowOf(rules, 6);
  m_h2->setObjectName(QStringLiteral("h2Rule"));
  m_h2->setToolTip(QStringLiteral("依据h2标题分段每个段落插入1张图"));
  m_h2->setOnChanged([this](bool on) { setH2(on); });
  ruleRow->addWidget(m_h2);
  ruleRow->addSpacing(8);
  m_character->setObjectName(QStringLiteral("characterRule"));
  m_character->setOnChanged([this](bool on) { setCharacterRule(on); });
  ruleRow->addWidget(m_character);
  m_every->setObjectName(QStringLiteral("imageEvery"));
  m_every->setKeepUserText(false);
  m_every->setBoxHeight(kCompactFieldHeight);
  m_every->setFixedWidth(96);
  // Each edit is written to the record at once as a whole number, so `redraw` and `insert` see the
  // current value.
  m_every->setOnChanged([this](double value) { record()["every"] = wholeNumberValue(value); });
  form().bindNumber(m_every, "every", {}, wholeNumberValue);
  ruleRow->addWidget(m_every);
  ruleRow->addWidget(rowText(QStringLiteral(" 个字符插入1张图")));
  ruleRow->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("配图选项"), rules, kImageLabelWidth));

  contentLayout()->addLayout(
      footer({.submitText = QStringLiteral("插入"), .onSubmit = [this] { insert(); }, .cancel = false}));
  // Brings every widget in line with the stored options before `load` answers.
  redraw();
}

// Both requests are created before either is awaited, so they run side by side under one spinner.
// Failure toasts are shown before the `self` check, so they appear even if the dialog has closed.
QCoro::Task<void> InsertImageOptionsDialog::load()
{
  QPointer<InsertImageOptionsDialog> self(this);
  BusyScope spinner;
  m_albums->markLoading();
  QCoro::Task<Json> albumRequest = searchImageAlbums();
  QCoro::Task<Json> accountRequest = searchApiAccounts(QStringLiteral("image"));
  const Json albumAnswer = co_await std::move(albumRequest);
  const Json accountAnswer = co_await std::move(accountRequest);
  for (const Json *answer : {&albumAnswer, &accountAnswer})
    if (!isSuccess(*answer))
      showErrorToast(answerMessage(*answer));
  if (!self)
    co_return;
  // A failed album request passes nullopt here, and the grid gets an empty list below.
  const std::optional<Json> albums = listOf(albumAnswer, "album_list");
  const Json remembered =
      GlobalState::settingsStore
          ? GlobalState::settingsStore->readJson(QString::fromLatin1(kImageSourceKey), localImageSource())
          : localImageSource();
  // Replaces the ticks with what survives the restore, e.g. stored album ids that are no longer
  // listed.
  const ImageSourceChoice choice =
      restoreImageSource(record()["album_ids"], remembered, listOf(accountAnswer, "account_list"), albums);
  m_sources = choice.sources;
  m_chosen = choice.chosen;
  record()["album_ids"] = choice.albumIds;
  m_albums->setRows(albums.value_or(Json::array()));
  m_albums->markLoaded();
  m_source->setItems(m_sources);
  redraw();
}

// `id` is the dropdown's text id: "0" is the local library and a positive number is an account. An
// id missing from `m_sources` only redraws, which resets the dropdown to `m_chosen`.
QCoro::Task<void> InsertImageOptionsDialog::chooseSource(QString id)
{
  QPointer<InsertImageOptionsDialog> self(this);
  const qint64 wanted = id.toLongLong();
  Json taken;
  for (const Json &entry : m_sources)
    if (jsonInt(jsonAt(entry, "id")) == wanted) {
      taken = entry;
      break;
    }
  if (!taken.is_object()) {
    redraw();
    co_return;
  }
  // An account whose status is not 1 is first offered for editing through the hook. It can be
  // chosen only if the edit returns the same, undeleted account with status 1.
  if (wanted > 0 && jsonInt(jsonAt(taken, "status")) != 1) {
    std::optional<Json> edited;
    if (mediaDialogHooks().editApiAccount) {
      // When no action can begin, the choice is dropped and the current source stays.
      std::optional<Action> action = beginAction();
      if (!action)
        co_return;
      edited = co_await mediaDialogHooks().editApiAccount(taken);
    }
    if (!self)
      co_return;
    if (!edited || !edited->is_object() || jsonBool(jsonAt(*edited, "is_del")) ||
        jsonInt(jsonAt(*edited, "id")) != wanted) {
      redraw();
      co_return;
    }
    // The edited account replaces its entry in the list, even when it is still not ready, so the
    // dropdown shows the saved name.
    taken = imageSourceEntry(*edited);
    for (Json &entry : m_sources)
      if (jsonInt(jsonAt(entry, "id")) == wanted) {
        entry = taken;
        break;
      }
    m_source->setItems(m_sources);
    // An account saved without its key is still not ready: the source stays as it was.
    if (jsonInt(jsonAt(taken, "status")) != 1) {
      redraw();
      co_return;
    }
  }
  m_chosen = taken;
  // An account replaces all ticks with its negated id, e.g. account 7 gives [-7]. The local
  // library clears the ticks.
  record()["album_ids"] = wanted > 0 ? Json::array({-wanted}) : Json::array();
  redraw();
}

void InsertImageOptionsDialog::toggleAlbum(qint64 id)
{
  setAlbumTicked(id, !listHolds(record()["album_ids"], id));
}

// Ticking an album switches the source to the local library. The loop then drops negative ids. For
// example, [-7] with album 3 ticked becomes [-7, 3] and then [3]. Entries that are not numbers
// count as 0 and stay.
void InsertImageOptionsDialog::setAlbumTicked(qint64 id, bool ticked)
{
  Json &ids = record()["album_ids"];
  setListHolds(ids, id, ticked);
  if (ticked)
    m_chosen = localImageSource();
  for (auto it = ids.begin(); it != ids.end();) {
    if (jsonNumberToInt(*it).value_or(0) < 0)
      it = ids.erase(it);
    else
      ++it;
  }
  redraw();
}

void InsertImageOptionsDialog::setAlign(const QString &align, bool ticked)
{
  record()["align"] = toStd(ticked ? align : QString());
  redraw();
}

void InsertImageOptionsDialog::setH2(bool on)
{
  record()["replace"] = on;
  redraw();
}

// Toggling with `every` at 0 or missing seeds it with 100, so the field shows a count when the
// rule is turned on.
void InsertImageOptionsDialog::setCharacterRule(bool on)
{
  m_characterRule = on;
  if (everyOf(record()) == 0)
    record()["every"] = 100;
  redraw();
}

void InsertImageOptionsDialog::redraw()
{
  const Json &options = record();
  // The dropdown shows `m_chosen`, whatever it was set to last.
  m_source->setSelectedId(QString::number(jsonInt(jsonAt(m_chosen, "id"))));
  m_grid->forEachCard([&options](QWidget *card, const Json &album) {
    showPickTileTicked(card, listHolds(jsonAt(options, "album_ids"), jsonInt(jsonAt(album, "id"))));
  });
  const QString align = jsonText(jsonAt(options, "align"));
  for (int i = 0; i < m_alignBoxes.size(); ++i)
    m_alignBoxes[i]->setValue(align == kAligns[i]);
  const bool h2 = jsonBool(jsonAt(options, "replace"));
  m_h2->setValue(h2);
  m_character->setValue(m_characterRule);
  // With the h2 rule on, the character rule reads as a fallback (如果没有则每). Without it, the label is
  // 每 alone.
  if (auto *label = qobject_cast<TextLabel *>(m_character->label()))
    label->setText(h2 ? QStringLiteral("如果没有则每 ") : QStringLiteral("每 "));
  m_every->setInitialValue(jsonText(jsonAt(options, "every")));
}

// `isDone` stops a second press after closing. At least one of the two rules must be on before the
// form is validated.
void InsertImageOptionsDialog::insert()
{
  if (isDone())
    return;
  if (!m_characterRule && !jsonBool(record()["replace"])) {
    showNoticeToast(QStringLiteral("请设置配图选项"));
    return;
  }
  if (!validateForm())
    return;
  // With its rule off, `every` is sent as 0 whatever the field holds. This is written before the
  // album check, so it remains even when that check refuses.
  if (!m_characterRule)
    record()["every"] = 0;
  // Images must come from somewhere: an album, or an AI account that makes them.
  if (record()["album_ids"].empty()) {
    showNoticeToast(QStringLiteral("请选择图库相册或AI绘图模型"));
    return;
  }
  // Without a settings store, the options still close the dialog but are not remembered.
  if (SettingsStore *store = GlobalState::settingsStore) {
    store->writeJson(QString::fromLatin1(kImageSourceKey),
                     Json{{"id", jsonAt(m_chosen, "id")}, {"name", jsonAt(m_chosen, "name")}});
    store->writeJson(QString::fromLatin1(kInsertImageKey), record());
  }
  done(record());
}

// `load` starts through `showDialogAndLoad`'s callback. Its task is not awaited here.
QCoro::Task<std::optional<Json>> showInsertImageOptionsDialog()
{
  auto *dialog = new InsertImageOptionsDialog;
  return showDialogAndLoad(dialog, [dialog] { dialog->load(); });
}

} // namespace tarvik
