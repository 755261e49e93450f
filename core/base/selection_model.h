#pragma once

#include "core/base/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tarvik {

// A list selection as the backend takes it: everything that matches the list's filters
// (`check_all`) minus the ids unticked since (`uncheck_ids`), or the ids ticked one by one
// (`check_ids`). A value: bulk actions take one when the operator confirms, so ticking while the
// action runs changes nothing about what it acts on.
class SelectionSnapshot {
public:
  SelectionSnapshot() = default;
  SelectionSnapshot(bool checkAll, QList<qint64> checkIds, QList<qint64> uncheckIds);
  // A row action: that row alone, whatever else is ticked.
  static SelectionSnapshot single(qint64 id);
  // The selection keys of a map (route arguments handed to a page that acts on the selection).
  static SelectionSnapshot fromMap(const Json &map);

  bool checkAll() const { return m_checkAll; }
  const QList<qint64> &checkIds() const { return m_checkIds; }
  const QList<qint64> &uncheckIds() const { return m_uncheckIds; }

  // Nothing ticked: every bulk action refuses before asking anything.
  bool isEmpty() const { return !m_checkAll && m_checkIds.isEmpty() && m_uncheckIds.isEmpty(); }
  // Whether the row with this id is ticked (and taken by an action that walks the loaded rows).
  bool selects(qint64 id) const;
  // How many rows the backend will act on: the ticked ids when there are any, else `total` minus
  // the unticked ones while everything is ticked.
  qint64 count(qint64 total) const;

  Json checkIdsJson() const;
  Json uncheckIdsJson() const;
  // Appends `check_all`, `check_ids` and `uncheck_ids`, in this order, to a request map.
  void writeTo(Json &request) const;

  bool operator==(const SelectionSnapshot &other) const;

private:
  friend class SelectionModel;
  bool m_checkAll = false;
  QList<qint64> m_checkIds;
  QList<qint64> m_uncheckIds;
};

// The tick state of a list page. It keeps `check_ids` empty while everything is ticked and
// `uncheck_ids` empty otherwise, so a row's box, the count and the wire keys always agree.
class SelectionModel : public QObject {
  Q_OBJECT
public:
  explicit SelectionModel(QObject *parent = nullptr);

  bool checkAll() const { return m_state.m_checkAll; }
  const QList<qint64> &checkIds() const { return m_state.m_checkIds; }
  const QList<qint64> &uncheckIds() const { return m_state.m_uncheckIds; }

  bool isTicked(qint64 id) const { return m_state.selects(id); }
  // The select-all box: ticked while everything is ticked and nothing was unticked since.
  bool allTicked() const { return m_state.m_checkAll && m_state.m_uncheckIds.isEmpty(); }
  bool isEmpty() const { return m_state.isEmpty(); }
  qint64 count(qint64 total) const { return m_state.count(total); }

  void tick(qint64 id);
  void untick(qint64 id);
  void setTicked(qint64 id, bool ticked);

  // A condition under which select-all is refused, with the notice the page shows then.
  // Conditions are asked in the order they were added.
  void addSelectAllRefusal(std::function<bool()> refuses, QString notice);
  // Ticks or unticks everything and forgets the single ticks. Ticking everything is refused
  // while a refusal condition holds: then nothing changes and the notice comes back. Unticking
  // everything is always allowed, so a selection can always be cleared.
  std::optional<QString> selectAll(bool value);
  void clear();
  // A row that left the list (deleted) leaves the selection too.
  void forget(qint64 id);

  SelectionSnapshot snapshot() const { return m_state; }

signals:
  void changed();

private:
  void apply(SelectionSnapshot next);

  struct Refusal {
    std::function<bool()> refuses;
    QString notice;
  };
  SelectionSnapshot m_state;
  QList<Refusal> m_refusals;
};

} // namespace tarvik
