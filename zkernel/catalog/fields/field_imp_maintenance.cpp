// Maintenance of a field's column and index: rebuilding, compacting,
// repairing, diagnosing, and letting go of the column when the database goes.
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/text/patterns/deterministic_level.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

void Field_Imp::Reindex() {
  StGlobalEngineLock lock;
  if (!mStorage) return;
  if (!get_IsDatabaseOpen()) {
    if (gWarningsMode.Get() != 0) {
      String text = QualifiedName();
      text += u".";
      LogWarning("Can not reindex field - database is not open", text.c_str());
    }
    return;
  }
  if (get_IsKeyValid()) {
    // A rebuild throws the old file out and writes a new one, which a
    // read-only volume refuses under no useful name: asked for (an index
    // that failed a search), it is the damage that is reported.
    I_Index* index = HasFlags(kFieldFlagIndexed) ? mStorage->get_Index(false) : nullptr;
    I_LogicalFile* file = index ? index->get_LogicalFile() : nullptr;
    if (file && file->get_IsReadOnly())
      throw xIndexError(ERR_INDEX_CORRUPTED_READ_ONLY, index->get_IndexFileName().c_str(),
                        QualifiedName().c_str());
    mStorage->Reindex();
    return;
  }
  // Without the key the index cannot be rebuilt: it is left as it is, and the
  // field stays indexed for the run that has the key.
  if (gWarningsMode.Get() != 0) {
    String text = QualifiedName();
    text += u".";
    LogWarning("Can not reindex field - no valid key provided for root-encrypted object.", text.c_str());
  }
}

void Field_Imp::Compact() {
  StGlobalEngineLock lock;
  if (mStorage && HasFlags(kFieldFlagIndexed)) mStorage->get_Index(true);
}

void Field_Imp::Defragment() {
  Compact();
}

void Field_Imp::Repair() {
  StGlobalEngineLock lock;
  RepairData(true);
}

bool Field_Imp::IsDatabaseStorageSound() const {
  I_Database* database = get_DatabasePtr();
  auto* databaseEx =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  DbStorage* storage = databaseEx ? databaseEx->get_Storage() : nullptr;
  return storage && storage->Diagnose(nullptr, kVerbose_VeryHigh);
}

bool Field_Imp::Diagnose(smart_ptr<I_Location> location, uint32_t level) {
  StGlobalEngineLock lock;
  return DiagnoseToLocation(std::move(location), level, nullptr);
}

bool Field_Imp::Diagnose(I_OStream* stream, uint32_t level) {
  StGlobalEngineLock lock;
  return DiagnoseToStream(stream, level, nullptr);
}

void Field_Imp::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  if (mStorage && !mClone && mStorage->get_Field() == this) mStorage->put_Field(nullptr);
  mStorage = nullptr;
  mStorageMaster = nullptr;
}

bool Field_Imp::DiagnoseIndex(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  if (!HasFlags(kFieldFlagIndexed) || !mStorage) return true;
  I_Index* index = mStorage->get_Index(false);
  if (!index) return true;
  StExplainStep step(explain, String(u"Field.Index"), mName, DiagnoseEntryAction());
  constexpr uint32_t kVeryHigh = 4;
  if (level == kVeryHigh && stream && HasFlags(kFieldFlagMethod))
    if (smart_ptr<I_Method> method = get_Method()) {
      const int32_t deterministic = method->get_DeterministicLevel();
      if (deterministic < kDeterministic_Immutable) {
        String text(u"\t WARNING: Calculated field ");
        text += QualifiedName();
        text += u" should not be indexed because its deterministic level '";
        text += DeterministicLevel2String(deterministic);
        text += u"' less than 'Immutable'\n";
        stream->put(text.c_str());
        String node = method->get_DeterministicNodeText(3);
        if (!node.isEmpty()) {
          String see(u"\t See node: ");
          see += node;
          see += u"\n";
          stream->put(see.c_str());
        }
      }
    }
  return index->Diagnose(stream, static_cast<int32_t>(level));
}

void Field_Imp::CompileMethodAgain() {
  auto* sql = dynamic_cast<Method_SQL*>(get_Method().get());
  if (!sql) return;
  sql->ResetLoaded();
  if (sql->get_Text().isEmpty() || get_IsSchemaWriteSuspended()) return;
  try {
    sql->Compile();
  } catch (xFeatureError const&) {
    // Without the SQL layer a text cannot compile again: the tree compiled
    // before stays in use.
  } catch (xException const&) {
    // Logged by the compilation; like a formula that never compiled, the
    // next use tries again.
    sql->DropExpression();
  }
}

void Field_Imp::FollowCollationChange() {
  if (!get_IsDatabaseOpen() || get_IsSchemaWriteSuspended() || get_IsClone()) return;
  if (HasFlags(kFieldFlagMethod)) CompileMethodAgain();
  if (HasFlags(kFieldFlagIndexed)) Reindex();
}

void Field_Imp::RecalculateMethod() {
  if (!get_IsDatabaseOpen() || get_IsSchemaWriteSuspended()) return;
  if (smart_ptr<I_Method> method = get_Method()) method->Recalculate();
  Reindex();
}

}  // namespace tqr
