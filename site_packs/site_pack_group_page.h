#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <optional>

namespace tarvik {

class CardGridView;
class LabeledCheckbox;
class PageFrame;
class PagedList;
class SelectionModel;
class TextLabel;

// The page of route "/app_group": named groups of local site packs. The operator ticks groups (or
// all local packs) and "下一步" installs a pack drawn at random from them; groups are created,
// edited and deleted in the group dialog.
class SitePackGroupPage : public FramedPage {
  Q_OBJECT
public:
  explicit SitePackGroupPage(QWidget *parent = nullptr);

  // The groups and the local packs; once, when first shown.
  QCoro::Task<void> loadGroups();
  void toggleAllPacks(bool ticked);
  void toggleGroup(const Json &group, bool ticked);
  void installRandomPack();
  // nullopt: a new group.
  QCoro::Task<void> openGroupDialog(std::optional<Json> group);

  // The ticked groups in tick order; [0] while every local pack is chosen.
  QList<qint64> tickedGroupIds() const;
  // The packs the ticked groups hold, as the groups are listed now.
  qint64 selectedPackCount() const;
  PagedList *groups() const { return m_groups; }
  CardGridView *grid() const { return m_grid; }
  QString countText() const;

protected:
  void firstShown() override;

private:
  QWidget *buildGroupTile(const Json &group, QWidget *parent);
  QWidget *buildAllPacksTile();
  QWidget *buildAddTile();
  void refreshTicks();

  PagedList *m_groups;
  SelectionModel *m_ticked;
  bool m_allPacks = false;
  Json m_localPacks = Json::array();
  CardGridView *m_grid;
  QPointer<LabeledCheckbox> m_allBox;
  QPointer<TextLabel> m_allCount;
  TextLabel *m_count;
};

// The map "下一步" hands "/install" for the ticked groups.
Json randomPackMap(qint64 total, const QList<qint64> &groupIds);

} // namespace tarvik
