/*
 * Implements the site selection dialog: a SitePicker seeded from the opener's map, a live count
 * label and a 提交 footer. Each picker change rewrites the count. Submitting builds the result from
 * the picker's group, its last applied keyword and its tick snapshot. The dialog then either
 * closes with that result or shows a notice and stays open.
 */
#include "servers/site_selection_dialog.h"

#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/shell/site_picker.h"
#include "servers/seo_logic.h"

#include <QHBoxLayout>

namespace tarvik {

namespace {

SitePicker::Options pickerOptions(const Json &selection)
{
  // A copy: the opener's map stays as it is.
  const SiteSelectionStart start = readSiteSelection(selection);
  return {.gid = start.gid, .keyword = start.keyword, .ticks = start.ticks, .clearTicksOnGroup = true};
}

} // namespace

SiteSelectionDialog::SiteSelectionDialog(const Json &selection, QWidget *parent)
    : FormDialog(QStringLiteral("请选择网站"), Json::object(), parent),
      m_picker(new SitePicker(pickerOptions(selection))), m_count(bodyText({}))
{
  setObjectName(QStringLiteral("siteSelectionDialog"));
  setKeepsEdits(false); // a picker: ticks are a choice, not typed work
  m_picker->setFixedSize(560, 470);
  contentLayout()->addWidget(m_picker);

  m_count->setObjectName(QStringLiteral("selectedCount"));
  QHBoxLayout *foot = footer({.onSubmit = [this] { submitSiteSelection(); }, .trailing = {m_count}});
  foot->setContentsMargins(0, 14, 0, 0);
  contentLayout()->addLayout(foot);

  connect(m_picker, &SitePicker::changed, this, &SiteSelectionDialog::refresh);
  refresh();
}

QString SiteSelectionDialog::countText() const
{
  // Returns the count label's text with every U+200B character removed.
  return m_count->text().remove(QChar(0x200B));
}

void SiteSelectionDialog::refresh()
{
  m_count->setText(QStringLiteral("共选中") + QString::number(countSelectedSites()) + QStringLiteral("个网站"));
}

qint64 SiteSelectionDialog::countSelectedSites() const
{
  return m_picker->countSelectedSites();
}

void SiteSelectionDialog::submitSiteSelection()
{
  // A submission that arrives after the dialog is done is ignored.
  if (isDone())
    return;
  const std::optional<Json> result =
      siteSelectionResult(m_picker->groupId(), m_picker->appliedKeyword(), m_picker->selection()->snapshot());
  // Without a result the dialog stays open behind the notice.
  if (!result) {
    showNoticeToast(QStringLiteral("请选择网站"));
    return;
  }
  done(*result);
}

QCoro::Task<std::optional<Json>> showSiteSelectionDialog(std::optional<Json> selection)
{
  // A missing selection starts from an empty map, so nothing is chosen at first.
  auto *dialog = new SiteSelectionDialog(selection.value_or(Json::object()));
  co_return co_await showDialog(dialog);
}

} // namespace tarvik
