/*
 * Edits one site pack group in a form: a name bound to the record's "name", and a grid of local
 * packs where each card's checkbox adds or removes that pack's md5 in the record's "md5s" array.
 * The constructor makes "md5s" an array before any card reads it. Saving refuses an empty pack
 * list, then sends the name, md5s and id. An existing group also gets a delete button; its
 * confirmation deletes the group on the server and closes the dialog with {"is_del": true}.
 */
#include "site_packs/site_pack_group_dialog.h"

#include "core/base/record_list.h"
#include "core/controls/card_grid.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "site_packs/site_pack_requests.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Reads each element of a JSON array as text; anything that is not an array gives an empty list,
// so a missing "md5s" reads as no packs.
QStringList textList(const Json &list)
{
  QStringList texts;
  if (list.is_array())
    for (const Json &item : list)
      texts << jsonText(item);
  return texts;
}

} // namespace

// Id 0 is what submitGroup passes to saveSitePackGroup for a group that is not yet stored.
Json newSitePackGroup()
{
  return Json{{"id", 0}, {"name", ""}, {"md5s", Json::array()}};
}

SitePackGroupDialog::SitePackGroupDialog(const Json &group, const Json &localPacks, bool isNew,
                                         const QString &listedName, QWidget *parent)
    : FormDialog(isNew ? QStringLiteral("创建分组") : QStringLiteral("修改分组"), group, parent),
      m_listedName(listedName), m_name(new TextInputField(QStringLiteral("分组名称")))
{
  setObjectName(QStringLiteral("sitePackGroupDialog"));
  // setPackTicked iterates and rebuilds this array, so a record that lacks "md5s" or holds a
  // non-array there starts with an empty one.
  if (!record().contains("md5s") || !record()["md5s"].is_array())
    record()["md5s"] = Json::array();
  auto *content = new QWidget;
  content->setFixedSize(400, 500);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_name->setFixedWidth(240);
  m_name->setObjectName(QStringLiteral("groupName"));
  form().bindText(m_name, "name", requiredText(QStringLiteral("请输入分组名称")));
  auto *nameRow = new QHBoxLayout;
  nameRow->addWidget(labeledRow(QStringLiteral("分组名称"), m_name));
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  column->addSpacing(15);

  auto *packRow = new QHBoxLayout;
  TextLabel *packLabel = plainText(QStringLiteral("站包"), Colors::black87, 14);
  packLabel->setFixedWidth(70);
  packRow->addWidget(packLabel, 0, Qt::AlignTop);
  // With no local packs there is nothing to tick and m_packs stays null, so packGrid() returns
  // nullptr.
  if (!localPacks.is_array() || localPacks.empty()) {
    packRow->addWidget(new EmptyPlaceholder(QStringLiteral("暂无本地站包，请先生成本地站包。")), 1);
  } else {
    auto *packs = new RecordList(this, "md5");
    packs->setRows(localPacks);
    m_packs =
        new CardGridView(CardGridView::Geometry{.maxCardWidth = 400, .aspect = 6.0, .cardHeight = 0, .spacing = 6});
    m_packs->setObjectName(QStringLiteral("groupPackGrid"));
    m_packs->setCardFactory([this](const Json &pack, QWidget *parent) {
      const QString md5 = jsonText(jsonAt(pack, "md5"));
      auto *box =
          new LabeledCheckbox(md5s().contains(md5), 18,
                              titleText(jsonText(jsonAt(pack, "name")), {.color = {}, .maxLines = 3, .onTap = {}}));
      box->setObjectName(md5);
      box->setOnChanged([this, md5](bool ticked) { setPackTicked(md5, ticked); });
      auto *inner = new QWidget;
      auto *row = new QHBoxLayout(inner);
      row->setContentsMargins(10, 0, 5, 0);
      row->addWidget(box);
      return new SelectableCard(inner, 0.5, false, {}, parent);
    });
    m_packs->setSource(packs);
    packRow->addWidget(cardScrollArea(m_packs), 1);
  }
  column->addLayout(packRow, 1);
  column->addSpacing(10);

  // A stored group offers 删除 where a new one offers 取消.
  QList<QWidget *> remove;
  if (!isNew)
    remove << flatButton(
        QStringLiteral("删除"), [this] { deleteGroup(); }, colorCss(Colors::red));
  column->addLayout(footer({.onSubmit = [this] { submitGroup(); }, .cancel = isNew, .trailing = remove}));
  contentLayout()->addWidget(content);
}

QStringList SitePackGroupDialog::md5s() const
{
  return textList(record()["md5s"]);
}

// A ticked pack stands once in the list, at its end.
void SitePackGroupDialog::setPackTicked(const QString &md5, bool ticked)
{
  // Drops every copy of md5, duplicates included, then appends it once if ticked. From
  // ["a","b","a"], ticking "a" gives ["b","a"], and unticking "b" then leaves ["a"].
  Json &list = record()["md5s"];
  Json kept = Json::array();
  for (const Json &item : list)
    if (jsonText(item) != md5)
      kept.push_back(item);
  if (ticked)
    kept.push_back(toStd(md5));
  list = std::move(kept);
}

QCoro::Task<void> SitePackGroupDialog::submitGroup()
{
  Submit submit;
  submit.status = QStringLiteral("正在保存分组");
  // An empty pack list is refused here with a prompt; the name is already covered by requiredText
  // in its binding.
  submit.check = [](const Json &group) -> std::optional<QString> {
    if (textList(jsonAt(group, "md5s")).isEmpty())
      return QStringLiteral("请选择站包");
    return std::nullopt;
  };
  submit.send = [](Json group) {
    return saveSitePackGroup(jsonText(jsonAt(group, "name")), textList(jsonAt(group, "md5s")),
                             jsonInt(jsonAt(group, "id")));
  };
  submit.closeWith = answerKey("group");
  co_await submitForm(std::move(submit));
}

QCoro::Task<void> SitePackGroupDialog::deleteGroup()
{
  // The alert outlives this call, so the dialog is tracked by QPointer, and only the id and that
  // pointer go into the confirm callback, never this.
  QPointer<SitePackGroupDialog> self(this);
  const qint64 id = jsonInt(record()["id"]);
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除分组");
  options.description = QStringLiteral("是否删除站包分组【") + m_listedName + QStringLiteral("】？");
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = [self, id](AlertBox *alert) {
    return deleteConfirmed(self, id, QPointer<AlertBox>(alert));
  };
  QCoro::Task<void> shown = Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
  co_await shown;
}

// One deletion per press; a failure keeps the alert and the dialog open for another try.
QCoro::Task<void> SitePackGroupDialog::deleteConfirmed(QPointer<SitePackGroupDialog> self, qint64 id,
                                                       QPointer<AlertBox> alert)
{
  // A destroyed alert, or no action from beginAction, ends the press with nothing sent.
  std::optional<DialogBase::Action> action = alert ? alert->beginAction() : std::nullopt;
  if (!action)
    co_return;
  const std::optional<Json> answer = co_await runAction(deleteSitePackGroup(id));
  if (!answer)
    co_return;
  // The alert closes first. The dialog closes only if it still exists and has not already
  // finished, so a dialog that ended while the request ran is not closed twice.
  action->close(Json(true));
  if (self && !self->isDone())
    self->done(Json{{"is_del", true}});
}

} // namespace tarvik
