#include "zkernel/sql/changes/statement_undo.h"

#include <typeinfo>

#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr::zsql {
namespace {

thread_local StStatementUndo* tCurrentStatementUndo = nullptr;

// Whether a change of the table may fail after others were made: a trigger
// may refuse, a link rule reaches other tables and their triggers.
bool MayFailPartWay(I_Table* target) {
  // Each changing statement asks: a stored table is known by its exact class
  // first, as a cast searches the table's whole class tree.
  Table* table =
      target && typeid(*target) == typeid(Table) ? static_cast<Table*>(target) : dynamic_cast<Table*>(target);
  if (!table) return target == nullptr;
  return table->get_TriggerCount() > 0 || table->get_LinkCount() > 0;
}

}  // namespace

WrittenRecord SaveTargets(uint32_t id, std::vector<SetPair> const& pairs) {
  WrittenRecord before{id, {}};
  // The journal keeps the old values itself.
  if (StStatementUndo::IsJournaling()) return before;
  for (SetPair const& pair : pairs) {
    smart_ptr<I_Value> value = pair.field->get_Value();
    before.values.push_back(value ? value->Clone(true) : nullptr);
  }
  return before;
}

void WriteBackTargets(Table& table, std::vector<SetPair> const& pairs,
                      std::vector<WrittenRecord> const& written) {
  if (StStatementUndo::IsJournaling()) return;
  StGlobalEngineLock lock;
  for (auto it = written.rbegin(); it != written.rend(); ++it) {
    if (!table.put_RecID(it->id) || table.get_RecID() != it->id) continue;
    for (size_t i = 0; i < pairs.size() && i < it->values.size(); ++i)
      pairs[i].field->put_Value(it->values[i]);
    table.WriteBackRecord(it->id);
  }
}

StStatementUndo::StStatementUndo(I_Table* target, bool always)
    : mEnclosing(tCurrentStatementUndo), mEnclosingJournal(ChangeJournal::Current()) {
  tCurrentStatementUndo = this;
  mJournaling = always || mEnclosingJournal != nullptr || MayFailPartWay(target);
  if (mJournaling) ChangeJournal::put_Current(&mJournal);
}

StStatementUndo::~StStatementUndo() {
  tCurrentStatementUndo = mEnclosing;
  ChangeJournal::put_Current(mEnclosingJournal);
}

void StStatementUndo::Commit() {
  if (!mJournaling) return;
  if (mEnclosingJournal)
    mEnclosingJournal->Append(mJournal);
  else
    mJournal.Forget();
}

void StStatementUndo::Undo() {
  if (!mJournaling) return;
  StGlobalEngineLock lock;
  mJournal.UndoAll();
}

void StStatementUndo::UndoCurrent() {
  if (tCurrentStatementUndo) tCurrentStatementUndo->Undo();
}

}  // namespace tqr::zsql
