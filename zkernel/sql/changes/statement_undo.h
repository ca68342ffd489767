// A data-change statement that fails leaves the database as it was, also
// what the trigger bodies it fired changed. Each statement runs inside a
// StStatementUndo: a statement that succeeds while another one runs on the
// thread (a statement of a trigger body) hands the undo of its changes to
// that statement's scope; when that statement fails, it undoes those first,
// last first, and then its own changes. The outermost statement that
// succeeds forgets them.
//
// Nested changes are undone before the statement's own because a trigger's
// changes follow the rows that fired them: a record a trigger added in the
// place of one the statement deleted goes before the deleted one comes back.
//
// The undo writes the old values back (and puts deleted records back at
// their ids) without triggers, constraints or link rules: they are the
// values the records held before. What a link rule cascaded to other tables
// and the key-value pairs of a deleted record are not put back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zkernel/sql/changes/record_update.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
class Table;
}

namespace tqr::zsql {

// The stored values of one record: a copy of each value, and the bytes of
// each raw-data field (BLOB, Picture, Sound, Movie), NULL marked apart.
struct SavedRecord {
  struct Blob {
    bool isNull = true;
    std::string bytes;
  };
  uint32_t id = 0;
  std::vector<uint16_t> positions;
  std::vector<smart_ptr<I_Value>> values;
  std::vector<Blob> blobs;
};

// Whether the records a deletion takes must be kept until the statement
// ends: a delete trigger may refuse a record after others went, or the
// statement runs inside another one, which may fail after it.
bool KeepDeletedRecords(Table& table);
// Loads the record and keeps its stored fields' values (not the calculated
// ones, which follow from the others).
SavedRecord SaveRecord(Table& table, uint32_t id);
// A deleted record comes back at its id with its values; nothing when the id
// is in use again.
void PutBackRecord(Table& table, SavedRecord const& saved);

// The old values of a SET list's targets in one record, as a statement
// wrote them.
struct WrittenRecord {
  uint32_t id;
  std::vector<smart_ptr<I_Value>> values;
};
// The targets' current values of the table's current record.
WrittenRecord SaveTargets(uint32_t id, std::vector<SetPair> const& pairs);
// Writes the old values back, last record first; a record gone since is left.
void WriteBackTargets(Table& table, std::vector<SetPair> const& pairs,
                      std::vector<WrittenRecord> const& written);

class StStatementUndo {
 public:
  using Step = std::function<void()>;

  StStatementUndo();
  ~StStatementUndo();
  StStatementUndo(StStatementUndo const&) = delete;
  StStatementUndo& operator=(StStatementUndo const&) = delete;

  // Whether another statement runs around this one on the thread.
  bool get_IsNested() const { return mEnclosing != nullptr; }
  // The statement succeeded: the undo of the statements nested in it and
  // `own` (the undo of its own changes, may be empty) go to the enclosing
  // statement; the outermost statement drops them.
  void Commit(Step own);
  // The statement failed: the changes of the statements nested in it are
  // undone now, last first. Called before the statement undoes its own.
  void UndoNested();
  // The same for the innermost statement running on the thread; nothing
  // outside one.
  static void UndoNestedOfCurrent();
  // Whether the innermost statement running on the thread runs inside
  // another one.
  static bool IsInsideStatement();

 private:
  StStatementUndo* mEnclosing;
  std::vector<Step> mSteps;
};

}  // namespace tqr::zsql
