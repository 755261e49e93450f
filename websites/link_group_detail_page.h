#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"
#include "websites/link_group_logic.h"

#include <QCoro/QCoroTask>
#include <QList>

class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class AlertBox;
class CarrierSitesPanel;
class PageFrame;
class TextInputField;

// "/code/link_detail": the links of one group (keyword and address), typed one by one or pasted as
// lines, saved link by link; the whole group deleted; the websites that carry it, from any of
// which it can be taken off. A new group gets its number from the backend with its first link.
class LinkGroupDetailPage : public FramedPage {
  Q_OBJECT
public:
  explicit LinkGroupDetailPage(qint64 gid, QWidget *parent = nullptr);

  QCoro::Task<void> save();
  QCoro::Task<void> openBatchInput();
  void addRow();
  void removeRow(int index);
  void deleteGroup();

  // Tests.
  qint64 gid() const { return m_gid; }
  const QList<LinkRow> &rows() const { return m_rows; }
  const QList<qint64> &removedIds() const { return m_removedIds; }
  QList<TextInputField *> fields() const { return m_fields; }
  CarrierSitesPanel *sitesPanel() const { return m_panel; }

protected:
  void firstShown() override;

private:
  QCoro::Task<void> start();
  QCoro::Task<void> deleteGroupConfirmed(AlertBox *alert);
  void renderFrame();
  void renderRows();
  QWidget *buildRow(int index);
  void becameSaved(qint64 gid);

  qint64 m_gid;
  QList<LinkRow> m_rows;
  QList<qint64> m_removedIds;
  bool m_saving = false;
  QWidget *m_editor = nullptr;
  QVBoxLayout *m_rowsLayout = nullptr;
  QScrollArea *m_scroll = nullptr;
  QList<TextInputField *> m_fields;
  CarrierSitesPanel *m_panel = nullptr;
};

} // namespace tarvik
