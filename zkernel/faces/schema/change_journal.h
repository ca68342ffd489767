// The change journal: while a statement runs that must leave the database
// as it was if it fails, the kernel notes at each change it makes (a record
// added, written or deleted, a link pair made or taken apart, a key-value
// pair written or removed) how to take that change back, in the order the
// changes happen. Undoing the notes last first restores every table, link
// and store the statement reached, what its triggers and the link rules
// changed included. The SQL statements open and close the journals
// (zkernel/sql/changes/statement_undo.h) and note the schema changes that
// the statements inside them make; the kernel notes the data changes.
//
// A note runs without triggers, constraints or link rules: it puts back
// values the database held before. While notes run, no journal is current,
// so undoing notes nothing.
#pragma once

#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace tqr {

class I_Database;
class ChangeJournal;

// The journal taking the thread's notes (ChangeJournal::Current): asked at
// every record change and twice by every statement, so read inline.
extern constinit thread_local ChangeJournal* tCurrentChangeJournal __attribute__((tls_model("initial-exec")));

class ChangeJournal {
 public:
  using Undo = std::function<void()>;

  ChangeJournal() = default;
  ChangeJournal(ChangeJournal const&) = delete;
  ChangeJournal& operator=(ChangeJournal const&) = delete;

  // The journal that takes the thread's notes; null when none does, and
  // then the kernel notes nothing.
  static ChangeJournal* Current() { return tCurrentChangeJournal; }
  static void put_Current(ChangeJournal* journal) { tCurrentChangeJournal = journal; }

  // `database` holds what the note puts back.
  void Note(I_Database* database, Undo undo) { mNotes.push_back({database, std::move(undo)}); }
  // The notes of `inner` follow this journal's, in their order.
  void Append(ChangeJournal& inner);
  // What UndoAll could not take back: the first note's failure, and the
  // databases of the notes that failed, each once.
  struct Failure {
    std::exception_ptr error;
    std::vector<I_Database*> databases;
    explicit operator bool() const { return static_cast<bool>(error); }
  };
  // Undoes every note, last first, and forgets them; the thread's current
  // journal is none meanwhile and the one before afterwards. A note that
  // fails leaves the others to run; what failed is answered, not thrown, so
  // that the caller decides which error its own caller hears.
  [[nodiscard]] Failure UndoAll();
  void Forget() { mNotes.clear(); }
  bool get_IsEmpty() const { return mNotes.empty(); }

 private:
  struct Entry {
    I_Database* database;
    Undo undo;
  };
  std::vector<Entry> mNotes;
};

// While it lives, the thread's changes are noted in no journal: for a change
// that a failed statement keeps.
class StChangeJournalPaused {
 public:
  StChangeJournalPaused() : mSaved(ChangeJournal::Current()) { ChangeJournal::put_Current(nullptr); }
  ~StChangeJournalPaused() { ChangeJournal::put_Current(mSaved); }
  StChangeJournalPaused(StChangeJournalPaused const&) = delete;
  StChangeJournalPaused& operator=(StChangeJournalPaused const&) = delete;

 private:
  ChangeJournal* mSaved;
};

}  // namespace tqr
