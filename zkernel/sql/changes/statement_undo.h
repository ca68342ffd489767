// A data-change statement that fails leaves the database as it was, also
// what the trigger bodies it fired and the link rules it set off changed,
// and the routines, tables, triggers, sequences, views, types, aggregates,
// key-value stores and stored properties that those bodies and its stored
// functions made, replaced, dropped or set (NoteSchemaChange).
// Each statement runs inside a StStatementUndo. When it may fail part way
// (its target fires triggers or applies link rules), or it runs inside
// another statement (a statement of a trigger body), the scope opens a
// change journal: the kernel notes how to undo each change as it makes it
// (faces/schema/change_journal.h), so that undoing the notes last first
// takes the changes back in strict reverse time order, whoever made them.
// A statement that succeeds inside another hands its notes to the
// enclosing scope; the outermost statement that succeeds forgets them.
//
// A statement that runs without a journal (no triggers, no links, not
// nested) keeps its own record of what it changed and puts that back. When
// another statement starts inside it (a stored function's, called by its
// values or its condition), it journals from then on: its own record keeps
// what it changed before, and the journal what came after, which is undone
// first.
//
// A change that cannot be taken back (its file refuses the write or read
// that would put it back) leaves the statement's database refusing every
// commit until it is opened again (DbStorage::RefuseCommits): the files
// hold neither the state before the statement nor one after it. The user
// hears the statement's own error, the cause, not the undo's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zkernel/catalog/tables/record_snapshot.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/sql/changes/record_update.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
class I_Database;
class I_DatabaseEx;
class I_KeyValue;
class I_Link;
class I_Table;
class Table;
class xException;
}  // namespace tqr

namespace tqr::zsql {

// The old values of a SET list's targets in one record, as a statement
// wrote them. A raw-data target (BLOB, Picture, Sound, Movie) keeps its
// bytes: its value is only the reference of a chain that the new bytes
// overwrite or replace, so putting the reference back would not bring the
// old bytes back.
struct WrittenRecord {
  struct RawData {
    bool isNull = true;
    std::string bytes;
  };
  uint32_t id;
  // False for a record written while a journal was current: the journal
  // takes that write back; and for a last record that nothing after it can
  // make the statement write back.
  bool saved;
  std::vector<smart_ptr<I_Value>> values;
  std::vector<RawData> rawData;
};
// The targets' current values of the table's current record; none while a
// journal is current.
WrittenRecord SaveTargets(uint32_t id, std::vector<SetPair> const& pairs);
// Writes the old values back, last record first; a record gone since is
// left, and so is one written while a journal was current: the journal took
// it back. A statement starts journaling part way when another statement
// runs inside it, so the records saved before are still written back.
void WriteBackTargets(Table& table, std::vector<SetPair> const& pairs,
                      std::vector<WrittenRecord> const& written);

class StStatementUndo {
 public:
  // `target` is the table the statement changes; null for a view's rows,
  // which change through the view's trigger, and then the changes are
  // journaled. `always`: journaled whatever the target (statements over
  // key-value stores and links, whose steps cannot be told apart before).
  explicit StStatementUndo(I_Table* target, bool always = false);
  // A statement that changes nothing itself (a query, an assignment) but
  // calls stored functions: it journals once one of their statements starts
  // inside it, or when it runs inside a statement that journals.
  struct Query {};
  explicit StStatementUndo(Query);
  ~StStatementUndo();
  StStatementUndo(StStatementUndo const&) = delete;
  StStatementUndo& operator=(StStatementUndo const&) = delete;

  // Whether another statement runs around this one on the thread.
  bool get_IsNested() const { return mEnclosing != nullptr; }
  bool get_IsJournaling() const { return mJournaling; }
  // The statement succeeded: its notes go to the enclosing statement, or
  // are forgotten by the outermost one.
  void Commit();
  // The statement failed: every change noted since it began is taken back,
  // last first. Called before the statement puts back what it recorded
  // itself (which it skips while journaling). Throws nothing: what cannot
  // be taken back leaves its database refusing commits, and the caller
  // throws the statement's own error.
  void Undo();
  // The same for the innermost statement running on the thread; nothing
  // outside one.
  static void UndoCurrent();
  // As Undo, for a statement that succeeded and is only tried: the first
  // change that cannot be taken back is thrown.
  void TakeBack();
  // Whether the changes on this thread are journaled now.
  static bool IsJournaling() { return ChangeJournal::Current() != nullptr; }
  // A schema change (a routine defined or dropped, say) that a statement
  // of a stored function, a trigger or their dynamic SQL made while a
  // statement runs on the thread: `undo`, in `database`, takes it back if
  // that statement fails, after what came later. Outside every statement
  // (a CALL's body, a block's own statements) nothing is noted: the change
  // stays, as their other changes do. A step finds the object it changed
  // by its name: taking a later change back first may have made it again
  // from its definition, as a new object.
  static void NoteSchemaChange(I_Database* database, ChangeJournal::Undo undo);
  // Whether NoteSchemaChange notes now: a schema change that cannot be
  // taken back (a table's files and records thrown out) is refused then.
  static bool TakesBackSchemaChanges();
  // Whether a change of `table`'s definition is to be taken back now:
  // NoteSchemaChange notes, and the statements running on the thread did
  // not make `table` (NoteMadeTable), which a failure takes away whole.
  static bool TakesBackChangesOf(I_Table const& table);
  // A table dropped or replaced throws its records out at once, and so does
  // a column dropped or converted, which a failing statement around it could
  // not give back: refused while changes of `table` are taken back.
  static void ThrowIfItsLossCouldNotBeTakenBack(I_Table& table);
  // A key-value store or a link that a statement of a stored function, a
  // trigger or their dynamic SQL made while NoteSchemaChange notes, and
  // noted the step that takes it away: a failure takes it away whole, so it
  // may go earlier.
  static void NoteMade(I_KeyValue const& store) { NoteMadeObject(&store); }
  static void NoteMade(I_Link const& link) { NoteMadeObject(&link); }
  // As ThrowIfItsLossCouldNotBeTakenBack for a store or a link, whose drop
  // or replacement throws its pairs out at once: whether it is refused.
  static bool RefusesLossOf(I_KeyValue const& store) { return RefusesLossOfObject(&store); }
  static bool RefusesLossOf(I_Link const& link) { return RefusesLossOfObject(&link); }

 private:
  StStatementUndo* mEnclosing;
  ChangeJournal* mEnclosingJournal;
  // Makes this the thread's innermost statement, journaling as the
  // constructors say.
  void Enter(I_Table* target, bool always, bool query);
  // From now on the changes on the thread are noted in this statement's
  // journal.
  void StartJournaling();

  bool mJournaling = false;
  ChangeJournal mJournal;
  // Whether the statements running on the thread made the table, store or
  // link.
  static bool MadeByRunningStatements(void const* object);
  static void NoteMadeObject(void const* object);
  static bool RefusesLossOfObject(void const* object);

  // The tables, stores and links this statement and those that succeeded
  // inside it made.
  std::vector<void const*> mMadeObjects;
  friend void NoteMadeTable(I_Database& database, smart_ptr<I_Table> table);
};

// A table that a statement of a stored function, a trigger or their dynamic
// SQL made while a statement runs on the thread goes again if that
// statement fails (StStatementUndo::NoteSchemaChange): what used it since
// (the routine that filled it) forgets it first.
void NoteMadeTable(I_Database& database, smart_ptr<I_Table> table);

// A definition flushes its database once it is through, but not inside a
// running statement (a stored function's or a trigger's): the flush would
// make the statement's changes so far, which its failure takes back, the
// state a crash leaves. Whatever flushes after that statement writes the
// definition with the rest.
void FlushAfterDefinition(I_DatabaseEx* database);

// Whether the database still lists the table: a take-back of a table the
// statement made finds it gone when a later part dropped it.
bool ListsTable(I_Database const& database, I_Table const& table);

// A failed statement's own putting back of what it recorded (it ran
// without a journal) in `table`'s database: a failure of it leaves that
// database refusing commits and gives way to the statement's own error.
// What it writes is noted in no journal.
void PutBackAfterFailure(Table& table, std::function<void()> const& putBack);

// A statement that a file stopped half way (a write or a read refused) left
// what nothing takes back: `database` refuses commits from now on, so that
// the rollback journal gives back the last commit's state when it is opened
// again. A database that was closed or read-only refused before anything
// changed, and stays as it is.
void RefuseCommitsAfterFileFailure(I_Database* database, xException const& error);

// Runs `work` in `undo`'s statement: when it fails, what it changed is taken
// back.
template <class Work>
void RunAsOne(StStatementUndo& undo, Work&& work) {
  try {
    work();
  } catch (...) {
    undo.Undo();
    throw;
  }
  undo.Commit();
}

// Runs `work` as one statement that changes nothing itself but calls stored
// functions that may.
template <class Work>
void RunAsOneQuery(Work&& work) {
  StStatementUndo undo{StStatementUndo::Query{}};
  RunAsOne(undo, work);
}

// Runs `work` so where it calls stored functions, as it is otherwise.
template <class Work>
void RunAsOneQueryIf(bool callsUdf, Work&& work) {
  if (callsUdf)
    RunAsOneQuery(work);
  else
    work();
}

// Runs `work` as such a statement that is only tried: what the functions'
// statements changed is taken back also when it succeeds.
template <class Work>
void RunTakenBack(Work&& work) {
  StStatementUndo undo{StStatementUndo::Query{}};
  try {
    work();
  } catch (...) {
    undo.Undo();
    throw;
  }
  undo.TakeBack();
}

}  // namespace tqr::zsql
