#include "zkernel/faces/schema/change_journal.h"

#include <exception>

#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

thread_local ChangeJournal* tCurrentChangeJournal = nullptr;

}  // namespace

ChangeJournal* ChangeJournal::Current() {
  return tCurrentChangeJournal;
}

void ChangeJournal::put_Current(ChangeJournal* journal) {
  tCurrentChangeJournal = journal;
}

void ChangeJournal::Append(ChangeJournal& inner) {
  for (Undo& undo : inner.mUndos) mUndos.push_back(std::move(undo));
  inner.mUndos.clear();
}

void ChangeJournal::UndoAll() {
  std::vector<Undo> undos = std::move(mUndos);
  mUndos.clear();
  ChangeJournal* const current = tCurrentChangeJournal;
  tCurrentChangeJournal = nullptr;
  // The journal comes back whether or not a note fails: the caller goes on
  // with its own error handling under it.
  struct Restore {
    ChangeJournal* journal;
    ~Restore() { tCurrentChangeJournal = journal; }
  } const restore{current};
  // A note that fails stops none of the others: every change that can be
  // taken back is, and the first failure is told afterwards.
  std::exception_ptr failure;
  for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
    try {
      (*it)();
    } catch (xException const&) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tqr
