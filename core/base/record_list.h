#pragma once

#include "core/base/json.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tarvik {

// The rows of a list page: records (maps) in display order, addressed by their id, with the
// list's total and how its loading went. Widget-free; the card grid draws from it and the paged
// list controller fills it. A page whose list needs no loading of its own (a few fixed records)
// may fill one directly.
//
// Ids are unique within the list: a record whose id is listed already is not added again. With
// an empty id key, or for a record without that key, rows are neither de-duplicated nor
// addressable by id.
class RecordList : public QObject {
  Q_OBJECT
public:
  enum class State {
    NotLoaded, // nothing asked yet
    Loading,   // a load is under way
    Loaded,    // the last load succeeded
    Failed,    // the last load failed; failureMessage() says why
  };

  explicit RecordList(QObject *parent = nullptr, std::string idKey = "id");
  ~RecordList() override;

  const Json &rows() const { return m_rows; } // always an array
  int size() const { return int(m_rows.size()); }
  bool isEmpty() const { return m_rows.empty(); }
  const Json &at(int index) const;
  // The row's key: its id as text; empty when it has none.
  QString keyAt(int index) const;
  QString keyOf(const Json &record) const;
  static QString keyOfId(const Json &id);
  int indexOf(const Json &id) const; // -1 when not listed
  int indexOfKey(const QString &key) const { return key.isEmpty() ? -1 : m_index.value(key, -1); }
  const Json &recordFor(const Json &id) const; // null when not listed

  // The whole list replaced (a load, or a refresh that brings the list anew).
  void setRows(const Json &records);
  // Appends the records whose ids are not listed yet; returns how many were added.
  int appendRecords(const Json &records);
  // One record on top; a listed record with its id leaves its old place.
  void prepend(const Json &record);
  void append(const Json &record);
  // `record` at `index` (clamped to the list); a listed record with its id leaves its old place.
  void insert(int index, const Json &record);
  // The listed record with the same id takes `record`; false when none is listed.
  bool replace(const Json &record);
  bool remove(const Json &id);
  void clear() { setRows(Json::array()); }

  // How a periodic refresh folds fresh records into the rows.
  enum class NewRecords {
    Ignore, // only listed records are refreshed
    OnTop,  // each new record goes on top in answer order, so the last new one is topmost
    AtEnd,  // new records follow the listed ones in answer order
  };
  struct Merge {
    NewRecords newRecords = NewRecords::OnTop;
    bool replaceListed = true; // a listed record takes the fresh one with its id
  };
  // Returns how many rows were added or changed.
  int merge(const Json &records, Merge how);

  // The number of records that match the list's filters. Until a total is set, the number of
  // rows held.
  qint64 total() const { return m_total < 0 ? qint64(m_rows.size()) : m_total; }
  void setTotal(qint64 total);

  State state() const { return m_state; }
  bool isLoading() const { return m_state == State::Loading; }
  // Whether any load of the list succeeded: before that an empty list means "not known yet" or
  // "could not be loaded", never "there is nothing".
  bool hasLoaded() const { return m_hasLoaded; }
  QString failureMessage() const { return m_failure; }
  void markLoading();
  void markLoaded();
  void markFailed(const QString &message);

  // Whether more rows can be asked for (the trailing "loading" row), and the asking.
  virtual bool canFetchMore() const { return false; }
  virtual void fetchMore() {}

signals:
  void rowsReset();
  void rowsInserted(int first, int count);
  void rowChanged(int index);
  void rowRemoved(int index, const QString &key);
  // The state, the total, the failure message or canFetchMore() changed.
  void stateChanged();

private:
  void rebuildIndex();
  Json normalised(const Json &records, bool skipListed) const;

  std::string m_idKey;
  Json m_rows = Json::array();
  QHash<QString, int> m_index; // key -> row
  qint64 m_total = -1;
  State m_state = State::NotLoaded;
  bool m_hasLoaded = false;
  QString m_failure;
};

} // namespace tarvik
