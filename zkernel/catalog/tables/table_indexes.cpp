// The index upkeep of the table's record changes, and its compound indexes.
//
// A record change moves the keys of its fields and compound indexes all or
// nothing: every key change made is logged, and when one fails those made
// before it are taken back, so that the caller can undo the record change
// and find its indexes as they were. Only a non-unique field index found
// corrupted is thrown out instead (it is rebuilt from the column when next
// used); every other failure goes on to the caller. A key that cannot be
// taken back leaves its index marked invalid, so that it is rebuilt before
// it is searched again.
#include "zkernel/catalog/tables/table_indexes.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/constraint_compound.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fulltext/fts_store_diagnosis.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/field_sort_source.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

I_FieldEx* AsFieldEx(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

Index_Imp* AsPaged(I_Index* index) {
  return dynamic_cast<Index_Imp*>(index);
}

// A key that could not be put back: the index must be rebuilt before use.
void Invalidate(I_Index* index) {
  if (Index_Imp* paged = AsPaged(index)) paged->put_IsValid(false);
}

// A schema item read by its id, as a child of the table's schema part.
class StoredItem final : public I_SchemaStorable_Impl {
 public:
  StoredItem(I_SchemaStorable_Impl* parent, int32_t itemID) : I_SchemaStorable_Impl(parent) {
    put_SchemaID(itemID);
  }
};

// The compound constraint of the table that owns the index; null when none.
I_Constraint* OwnerOf(I_Constrainable const& table, I_Index const* index) {
  for (uint16_t i = 1; i <= table.get_ConstraintCount(); ++i)
    if (I_Constraint* constraint = table.get_ConstraintAt(i);
        constraint && constraint->get_IsCompound() && constraint->get_Index() == index)
      return constraint;
  return nullptr;
}

std::vector<String> FieldNamesOf(Index_Imp const& index) {
  std::vector<String> names;
  for (uint32_t n = 1; n <= index.get_FieldCount(); ++n)
    if (I_Field* field = index.get_Field(n)) names.push_back(field->get_Name());
  return names;
}

}  // namespace

// ---- the schema part of a compound index

SchemaStorable_Index::SchemaStorable_Index(I_SchemaStorable_Impl* tablePart, Index_Imp& index, bool temporary)
    : I_SchemaStorable_Impl(tablePart), mIndex(index), mTemporary(temporary) {
  put_SchemaKind(ESchemaKind::kCompoundIndex);
}

void SchemaStorable_Index::StoreDefinition() {
  if (!get_IsPersistent()) {
    CountSchemaChange();
    return;
  }
  WriteSchemaString(kCompoundIndexProp_Name, mIndex.get_Name());
  WriteSchemaInt(kCompoundIndexProp_Unique, mIndex.get_IsUnique() ? 1 : 0);
  WriteSchemaString(kCompoundIndexProp_Items, JoinCompoundIndexItems(FieldNamesOf(mIndex)));
}

String JoinCompoundIndexItems(std::vector<String> const& names) {
  String items;
  for (String const& name : names) {
    items += name;
    items += u",";
  }
  return items;
}

std::vector<String> SplitCompoundIndexItems(String const& items, std::vector<String> const& fieldNames) {
  std::u16string_view const text = items.view();
  // Cutting at every comma would split a name that holds one, so the text
  // is read as a run of the table's own names, each ended by its comma. A
  // longer name is tried first; a position from which no run reaches the
  // end is remembered, so that no cut is tried twice.
  std::vector<String> names;
  std::vector<bool> deadEnd(text.size() + 1, false);
  std::function<bool(size_t)> readFrom = [&](size_t at) {
    if (at == text.size()) return true;
    if (deadEnd[at]) return false;
    std::vector<String const*> fits;
    for (String const& name : fieldNames) {
      size_t const length = name.view().size();
      if (length == 0 || at + length >= text.size() || text[at + length] != u',') continue;
      if (name.caseCompare(text.data() + at, static_cast<int>(length)) == 0) fits.push_back(&name);
    }
    std::ranges::sort(fits, std::greater<>(), [](String const* name) { return name->view().size(); });
    for (String const* name : fits) {
      names.push_back(*name);
      if (readFrom(at + name->view().size() + 1)) return true;
      names.pop_back();
    }
    deadEnd[at] = true;
    return false;
  };
  if (readFrom(0)) return names;
  // A text that names a field the table lacks is cut at every comma, so
  // that the missing one can be told.
  names.clear();
  std::u16string_view rest = text;
  while (!rest.empty()) {
    size_t const comma = rest.find(u',');
    std::u16string_view const name = rest.substr(0, comma);
    if (!name.empty()) names.emplace_back(std::u16string(name).c_str());
    if (comma == std::u16string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

// ---- the log of one change's key moves

class Table::IndexChangeLog {
 public:
  // The slots are made as they are used: a log is made and dropped for
  // every record changed, and most move one key or none.
  IndexChangeLog() {}
  ~IndexChangeLog() {
    for (size_t i = 0; i < std::min(mCount, kInline); ++i) std::destroy_at(&mInline.steps[i]);
  }
  IndexChangeLog(IndexChangeLog const&) = delete;
  IndexChangeLog& operator=(IndexChangeLog const&) = delete;

  // A field's own index took (or gave up) the record's key.
  void FieldKeyDone(I_Index* index, I_FieldEx* field, uint32_t recID, bool old, bool added) {
    Step& step = Push();
    step.mIndex = index;
    step.mField = field;
    step.mRecID = recID;
    step.mOld = old;
    step.mAdded = added;
  }
  // A compound index took (or gave up) the key.
  void CompoundKeyDone(Index_Imp* index, smart_ptr<I_Value> key, uint32_t recID, bool added) {
    Step& step = Push();
    step.mIndex = index;
    step.mCompound = smart_ptr<Index_Imp>(index);
    step.mKey = std::move(key);
    step.mRecID = recID;
    step.mAdded = added;
  }
  // Last first. A step that fails leaves its index invalid; the error that
  // made the change fail is the one that goes on.
  void Undo() {
    while (mCount > 0) {
      Step step = std::move(At(mCount - 1));
      PopLast();
      try {
        step.TakeBack();
      } catch (xException const&) {
        Invalidate(step.mIndex);
      }
    }
  }

 private:
  // Plain data rather than a closure: every added, changed and deleted
  // record logs its key moves, and a closure holding a reference would cost
  // a heap block per move.
  struct Step {
    I_Index* mIndex = nullptr;
    // Uncounted: the table keeps its fields for as long as a change of one
    // of its records runs, and a count would cost two locked instructions
    // for every key the change moves.
    I_FieldEx* mField = nullptr;
    smart_ptr<Index_Imp> mCompound;
    smart_ptr<I_Value> mKey;
    uint32_t mRecID = 0;
    bool mOld = false;
    bool mAdded = false;

    void TakeBack() const {
      if (mField) {
        if (mAdded)
          mField->RemoveFromIndex(mRecID, mOld);
        else
          mField->InsertIntoIndex(mRecID, mOld);
      } else if (mCompound && mKey) {
        if (mAdded)
          mCompound->RemoveKey(*mKey, mRecID);
        else
          mCompound->InsertKey(*mKey, mRecID);
      }
    }
  };
  // A record has few keys: they stay in the log itself, more go to the heap.
  static constexpr size_t kInline = 4;

  Step& At(size_t i) { return i < kInline ? mInline.steps[i] : mMore[i - kInline]; }
  Step& Push() {
    if (mCount >= kInline)
      mMore.emplace_back();
    else
      std::construct_at(&mInline.steps[mCount]);
    return At(mCount++);
  }
  void PopLast() {
    --mCount;
    if (mCount >= kInline)
      mMore.pop_back();
    else
      std::destroy_at(&mInline.steps[mCount]);
  }

  // The first mCount (at most kInline) steps are made.
  union Slots {
    Slots() {}
    ~Slots() {}
    Step steps[kInline];
  } mInline;
  std::vector<Step> mMore;
  size_t mCount = 0;
};

// ---- field indexes

bool Table::get_FieldTakesPartInIndexes(I_Field const& field) const {
  return mIndexChanges ? field.get_Indexed() : field.get_Unique();
}

namespace {

// Decides what a failure of a field index key change means: true when the
// index was thrown out (a corrupted non-unique index, rebuilt from the
// column when next used) and the change goes on.
bool ThrowOutCorrupted(xException const& error, I_FieldEx& field, String const& tableName, uint32_t recID) {
  if (error.get_ErrorCode() != ERR_INDEX_CORRUPTED || field.get_Unique()) return false;
  smart_ptr<I_FldStorage> storage = field.get_Storage();
  if (!storage) return false;
  storage->DeleteIndex();
  if (gWarningsMode.Get() != 0) {
    String text(u".");
    text += tableName;
    text += u".";
    text += field.get_Name();
    text += u". RecID: ";
    text += String().setULLong(recID);
    text += u". Msg: ";
    text += String(error.what());
    LogWarning("ERR_INDEX_CORRUPTED caught. Throwing the index file for future rebuild.", text.c_str());
  }
  return true;
}

}  // namespace

void Table::AddRecordToIndex(uint32_t recID, EKeyValues values, Record_Imp::UserField const& user,
                             IndexChangeLog& log) {
  I_FieldEx* field = user.field ? user.face : nullptr;
  if (!field) return;
  bool const old = values == EKeyValues::kOld;
  I_Index* index = nullptr;
  try {
    // With index changes off only the unique keys are kept.
    index = field->InsertKeyIfIndexed(recID, old, !mIndexChanges);
  } catch (xException const& error) {
    if (!ThrowOutCorrupted(error, *field, mName, recID)) throw;
    return;
  }
  // An index made just now was filled from the column: nothing to take back
  // but the index itself, which holds the column as it is.
  if (index) log.FieldKeyDone(index, field, recID, old, true);
}

void Table::DeleteRecordFromIndex(uint32_t recID, EKeyValues values, uint16_t position, IndexChangeLog& log) {
  DeleteRecordFromIndex(recID, values, get_FieldPtr(position), log);
}

void Table::DeleteRecordFromIndex(uint32_t recID, EKeyValues values, I_Field* plain, IndexChangeLog& log) {
  if (!plain || !get_FieldTakesPartInIndexes(*plain)) return;
  I_FieldEx* field = AsFieldEx(plain);
  if (!field) return;
  smart_ptr<I_FldStorage> storage = field->get_Storage();
  // Without an index there is no key to take out: one made later is filled
  // from the column.
  if (!storage || !storage->get_Index(false)) return;
  bool const old = values == EKeyValues::kOld;
  try {
    field->RemoveFromIndex(recID, old);
  } catch (xException const& error) {
    if (!ThrowOutCorrupted(error, *field, mName, recID)) throw;
    return;
  }
  log.FieldKeyDone(storage->get_Index(false), field, recID, old, false);
}

// ---- the walks of a record change

void Table::MarkCompoundIndexesOfField(uint16_t position) {
  if (mCompoundIndexes.empty()) return;
  I_Field* field = get_FieldPtr(position);
  for (size_t i = 0; i < mCompoundIndexes.size(); ++i) {
    Index_Imp* index = AsPaged(mCompoundIndexes[i].get());
    if (index && field && index->HasField(field)) mAffectedCompoundIndexes[i] = true;
  }
}

void Table::ChangeCompoundKeys(uint32_t recID, EKeyValues values, bool add, IndexChangeLog& log) {
  for (size_t i = 0; i < mCompoundIndexes.size(); ++i) {
    if (!mAffectedCompoundIndexes[i]) continue;
    Index_Imp* index = AsPaged(mCompoundIndexes[i].get());
    // A thrown-out index is rebuilt as a whole before it is used again.
    if (!index || !index->get_IsValid() || !index->get_IsOpen()) continue;
    smart_ptr<I_Value> key = index->get_Value()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    if (!compound) throw xIndexError(ERR_INDEX_ERROR, index->get_Name().c_str());
    for (uint32_t n = 1; n <= index->get_FieldCount(); ++n) {
      I_FieldEx* field = AsFieldEx(index->get_Field(n));
      smart_ptr<I_Value> part = compound->get_SubValue(static_cast<uint16_t>(n));
      if (!field || !part) throw xIndexError(ERR_INDEX_ERROR, index->get_Name().c_str());
      if (values == EKeyValues::kOld) {
        // A part takes a field's value as the record read gives it: an empty
        // binary taken for NULL would miss its place.
        AssignAsGiven(*part, *field->get_OriginalValue(recID));
      } else if (field->get_IsMethod()) {
        if (smart_ptr<I_Method> method = field->get_Method()) method->CalculateValue(recID, *part);
      } else if (!field->get_IsDirty() && recID != 0 && get_RecordExists(recID)) {
        // A change loads only the fields it sets: the buffer of another part
        // may still hold a value of the record read before.
        field->ReadValueInto(recID, *part);
      } else {
        AssignAsGiven(*part, *field->get_Value());
      }
    }
    if (add)
      index->InsertKey(*key, recID);
    else
      index->RemoveKey(*key, recID);
    log.CompoundKeyDone(index, key, recID, add);
  }
}

void Table::MoveFieldKeys(uint32_t recID, BitSet const* fields, EKeyValues values, bool add,
                          IndexChangeLog& log) {
  uint16_t const count = get_FieldCount();
  // The record's list holds the field of each position with its face.
  std::span<Record_Imp::UserField const> const listed =
      mRecord ? mRecord->get_UserFields() : std::span<Record_Imp::UserField const>();
  // Most tables have no compound index: their fields need no marks.
  bool const compound = !mCompoundIndexes.empty();
  for (uint16_t i = 1; i <= count; ++i) {
    if (fields && !fields->Include(i)) continue;
    if (compound) MarkCompoundIndexesOfField(i);
    if (!add)
      DeleteRecordFromIndex(recID, values, i, log);
    else if (listed.size() == count) {
      // The kernel's own field class tells inline that it keeps no key, as
      // most fields of an added record do.
      Record_Imp::UserField const& user = listed[i - 1u];
      if (!user.own || user.own->KeepsKeysOnAdd(!mIndexChanges)) AddRecordToIndex(recID, values, user, log);
    } else if (I_Field* field = get_FieldPtr(i)) {
      AddRecordToIndex(recID, values, {field, AsFieldEx(field), false, nullptr, nullptr}, log);
    }
  }
}

void Table::MoveKeys(uint32_t recID, BitSet const* fields, EKeyValues values, bool add, IndexChangeLog& log) {
  // Most tables have no compound index, and then nothing reads the marks:
  // the assign, out of line, would cost more than the rest of the set-up.
  if (!mCompoundIndexes.empty()) mAffectedCompoundIndexes.assign(mCompoundIndexes.size(), false);
  MoveFieldKeys(recID, fields, values, add, log);
  ChangeCompoundKeys(recID, values, add, log);
}

void Table::AddRecordToIndexes(uint32_t recID, BitSet const* fields, EKeyValues values) {
  IndexChangeLog log;
  try {
    MoveKeys(recID, fields, values, true, log);
  } catch (xException const&) {
    log.Undo();
    throw;
  }
}

void Table::DeleteRecordFromIndexes(uint32_t recID, BitSet const* fields, EKeyValues values) {
  IndexChangeLog log;
  try {
    MoveKeys(recID, fields, values, false, log);
  } catch (xException const&) {
    log.Undo();
    throw;
  }
}

void Table::UpdateIndexesOnAdd(uint32_t recID) {
  AddRecordToIndexes(recID, nullptr, EKeyValues::kCurrent);
}

void Table::UpdateIndexesOnDelete(uint32_t recID) {
  if (mDeletionBatch && BatchDeletionKeys(recID)) return;
  if (!mDeletionKeyFields.empty())
    DeleteRecordFromFieldIndexes(recID, mDeletionKeyFields);
  else
    DeleteRecordFromIndexes(recID, nullptr, EKeyValues::kCurrent);
}

namespace {

// A key of a whole number or a record pointer is the field's value as the
// record holds it: one the field makes otherwise (texts, methods) leaves at once.
bool KeyWaitsInBatch(I_FieldEx& field) {
  return !field.get_IsMethod() &&
         (I_Index::IsSignedWholeKey(field.get_Type()) || field.get_Type() == kTypeULLong);
}

}  // namespace

bool Table::BatchDeletionKeys(uint32_t recID) {
  if (!mDeletionBatch->decided) {
    mDeletionBatch->decided = true;
    mDeletionBatch->batched = ListBatchedIndexes(*mDeletionBatch);
  }
  if (!mDeletionBatch->batched) return false;
  for (auto const& [field, at] : mDeletionBatch->keyed) {
    smart_ptr<I_Value> const value = field->get_Value();
    DeletionKeys::OfIndex& of = mDeletionBatch->indexes[at];
    if (I_Index::IsSignedWholeKey(value->get_Type()) && !value->get_IsNull())
      of.whole.push_back({value->get_LLong(), recID});
    else
      of.keys.push_back({value->Clone(true), recID});
  }
  mDeletionBatch->last = recID;
  return true;
}

bool Table::ListBatchedIndexes(DeletionKeys& batch) {
  if (!mCompoundIndexes.empty()) return false;
  uint16_t const count = get_FieldCount();
  // Every key waits, or none: a record's keys leave together.
  I_FieldEx* few[8];
  size_t keyed = 0;
  for (uint16_t i = 1; i <= count; ++i) {
    I_Field* plain = get_FieldPtr(i);
    if (!plain || !get_FieldTakesPartInIndexes(*plain)) continue;
    I_FieldEx* field = AsFieldEx(plain);
    if (!field) continue;
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    // Without an index there is no key to take out.
    if (!storage || !storage->get_Index(false)) continue;
    if (!KeyWaitsInBatch(*field) || keyed == std::size(few)) return false;
    few[keyed++] = field;
  }
  for (size_t n = 0; n < keyed; ++n) {
    I_Index* index = few[n]->get_Storage()->get_Index(false);
    auto listed = std::find_if(batch.indexes.begin(), batch.indexes.end(),
                               [index](DeletionKeys::OfIndex const& of) { return of.index == index; });
    if (listed == batch.indexes.end())
      listed = batch.indexes.insert(listed, DeletionKeys::OfIndex{index, few[n], {}, {}});
    batch.keyed.emplace_back(few[n], static_cast<size_t>(listed - batch.indexes.begin()));
  }
  return true;
}

void Table::DeletionKeys::DropLast() {
  for (OfIndex& of : indexes) {
    while (!of.whole.empty() && of.whole.back().recID == last) of.whole.pop_back();
    while (!of.keys.empty() && of.keys.back().recID == last) of.keys.pop_back();
  }
  last = 0;
}

void Table::RemoveBatchedKeys(DeletionKeys& batch) {
  for (DeletionKeys::OfIndex& of : batch.indexes) {
    std::vector<I_Index::WholeKey> whole = std::move(of.whole);
    std::vector<I_Index::RecordKey> keys = std::move(of.keys);
    if (whole.empty() && keys.empty()) continue;
    uint32_t const first = whole.empty() ? keys.front().recID : whole.front().recID;
    try {
      // The field's value has the keys' type: it carries each number.
      if (!whole.empty()) of.index->RemoveWholeKeys(whole, *of.field->get_Value());
      if (!keys.empty()) of.index->RemoveKeys(keys);
    } catch (xException const& error) {
      if (!ThrowOutCorrupted(error, *of.field, mName, first)) throw;
    }
  }
  batch.indexes.clear();
  batch.keyed.clear();
  batch.decided = false;
  batch.batched = false;
  batch.last = 0;
}

void Table::DeleteRecordFromFieldIndexes(uint32_t recID, std::span<I_Field* const> keys) {
  IndexChangeLog log;
  try {
    for (I_Field* field : keys) DeleteRecordFromIndex(recID, EKeyValues::kCurrent, field, log);
  } catch (xException const&) {
    log.Undo();
    throw;
  }
}

bool Table::FieldMovesKeys(I_Field& field) const {
  if (get_FieldTakesPartInIndexes(field)) return true;
  for (auto const& listed : mCompoundIndexes)
    if (Index_Imp* index = AsPaged(listed.get()); index && index->HasField(&field)) return true;
  return false;
}

bool Table::WriteMovesKeys(std::vector<I_FieldEx*> const& written) const {
  for (I_FieldEx* field : written)
    if (FieldMovesKeys(*field)) return true;
  for (smart_ptr<I_Field> const& calculated : mCalculated)
    if (calculated && calculated->get_IsDirty() && FieldMovesKeys(*calculated)) return true;
  return false;
}

void Table::UpdateIndexesOnUpdate(uint32_t recID, std::function<void()> const& write) {
  if (recID == 0) recID = get_RecID();
  uint16_t const count = get_FieldCount();
  // One walk over the changed fields: whether one of them moves a key, and
  // those the write gives new values, taken before it marks them clean. A
  // record has few fields, which the list keeps without a heap block.
  I_FieldEx* few[16];
  std::vector<I_FieldEx*> many;
  size_t taken = 0;
  bool moves = false;
  for (uint16_t i = 1; i <= count; ++i) {
    I_Field* field = get_FieldPtr(i);
    if (!field || !field->get_IsDirty()) continue;
    if (FieldMovesKeys(*field)) {
      moves = true;
      break;
    }
    if (field->get_IsMethod()) continue;
    if (I_FieldEx* kernel = AsFieldEx(field)) {
      if (taken < std::size(few))
        few[taken] = kernel;
      else
        many.push_back(kernel);
      ++taken;
    }
  }
  // Most changes touch no key: the values are written, and put back when a
  // write fails, as below.
  if (!moves) {
    if (!write) return;
    try {
      write();
    } catch (...) {
      for (size_t i = 0; i < taken; ++i)
        (i < std::size(few) ? few[i] : many[i - std::size(few)])->RestorePrevious(recID);
      throw;
    }
    return;
  }
  BitSet changed(count);
  for (uint16_t i = 1; i <= count; ++i)
    if (I_Field* field = get_FieldPtr(i); field && field->get_IsDirty()) changed.Append(i);
  if (changed.get_IsEmpty()) {
    if (write) write();
    return;
  }
  // The old keys that are computed from the record (a calculated field's,
  // and the compound keys, which may have calculated parts) go while it
  // still holds its old values. A stored field takes its old key from the
  // value it kept of the record, which a field of stored texts finds only
  // once the write replaced the text: those go after the write.
  BitSet calculated(count);
  BitSet stored(count);
  for (uint16_t i = 1; i <= count; ++i)
    if (I_Field* field = get_FieldPtr(i); field && changed.Include(i))
      (field->get_IsMethod() ? calculated : stored).Append(i);
  IndexChangeLog computed;
  IndexChangeLog kept;
  IndexChangeLog added;
  bool written = false;
  try {
    mAffectedCompoundIndexes.assign(mCompoundIndexes.size(), false);
    for (uint16_t i = 1; i <= count; ++i)
      if (changed.Include(i)) MarkCompoundIndexesOfField(i);
    MoveFieldKeys(recID, &calculated, EKeyValues::kOld, false, computed);
    ChangeCompoundKeys(recID, EKeyValues::kOld, false, computed);
    if (write) {
      written = true;
      write();
    }
    MoveFieldKeys(recID, &stored, EKeyValues::kOld, false, kept);
    MoveKeys(recID, &changed, EKeyValues::kCurrent, true, added);
  } catch (...) {
    // Keys go back from the values they were made of: the new keys and the
    // kept old ones while the record holds the new values, the computed
    // old ones once it holds the old values again (each value is put back
    // once: a text field's second restore would write the first one's).
    added.Undo();
    kept.Undo();
    if (written)
      for (uint16_t i = 1; i <= count; ++i)
        if (I_FieldEx* field = FieldEx(i); field && stored.Include(i)) field->RestorePrevious(recID);
    computed.Undo();
    throw;
  }
}

void Table::DeleteRecordsFromCompoundIndexes(I_Set const& records) {
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  if (!walk) return;
  for (auto const& listed : mCompoundIndexes) {
    Index_Imp* index = AsPaged(listed.get());
    if (!index || !index->get_IsValid() || !index->get_IsOpen()) continue;
    smart_ptr<I_Value> key = index->get_Value()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    if (!compound) throw xIndexError(ERR_INDEX_ERROR, index->get_Name().c_str());
    for (bool more = walk->First(); more; more = walk->Next()) {
      uint32_t const recID = **walk;
      for (uint32_t n = 1; n <= index->get_FieldCount(); ++n) {
        I_FieldEx* field = AsFieldEx(index->get_Field(n));
        smart_ptr<I_Value> part = compound->get_SubValue(static_cast<uint16_t>(n));
        if (!field || !part) throw xIndexError(ERR_INDEX_ERROR, index->get_Name().c_str());
        field->ReadValueInto(recID, *part);
      }
      index->RemoveKey(*key, recID);
    }
  }
}

// ---- the IndexChanges switch and the counts

void Table::put_IndexChanges(bool on) {
  StGlobalEngineLock lock;
  if (mIndexChanges == on) return;
  mIndexChanges = on;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    if (!field || !field->get_Indexed() || field->get_Unique()) continue;
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    if (!storage) continue;
    if (on)
      storage->Reindex();
    else
      storage->DeleteIndex();
  }
  if (on) {
    // The full-text indexes missed the changes made while they were off.
    RebuildTableFullText(static_cast<I_TableEx*>(this));
  } else {
    // What the manager holds goes to the engine; the rest waits, marked,
    // for the rebuild that switching on makes.
    Fts_ResetMaintenanceManager(nullptr);
    MarkFtsIndexesDirtyNoThrow(static_cast<I_TableEx&>(*this), 0);
  }
}

uint32_t Table::get_IndexCount() const {
  uint32_t count = 0;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i); field && field->get_Indexed()) ++count;
  if (mStorage) {
    StGlobalEngineLock lock;
    count += static_cast<uint32_t>(FtsCatalog(mStorage).LoadEntries().size());
  }
  return count;
}

uint64_t Table::get_IndexesSize() const {
  StGlobalEngineLock lock;
  uint64_t size = 0;
  for (auto const& index : mCompoundIndexes) size += index->get_Size();
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    smart_ptr<I_FldStorage> storage = field && field->get_Indexed() ? field->get_Storage() : nullptr;
    if (I_Index* index = storage ? storage->get_Index(false) : nullptr) size += index->get_Size();
  }
  return size + GetFtsEmbeddedFileSize(mStorage);
}

// ---- compound indexes

smart_ptr<I_Index> Table::get_CompoundIndex(uint32_t position) const {
  if (position == 0 || position > mCompoundIndexes.size()) return nullptr;
  return mCompoundIndexes[position - 1];
}

uint32_t Table::CompoundIndexPosition(I_Index const* index) const {
  for (size_t i = 0; i < mCompoundIndexes.size(); ++i)
    if (mCompoundIndexes[i].get() == index) return static_cast<uint32_t>(i + 1);
  return 0;
}

smart_ptr<I_Index> Table::get_CompoundIndexByFirstField(I_Field const* field) const {
  for (auto const& index : mCompoundIndexes)
    if (Index_Imp* paged = AsPaged(index.get()); paged && field && paged->get_Field(1) == field) return index;
  return nullptr;
}

void Table::CheckFieldNotInCompoundIndex(I_Field const* field) const {
  for (auto const& index : mCompoundIndexes)
    if (Index_Imp* paged = AsPaged(index.get()); paged && field && paged->HasField(field))
      throw xIndexError(ERR_COMPOUND_INDEX_EXISTS, paged->get_Name().c_str());
}

void Table::CheckCompoundIndexName(String const& name) const {
  bool taken = name.isEmpty() || !get_IsConstraintNameFree(name);
  for (auto const& index : mCompoundIndexes)
    if (Index_Imp* paged = AsPaged(index.get()); paged && paged->get_Name().caseCompare(name) == 0)
      taken = true;
  if (taken) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
  if (mDatabase) CheckConstraintNameIsUnique(*mDatabase, name);
}

void Table::AddCompoundIndex(smart_ptr<I_Index> index) {
  if (!index) return;
  mCompoundIndexes.insert(mCompoundIndexes.begin() + get_OwnCompoundIndexCount(), std::move(index));
  mAffectedCompoundIndexes.assign(mCompoundIndexes.size(), false);
}

void Table::FillCompoundIndex(I_Index& index) {
  Index_Imp* paged = AsPaged(&index);
  if (!paged) return;
  smart_ptr<I_Value> key = paged->get_Value()->Clone(false);
  auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
  if (!compound) throw xIndexError(ERR_INDEX_ERROR, paged->get_Name().c_str());
  uint32_t const physical = get_PhysicalRecordCount();
  for (uint32_t recID = 1; recID <= physical; ++recID) {
    if (!get_RecordExists(recID)) continue;
    for (uint32_t n = 1; n <= paged->get_FieldCount(); ++n) {
      I_FieldEx* field = AsFieldEx(paged->get_Field(n));
      smart_ptr<I_Value> part = compound->get_SubValue(static_cast<uint16_t>(n));
      if (!field || !part) throw xIndexError(ERR_INDEX_ERROR, paged->get_Name().c_str());
      if (field->get_IsMethod()) {
        if (smart_ptr<I_Method> method = field->get_Method()) method->CalculateValue(recID, *part);
      } else {
        field->ReadValueInto(recID, *part);
      }
    }
    paged->InsertKey(*key, recID);
  }
  paged->Flush();
}

void Table::BuildCompoundIndex(Index_Imp& index) {
  index.CreateForBuild();
  FillCompoundIndex(index);
  index.put_IsValid(true);
}

}  // namespace tqr

namespace tqr {

smart_ptr<Index_Imp> Table::MakeCompoundIndexAt(uint32_t filePosition, String const& name,
                                                std::vector<I_Field*> const& fields, bool unique, int32_t id,
                                                bool transient) {
  if (fields.empty()) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "compound index without fields");
  for (I_Field* field : fields) {
    bool known = false;
    for (uint16_t i = 1; i <= get_FieldCount() && !known; ++i) known = get_FieldPtr(i) == field;
    if (!known) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "compound index over a field of no table");
  }
  auto* storage = dynamic_cast<TableStorage_Imp*>(mStorage.get());
  smart_ptr<I_File> file = storage
                               ? storage->MakeFile(kFileCompoundIndex, static_cast<uint16_t>(filePosition),
                                                   mStorageType, true, get_IsTemporary())
                               : nullptr;
  if (!file) throw xIndexError(ERR_INDEX_ERROR, name.c_str());
  smart_ptr<Index_Imp> index = ::tqr::CreateCompoundIndex(fields, std::move(file), name, unique, id);
  if (!index) throw xIndexError(ERR_INDEX_ERROR, name.c_str());
  index->put_SchemaStorable(
      std::make_unique<SchemaStorable_Index>(SchemaPart(), *index, get_IsTemporary() || transient));
  return index;
}

smart_ptr<I_Index> Table::CreateCompoundIndex(String const& name, std::vector<I_Field*> const& fields,
                                              bool unique) {
  // A VARIANT's part of a key is as wide as the value the column held when
  // the index was made: such keys stand equal for values that differ.
  for (I_Field const* field : fields)
    if (field && field->get_Type() == kTypeVariant)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index on VARIANT data");
  return MakeListedCompoundIndex(name, fields, unique, false);
}

smart_ptr<I_Index> Table::CreateTransientCompoundIndex(String const& name,
                                                       std::vector<I_Field*> const& fields) {
  return MakeListedCompoundIndex(name, fields, false, true);
}

uint16_t Table::FreeTransientIndexFile() const {
  std::vector<bool> taken(mTransientIndexFiles.size() + 1, false);
  for (uint16_t number : mTransientIndexFiles)
    if (uint32_t const below = 0xFFFFu - number; below < taken.size()) taken[below] = true;
  uint32_t const below = static_cast<uint32_t>(std::find(taken.begin(), taken.end(), false) - taken.begin());
  if (below + get_OwnCompoundIndexCount() >= 0xFFFFu) throw xIndexError(ERR_INDEX_ERROR, mName.c_str());
  return static_cast<uint16_t>(0xFFFFu - below);
}

void Table::GiveBackLeftTransientIndexFiles(TableStorage_Imp& storage) {
  auto fileAt = [&](uint16_t number) {
    return storage.MakeFile(kFileCompoundIndex, number, mStorageType, true, get_IsTemporary());
  };
  smart_ptr<I_File> const probe = fileAt(0xFFFF);
  auto* embedded =
      probe ? static_cast<I_File_Embedded*>(probe->QueryInterface(I_File_Embedded::kInterfaceId)) : nullptr;
  auto* volume = embedded ? dynamic_cast<VolumeOnFile*>(embedded->get_Volume()) : nullptr;
  if (!volume || volume->get_IsReadOnly()) return;
  std::vector<uint16_t> numbers;
  {
    std::shared_lock names(volume->SegmentLock());
    numbers = volume->Table().NumbersOfFiles(static_cast<uint32_t>(mId), kFileCompoundIndex);
  }
  // Only called while no transient index lives: every file above the
  // schema's numbers is a leftover.
  uint32_t const named = std::max(mStoredCompoundIndexes, get_OwnCompoundIndexCount());
  for (uint16_t number : numbers)
    if (number > named) fileAt(number)->ThrowOut();
}

smart_ptr<I_Index> Table::MakeListedCompoundIndex(String const& name, std::vector<I_Field*> const& fields,
                                                  bool unique, bool transient) {
  StGlobalEngineLock lock;
  ThrowIfStorageNotOpen();
  if (!transient) CheckWritable();
  // The constraint that owns the index finds it by name: an unnamed index
  // takes the name the constraint would be given.
  String indexName = name;
  if (indexName.isEmpty()) {
    String fieldsPart;
    for (I_Field* field : fields) {
      if (!fieldsPart.isEmpty()) fieldsPart += u"_";
      if (field) fieldsPart += field->get_Name();
    }
    indexName = MakeUniqueConstraintName(fieldsPart, unique ? kConstraint_Unique : kConstraint_Index, *this);
  }
  CheckCompoundIndexName(indexName);
  int32_t const id = mDatabase ? mDatabase->GetNextIndexID(get_IsTemporary()) : 0;
  if (transient && !mLeftTransientFilesChecked && mTransientIndexFiles.empty())
    if (auto* storage = dynamic_cast<TableStorage_Imp*>(mStorage.get())) {
      GiveBackLeftTransientIndexFiles(*storage);
      mLeftTransientFilesChecked = true;
    }
  uint16_t const transientFile = transient ? FreeTransientIndexFile() : 0;
  smart_ptr<Index_Imp> index = MakeCompoundIndexAt(
      transient ? transientFile : get_OwnCompoundIndexCount() + 1, indexName, fields, unique, id, transient);
  index->Create();
  smart_ptr<I_Index> listed(static_cast<I_Index*>(index.get()));
  if (mDatabase) mDatabase->AddIndex(listed);
  if (transient) {
    mCompoundIndexes.push_back(listed);
    mTransientIndexFiles.push_back(transientFile);
    mAffectedCompoundIndexes.assign(mCompoundIndexes.size(), false);
  } else {
    AddCompoundIndex(listed);
  }
  try {
    // The constraint fills the index from the records; records that break
    // a unique index leave no index and no constraint.
    MakeOwningConstraint(listed, indexName, unique, get_IsTemporary() || transient, true);
  } catch (xException const&) {
    if (I_Constraint* owner = OwnerOf(*this, listed.get())) {
      ReleaseConstraintName(owner->get_Name());
      mConstraints.Erase(owner);
    }
    RebuildConstraintMatrix();
    RemoveCompoundIndex(listed.get());
    throw;
  }
  if (I_SchemaStorable* part = index->get_SchemaStorable()) part->SaveToSchema(0, 0);
  return transient ? listed : PlaceAtItemRank(listed);
}

namespace {

// The stored item of a listed compound index; 0 for one the schema does not
// keep, which no open lists again.
int32_t StoredItemOf(I_Index* index) {
  Index_Imp* paged = AsPaged(index);
  auto* part = paged ? dynamic_cast<I_SchemaStorable_Impl*>(paged->get_SchemaStorable()) : nullptr;
  return part && part->get_IsPersistent() ? part->get_SchemaID() : 0;
}

}  // namespace

smart_ptr<I_Index> Table::PlaceAtItemRank(smart_ptr<I_Index> const& index) {
  // An open lists the compound indexes in the order of their items and
  // gives the one at position n file n. Items reuse freed records, so a new
  // index's item can come before older ones': it takes that place now, and
  // those after it move up a file each, the last first, so that each is
  // built into a file no listed index still uses.
  int32_t const item = StoredItemOf(index.get());
  uint32_t const last = CompoundIndexPosition(index.get());
  if (item <= 0 || last == 0) return index;
  uint32_t rank = last;
  while (rank > 1 && StoredItemOf(mCompoundIndexes[rank - 2].get()) > item) --rank;
  if (rank == last) return index;
  // Its file is last's, which the index now there is built into.
  if (index->get_IsOpen()) index->Close();
  if (Index_Imp* paged = AsPaged(index.get())) paged->ThrowOut();
  mCompoundIndexes.erase(mCompoundIndexes.begin() + (last - 1));
  mCompoundIndexes.insert(mCompoundIndexes.begin() + (rank - 1), index);
  for (uint32_t moved = last; moved > rank; --moved) MoveCompoundIndexTo(moved);
  MoveCompoundIndexTo(rank, false);
  return mCompoundIndexes[rank - 1];
}

void Table::MakeOwningConstraint(smart_ptr<I_Index> const& index, String const& name, bool unique,
                                 bool temporary, bool registered) {
  EConstraintKind const kind = unique ? kConstraint_Unique : kConstraint_Index;
  if (mDatabase) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"IndexName"), name)));
    properties->Add(smart_ptr<I_Property>(
        new PropertyIUnknown(String(u"Database"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(mDatabase)))));
    smart_ptr<const I_PropertyContainer> given(properties.get());
    if (registered)
      CreateTableConstraint(name, kind, temporary, given);
    else
      ::tqr::CreateConstraint(smart_ptr<I_TableEx>(static_cast<I_TableEx*>(this)), name, kind,
                              kConstraintLevel_Table, temporary, given);
    return;
  }
  // A table of no database cannot be named in the properties: the same
  // constraint is made directly.
  smart_ptr<I_Constraint> made = MakeCompoundConstraint(name, index, unique, temporary);
  AddConstraint(made);
  if (registered) RegisterConstraint(made);
}

smart_ptr<I_Index> Table::LoadCompoundIndex(int32_t itemID) {
  StGlobalEngineLock lock;
  StoredItem item(SchemaPart(), itemID);
  String const name = item.ReadSchemaString(kCompoundIndexProp_Name);
  bool const unique = item.ReadSchemaInt(kCompoundIndexProp_Unique) != 0;
  std::vector<String> fieldNames;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i)) fieldNames.push_back(field->get_Name());
  std::vector<I_Field*> fields;
  for (String const& fieldName :
       SplitCompoundIndexItems(item.ReadSchemaString(kCompoundIndexProp_Items), fieldNames)) {
    I_Field* found = nullptr;
    for (uint16_t i = 1; i <= get_FieldCount() && !found; ++i)
      if (I_Field* field = get_FieldPtr(i); field && field->get_Name().caseCompare(fieldName) == 0)
        found = field;
    if (!found) throw xIndexError(ERR_INDEX_ERROR, name.c_str(), fieldName.c_str());
    fields.push_back(found);
  }
  if (!mStorage || !mStorage->get_IsOpen()) return nullptr;
  int32_t const id = mDatabase ? mDatabase->GetNextIndexID(false) : 0;
  smart_ptr<Index_Imp> index = MakeCompoundIndexAt(get_OwnCompoundIndexCount() + 1, name, fields, unique, id);
  bool whole = false;
  try {
    index->Open();
    // The header is read on first use: a file that is not there fails here.
    static_cast<void>(index->get_KeyCount());
    // A build that a crash broke off left its mark in the file.
    whole = index->get_IsValid();
  } catch (xException const&) {
  }
  // A lost or half-built file is made again from the records, never left
  // as it is: it would answer searches without some records' keys.
  if (!whole) BuildCompoundIndex(*index);
  if (auto* part = dynamic_cast<I_SchemaStorable_Impl*>(index->get_SchemaStorable()))
    part->put_SchemaID(itemID);
  smart_ptr<I_Index> listed(static_cast<I_Index*>(index.get()));
  if (mDatabase) mDatabase->AddIndex(listed);
  AddCompoundIndex(listed);
  // Its stored constraint item finds the constraint by name when it loads.
  try {
    MakeOwningConstraint(listed, name, unique, false, false);
  } catch (xException const&) {
    // Forgotten, not thrown out: the stored index stays for a later open,
    // which builds it again, as the records change without it until then.
    index->put_IsValid(false);
    if (listed->get_IsOpen()) listed->Close();
    if (mDatabase) mDatabase->RemoveIndex(listed.get());
    std::erase(mCompoundIndexes, listed);
    mAffectedCompoundIndexes.assign(mCompoundIndexes.size(), false);
    throw;
  }
  return listed;
}

void Table::RemoveCompoundIndex(I_Index const* index) {
  StGlobalEngineLock lock;
  uint32_t const position = CompoundIndexPosition(index);
  if (position == 0) return;
  smart_ptr<I_Index> removed = mCompoundIndexes[position - 1];
  Index_Imp* paged = AsPaged(removed.get());
  // The index's rank map goes with it.
  if (paged) ThrowOutCompoundSortMap(*this, *paged);
  if (removed->get_IsOpen()) removed->Close();
  if (paged) paged->ThrowOut();
  if (mDatabase) mDatabase->RemoveIndex(removed.get());
  uint32_t const owned = get_OwnCompoundIndexCount();
  bool const transient = position > owned;
  if (transient) mTransientIndexFiles.erase(mTransientIndexFiles.begin() + (position - owned - 1));
  mCompoundIndexes.erase(mCompoundIndexes.begin() + (position - 1));
  mAffectedCompoundIndexes.assign(mCompoundIndexes.size(), false);
  // Called on its own, or by one owning constraint's detach: every
  // constraint over the index goes, as it would check an index that is gone.
  if (mConstraints.EraseIf([this, &removed](smart_ptr<I_Constraint> const& own) {
        bool const over = own->get_IsCompound() && own->get_Index() == removed.get();
        if (over) ReleaseConstraintName(own->get_Name());
        return over;
      }) != 0)
    RebuildConstraintMatrix();
  if (auto* part = paged ? dynamic_cast<I_SchemaStorable_Impl*>(paged->get_SchemaStorable()) : nullptr) {
    smart_ptr<I_Schema> schema = part->get_SchemaContainer();
    if (!part->get_IsPersistent())
      part->CountSchemaChange();
    else if (schema && part->get_SchemaID() != 0 && part->get_IsStored())
      schema->RemoveDefinition(*part);
  }
  // The file of the own index at position n is file n: the own ones that
  // followed move down into the files that match their new positions.
  if (transient) return;
  for (uint32_t moved = position; moved <= get_OwnCompoundIndexCount(); ++moved) MoveCompoundIndexTo(moved);
}

void Table::MoveCompoundIndexTo(uint32_t position, bool throwOutOld) {
  smart_ptr<I_Index> old = mCompoundIndexes[position - 1];
  Index_Imp* paged = AsPaged(old.get());
  if (!paged) return;
  std::vector<I_Field*> fields;
  for (uint32_t n = 1; n <= paged->get_FieldCount(); ++n) fields.push_back(paged->get_Field(n));
  smart_ptr<Index_Imp> index =
      MakeCompoundIndexAt(position, paged->get_Name(), fields, paged->get_IsUnique(), paged->get_ID());
  BuildCompoundIndex(*index);
  auto* oldPart = dynamic_cast<I_SchemaStorable_Impl*>(paged->get_SchemaStorable());
  auto* newPart = dynamic_cast<I_SchemaStorable_Impl*>(index->get_SchemaStorable());
  if (oldPart && newPart) newPart->put_SchemaID(oldPart->get_SchemaID());
  smart_ptr<I_Index> listed(static_cast<I_Index*>(index.get()));
  mCompoundIndexes[position - 1] = listed;
  if (auto* owner = dynamic_cast<Constraint_Compound_Imp*>(OwnerOf(*this, old.get())))
    owner->put_Index(listed);
  if (mDatabase) {
    mDatabase->RemoveIndex(old.get());
    mDatabase->AddIndex(listed);
  }
  if (old->get_IsOpen()) old->Close();
  if (throwOutOld) paged->ThrowOut();
}

void Table::DropCompoundIndex(I_Index const* index) {
  StGlobalEngineLock lock;
  // Each constraint over the index goes; the last takes the index with it.
  while (CompoundIndexPosition(index) != 0)
    if (I_Constraint* owner = OwnerOf(*this, index))
      RemoveConstraint(owner);
    else
      RemoveCompoundIndex(index);
}

void Table::DropCompoundIndexes() {
  StGlobalEngineLock lock;
  for (auto const& index : mCompoundIndexes) {
    if (index->get_IsOpen()) index->Close();
    if (I_Constraint* owner = OwnerOf(*this, index.get())) {
      ReleaseConstraintName(owner->get_Name());
      mConstraints.Erase(owner);
    }
    if (mDatabase) mDatabase->RemoveIndex(index.get());
  }
  RebuildConstraintMatrix();
  mCompoundIndexes.clear();
  mTransientIndexFiles.clear();
  mAffectedCompoundIndexes.clear();
}

void Table::ReindexCompoundIndex(I_Index const* index) {
  StGlobalEngineLock lock;
  uint32_t const position = CompoundIndexPosition(index);
  if (position == 0) return;
  Index_Imp* paged = AsPaged(mCompoundIndexes[position - 1].get());
  if (!paged) return;
  for (uint32_t n = 1; n <= paged->get_FieldCount(); ++n) {
    auto* owner = dynamic_cast<I_FldStorageOwner*>(paged->get_Field(n));
    if (owner && owner->get_IsEncrypted() && !owner->get_IsKeyUsable()) {
      ThrowOutCompoundIndexes();
      if (gWarningsMode.Get() != 0) {
        String text = mName;
        text += u".";
        text += paged->get_Name();
        LogWarning(
            "Can not reindex compound index - no valid key provided for some root-encrypted object(s).",
            text.c_str());
      }
      return;
    }
  }
  // Made anew in its own file and place: the list keeps its order.
  try {
    BuildCompoundIndex(*paged);
  } catch (xException const&) {
    paged->put_IsValid(false);
    throw;
  }
}

void Table::ReindexCompoundIndexes() {
  StGlobalEngineLock lock;
  std::vector<smart_ptr<I_Index>> const indexes = mCompoundIndexes;
  for (auto const& index : indexes) ReindexCompoundIndex(index.get());
}

void Table::ReindexFormulaKeys(std::vector<I_Field*> const& calculated) {
  if (calculated.empty()) return;
  for (I_Field* field : calculated)
    if (field->get_Indexed()) field->Reindex();
  std::vector<smart_ptr<I_Index>> const indexes = mCompoundIndexes;
  for (smart_ptr<I_Index> const& index : indexes) {
    Index_Imp* paged = AsPaged(index.get());
    bool const reads = paged && std::any_of(calculated.begin(), calculated.end(),
                                            [paged](I_Field const* field) { return paged->HasField(field); });
    if (reads) ReindexCompoundIndex(index.get());
  }
}

void Table::ThrowOutCompoundIndex(I_Index const* index) {
  StGlobalEngineLock lock;
  uint32_t const position = CompoundIndexPosition(index);
  if (position == 0) return;
  Index_Imp* paged = AsPaged(mCompoundIndexes[position - 1].get());
  if (!paged) return;
  if (paged->get_IsOpen()) paged->Close();
  paged->ThrowOut();
  paged->put_IsValid(false);
}

void Table::ThrowOutCompoundIndexes() {
  StGlobalEngineLock lock;
  for (auto const& index : mCompoundIndexes) ThrowOutCompoundIndex(index.get());
}

}  // namespace tqr
