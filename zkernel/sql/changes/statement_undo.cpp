#include "zkernel/sql/changes/statement_undo.h"

#include <algorithm>
#include <exception>
#include <typeinfo>
#include <utility>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"

namespace tqr::zsql {
namespace {

// Read and set by every changing statement: kept where the thread's own
// block of the library's variables holds it, reached without a call.
constinit thread_local StStatementUndo* tCurrentStatementUndo __attribute__((tls_model("initial-exec"))) =
    nullptr;

// Whether a change of the table may fail after others were made: a trigger
// may refuse, a link rule reaches other tables and their triggers.
bool MayFailPartWay(I_Table* target) {
  // Each changing statement asks: a stored table is known by its exact class
  // first, as a cast searches the table's whole class tree.
  Table* table =
      target && typeid(*target) == typeid(Table) ? static_cast<Table*>(target) : dynamic_cast<Table*>(target);
  if (!table) return target == nullptr;
  if (table->get_HasAnyTrigger() || table->get_LinkCount() > 0) return true;
  // A field an indexed formula reads makes a set-wise update write record
  // by record, and the formula's unique key or check may then refuse a
  // record after others were written.
  for (smart_ptr<I_Field> const& calculated : table->get_CalculatedFields())
    if (calculated && calculated->get_Indexed()) return true;
  return false;
}

I_FldBlob* RawDataOfTarget(I_Field& field) {
  uint32_t const type = field.get_Type();
  if (type != kTypeBLOB && type != kTypePicture && type != kTypeSound && type != kTypeMovie) return nullptr;
  return static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
}

}  // namespace

WrittenRecord SaveTargets(uint32_t id, std::vector<SetPair> const& pairs) {
  WrittenRecord before{id, false, {}, {}};
  // The journal keeps the old values itself.
  if (StStatementUndo::IsJournaling()) return before;
  before.saved = true;
  for (SetPair const& pair : pairs) {
    WrittenRecord::RawData raw;
    if (I_FldBlob* blob = RawDataOfTarget(*pair.field)) {
      raw.isNull = pair.field->get_IsNull();
      raw.bytes.resize(blob->get_DataSize());
      if (!raw.bytes.empty())
        raw.bytes.resize(blob->ReadData(raw.bytes.data(), static_cast<uint32_t>(raw.bytes.size())));
      before.values.push_back(nullptr);
    } else {
      smart_ptr<I_Value> value = pair.field->get_Value();
      before.values.push_back(value ? value->Clone(true) : nullptr);
    }
    before.rawData.push_back(std::move(raw));
  }
  return before;
}

void WriteBackTargets(Table& table, std::vector<SetPair> const& pairs,
                      std::vector<WrittenRecord> const& written) {
  StGlobalEngineLock lock;
  for (auto it = written.rbegin(); it != written.rend(); ++it) {
    if (!it->saved || !table.put_RecID(it->id) || table.get_RecID() != it->id) continue;
    for (size_t i = 0; i < pairs.size() && i < it->values.size(); ++i) {
      I_Field& field = *pairs[i].field;
      if (I_FldBlob* blob = RawDataOfTarget(field); blob && i < it->rawData.size()) {
        WrittenRecord::RawData const& raw = it->rawData[i];
        if (raw.isNull)
          field.put_IsNull(true, kValueAccess_ForUpdate);
        else
          blob->WriteData(raw.bytes.data(), static_cast<uint32_t>(raw.bytes.size()));
        continue;
      }
      field.put_Value(it->values[i]);
    }
    table.WriteBackRecord(it->id);
  }
}

void PutBackAfterFailure(Table& table, std::function<void()> const& putBack) {
  // A statement that began journaling part way still has its journal
  // current, and its scope undoes that journal once more on the way out: a
  // put-back noted there would be taken back with it.
  StChangeJournalPaused const unnoted;
  try {
    putBack();
  } catch (xException const&) {
    RefuseCommitsOf(table.get_DatabasePtr());
  }
}

void RefuseCommitsAfterFileFailure(I_Database* database, xException const& error) {
  uint32_t const code = error.get_ErrorCode();
  if (!database || !database->get_IsOpen() || code == ERR_OS_FILE_NOT_OPEN || code == ERR_OS_FILE_READ_ONLY)
    return;
  RefuseCommitsOf(database);
}

void FlushAfterDefinition(I_DatabaseEx* database) {
  if (database && !tCurrentStatementUndo) database->Flush();
}

bool ListsTable(I_Database const& database, I_Table const& table) {
  for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
    if (database.get_Table(i).get() == &table) return true;
  return false;
}

void NoteMadeTable(I_Database& database, smart_ptr<I_Table> table) {
  if (!StStatementUndo::TakesBackSchemaChanges()) return;
  tCurrentStatementUndo->mMadeObjects.push_back(static_cast<I_Table const*>(table.get()));
  StStatementUndo::NoteSchemaChange(
      &database, [database = smart_ptr<I_Database>(&database), table = std::move(table)] {
        StGlobalEngineLock lock;
        if (!ListsTable(*database, *table)) return;
        if (auto* users = static_cast<I_Goods*>(table->QueryInterface(I_Goods::kInterfaceId)))
          users->WarnAffectedConsumers(String());
        database->DropTable(table);
      });
}

// Inlined into the constructors: every changing statement makes one.
[[gnu::always_inline]] inline void StStatementUndo::Enter(I_Table* target, bool always, bool query) {
  // A statement that runs inside another one (a stored function's, called
  // by the values of an INSERT or an UPDATE) changes what that one's own
  // record does not hold: the enclosing statement journals from here on,
  // and takes this one's notes when it succeeds.
  if (mEnclosing) mEnclosing->StartJournaling();
  mEnclosingJournal = ChangeJournal::Current();
  tCurrentStatementUndo = this;
  mJournaling = always || mEnclosingJournal != nullptr || (!query && MayFailPartWay(target));
  if (mJournaling) ChangeJournal::put_Current(&mJournal);
}

StStatementUndo::StStatementUndo(I_Table* target, bool always) : mEnclosing(tCurrentStatementUndo) {
  Enter(target, always, false);
}

StStatementUndo::StStatementUndo(Query) : mEnclosing(tCurrentStatementUndo) {
  Enter(nullptr, false, true);
}

void StStatementUndo::StartJournaling() {
  if (mJournaling) return;
  mJournaling = true;
  ChangeJournal::put_Current(&mJournal);
}

StStatementUndo::~StStatementUndo() {
  tCurrentStatementUndo = mEnclosing;
  ChangeJournal::put_Current(mEnclosingJournal);
}

void StStatementUndo::Commit() {
  if (mEnclosing)
    mEnclosing->mMadeObjects.insert(mEnclosing->mMadeObjects.end(), mMadeObjects.begin(), mMadeObjects.end());
  if (!mJournaling) return;
  if (mEnclosingJournal)
    mEnclosingJournal->Append(mJournal);
  else
    mJournal.Forget();
}

void StStatementUndo::Undo() {
  if (!mJournaling) return;
  StGlobalEngineLock lock;
  for (I_Database* database : mJournal.UndoAll().databases) RefuseCommitsOf(database);
}

void StStatementUndo::TakeBack() {
  if (!mJournaling) return;
  StGlobalEngineLock lock;
  ChangeJournal::Failure const failure = mJournal.UndoAll();
  for (I_Database* database : failure.databases) RefuseCommitsOf(database);
  if (failure) std::rethrow_exception(failure.error);
}

bool StStatementUndo::TakesBackSchemaChanges() {
  StStatementUndo const* current = tCurrentStatementUndo;
  // A statement that journals with no journal current has paused it: what
  // changes meanwhile stays also when it fails.
  return current && !(current->mJournaling && !ChangeJournal::Current());
}

bool StStatementUndo::MadeByRunningStatements(void const* object) {
  for (StStatementUndo const* running = tCurrentStatementUndo; running; running = running->mEnclosing)
    if (std::find(running->mMadeObjects.begin(), running->mMadeObjects.end(), object) !=
        running->mMadeObjects.end())
      return true;
  return false;
}

bool StStatementUndo::TakesBackChangesOf(I_Table const& table) {
  return RefusesLossOfObject(&table);
}

void StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(I_Table& table) {
  if (TakesBackChangesOf(table))
    throw xTableError(ERR_TABLE_IN_USE, table.get_Name().c_str(), u"a running statement");
}

void StStatementUndo::NoteMadeObject(void const* object) {
  if (TakesBackSchemaChanges()) tCurrentStatementUndo->mMadeObjects.push_back(object);
}

bool StStatementUndo::RefusesLossOfObject(void const* object) {
  return TakesBackSchemaChanges() && !MadeByRunningStatements(object);
}

void StStatementUndo::NoteSchemaChange(I_Database* database, ChangeJournal::Undo undo) {
  if (!TakesBackSchemaChanges()) return;
  tCurrentStatementUndo->StartJournaling();
  ChangeJournal::Current()->Note(database, std::move(undo));
}

void StStatementUndo::UndoCurrent() {
  if (tCurrentStatementUndo) tCurrentStatementUndo->Undo();
}

}  // namespace tqr::zsql
