#include "zkernel/faces/schema/change_journal.h"

#include <algorithm>
#include <exception>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

constinit thread_local ChangeJournal* tCurrentChangeJournal __attribute__((tls_model("initial-exec"))) =
    nullptr;

void ChangeJournal::Append(ChangeJournal& inner) {
  for (Entry& entry : inner.mNotes) mNotes.push_back(std::move(entry));
  inner.mNotes.clear();
}

ChangeJournal::Failure ChangeJournal::UndoAll() {
  std::vector<Entry> notes = std::move(mNotes);
  mNotes.clear();
  ChangeJournal* const current = tCurrentChangeJournal;
  tCurrentChangeJournal = nullptr;
  // The journal comes back whether or not a note fails: the caller goes on
  // with its own error handling under it.
  struct Restore {
    ChangeJournal* journal;
    ~Restore() { tCurrentChangeJournal = journal; }
  } const restore{current};
  // A note that fails stops none of the others: every change that can be
  // taken back is, and the failures are told afterwards.
  Failure failure;
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    try {
      it->undo();
    } catch (xException const&) {
      if (!failure.error) failure.error = std::current_exception();
      if (std::find(failure.databases.begin(), failure.databases.end(), it->database) ==
          failure.databases.end())
        failure.databases.push_back(it->database);
    }
  }
  return failure;
}

}  // namespace tqr
