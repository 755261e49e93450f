#pragma once

#include "core/dialogs/dialog_launcher.h"
#include "core/dialogs/form_dialog.h"

#include <QElapsedTimer>
#include <QTimer>

class QListWidget;
class QListWidgetItem;

namespace tarvik {

// A one-level list to pick an item from; with onDelete a double tap deletes an item (after asking).
class ListPickerDialog : public FormDialog {
  Q_OBJECT
public:
  ListPickerDialog(const QString &title, QWidget *emptyPlaceholder, const Json &items, ListPickerOptions options = {},
                   QWidget *parent = nullptr);

  QStringList keys() const; // the listed nodes' keys, in order
  QString selectedKey() const;
  QListWidget *listView() const { return m_list; }
  bool showsHint() const { return m_hint != nullptr; }

  void onItemTap(const QString &key); // the first row listed with that key
  void tapRow(int row);
  QCoro::Task<void> onItemDoubleTap(QString key);

private:
  Json m_items;
  ListPickerOptions m_options;
  QListWidget *m_list = nullptr;
  QWidget *m_hint = nullptr;
  QTimer m_tapTimer;
  int m_pendingTap = -1;
  bool m_deleting = false;
  QElapsedTimer m_sinceDoubleTap; // the release that ends a double tap also reports a click
};

} // namespace tarvik
