/*
 * Builds the code insertion options dialog: a scrollable grid of snippet groups as tick tiles,
 * above a row holding the every and max number fields, all bound to one form record. load fills
 * the group list once the dialog is shown. Ticking edits the record's group_ids and repaints every
 * tile's tick. insert closes the dialog with the record once the form is valid and a group is
 * ticked. showInsertCodeOptionsDialog builds a new dialog each time, so the options start from the
 * defaults at every opening.
 */
#include "media/insert_code_options_dialog.h"

#include "core/base/api_client.h"
#include "core/base/record_list.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/dialogs/dialog_opener.h"
#include "media/media_dialogs.h"
#include "media/media_requests.h"
#include "media/option_lists.h"
#include "media/pick_tile.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kContentWidth = 600;
constexpr int kLabelWidth = 50;
constexpr int kGridHeight = 300;
const CardGridView::Geometry kTileGeometry{
    .maxCardWidth = 200, .aspect = 2.0, .cardHeight = 0, .spacing = 10, .margins = QMargins(0, 0, 6, 0)};

} // namespace

InsertCodeOptionsDialog::InsertCodeOptionsDialog(QWidget *parent)
    : FormDialog(QStringLiteral("插入代码"), Json{{"group_ids", Json::array()}, {"every", 100}, {"max", 1}}, parent),
      m_groups(new RecordList(this)), m_grid(new CardGridView(kTileGeometry)),
      m_every(new NumberInputField(QStringLiteral("100"), QStringLiteral("100"))),
      m_max(new NumberInputField(QStringLiteral("10"), QStringLiteral("1")))
{
  setObjectName(QStringLiteral("insertCodeOptionsDialog"));
  QVBoxLayout *column = addFormColumn(kContentWidth, 14);

  m_grid->setObjectName(QStringLiteral("snippetGroupGrid"));
  m_grid->setEmptyPlaceholder(QStringLiteral("暂无代码，请进入代码库创建分组。"));
  m_grid->setCardFactory([this](const Json &group, QWidget *parent) {
    const qint64 id = jsonInt(jsonAt(group, "id"));
    // Each tile is built with its tick taken from the current record, so tiles built after a load
    // show the groups already ticked.
    return makePickTile({.name = jsonText(jsonAt(group, "name")),
                         .picture = nullptr,
                         .ticked = listHolds(record()["group_ids"], id),
                         .onToggle = [this, id] { toggleGroup(id); },
                         .onSet = [this, id](bool ticked) { setGroupTicked(id, ticked); }},
                        parent);
  });
  m_grid->setSource(m_groups);
  QScrollArea *area = cardScrollArea(m_grid);
  area->setFixedHeight(kGridHeight);
  column->addWidget(labeledRow(QStringLiteral("分组"), area, kLabelWidth));

  // Both numbers count from 1: no snippet every 0 characters, and no article gets none.
  m_every->setObjectName(QStringLiteral("codeEvery"));
  m_every->setMinimum(1);
  m_max->setObjectName(QStringLiteral("codeMax"));
  m_max->setMinimum(1);
  // Both numbers pass through wholeNumberValue on their way into the record.
  form().bindNumber(m_every, "every", {}, wholeNumberValue);
  form().bindNumber(m_max, "max", {}, wholeNumberValue);
  auto *numbers = new QWidget;
  QHBoxLayout *row = rowOf(numbers, 4);
  row->addWidget(rowText(QStringLiteral("每 ")));
  m_every->setBoxHeight(kCompactFieldHeight);
  m_max->setBoxHeight(kCompactFieldHeight);
  m_every->setFixedWidth(100);
  row->addWidget(m_every);
  row->addWidget(rowText(QStringLiteral(" 个字符插入1条代码")));
  row->addWidget(rowText(QStringLiteral("，每篇文章最多插入")));
  m_max->setFixedWidth(84);
  row->addWidget(m_max);
  row->addWidget(rowText(QStringLiteral(" 条")));
  row->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("选项"), numbers, kLabelWidth));

  contentLayout()->addLayout(
      footer({.submitText = QStringLiteral("插入"), .onSubmit = [this] { insert(); }, .cancel = false}));
}

QCoro::Task<void> InsertCodeOptionsDialog::load()
{
  QPointer<InsertCodeOptionsDialog> self(this);
  BusyScope spinner;
  // The list shows as loading until the answer arrives; a failure leaves it with an empty list.
  m_groups->markLoading();
  const Json answer = co_await searchSnippetGroups();
  // The error toast is shown even if the dialog has closed meanwhile; only the list update needs
  // the dialog.
  if (!isSuccess(answer))
    showErrorToast(answerMessage(answer));
  if (!self)
    co_return;
  const Json &list = jsonAt(answer, "group_list");
  m_groups->setRows(isSuccess(answer) && list.is_array() ? list : Json::array());
  m_groups->markLoaded();
}

void InsertCodeOptionsDialog::toggleGroup(qint64 id)
{
  // Flips the tick by checking whether group_ids holds the id right now.
  setGroupTicked(id, !listHolds(record()["group_ids"], id));
}

void InsertCodeOptionsDialog::setGroupTicked(qint64 id, bool ticked)
{
  // Adds the id to the record's group_ids or drops it.
  setListHolds(record()["group_ids"], id, ticked);
  // Every tile is repainted from the record, not only the toggled one.
  showTicks();
}

void InsertCodeOptionsDialog::showTicks()
{
  m_grid->forEachCard([this](QWidget *card, const Json &group) {
    showPickTileTicked(card, listHolds(record()["group_ids"], jsonInt(jsonAt(group, "id"))));
  });
}

void InsertCodeOptionsDialog::insert()
{
  if (isDone() || !validateForm())
    return;
  // Valid numbers are not enough: with no group ticked a notice shows and the dialog stays open.
  if (record()["group_ids"].empty()) {
    showNoticeToast(QStringLiteral("请选择代码分组"));
    return;
  }
  done(record());
}

QCoro::Task<std::optional<Json>> showInsertCodeOptionsDialog()
{
  auto *dialog = new InsertCodeOptionsDialog;
  // The dialog is shown first and load runs through the opener, so the groups arrive while the
  // dialog is already open.
  return showDialogAndLoad(dialog, [dialog] { dialog->load(); });
}

} // namespace tarvik
