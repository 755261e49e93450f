#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class AlertBox;
class CardGridView;
class TextInputField;

// A new group as the dialog starts it.
Json newSitePackGroup();

// "创建分组" / "修改分组": a group's name and the local packs it holds. Closes with the saved group,
// {"is_del": true} after a deletion, or nothing.
class SitePackGroupDialog : public FormDialog {
  Q_OBJECT
public:
  // `group` {id, name, md5s}; `listedName` is the name the page lists (for the delete question).
  SitePackGroupDialog(const Json &group, const Json &localPacks, bool isNew, const QString &listedName,
                      QWidget *parent = nullptr);

  QCoro::Task<void> submitGroup();
  QCoro::Task<void> deleteGroup();
  // Tests.
  TextInputField *nameField() const { return m_name; }
  CardGridView *packGrid() const { return m_packs; }
  QStringList md5s() const;

private:
  void setPackTicked(const QString &md5, bool ticked);
  static QCoro::Task<void> deleteConfirmed(QPointer<SitePackGroupDialog> self, qint64 id, QPointer<AlertBox> alert);

  QString m_listedName;
  TextInputField *m_name;
  CardGridView *m_packs = nullptr;
};

} // namespace tarvik
