#include "zkernel/catalog/constraints/constraint_compound.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

I_FieldEx* FieldExOf(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kInterfaceId)) : nullptr;
}

I_TableEx* TableExOf(I_Field* field) {
  I_FieldEx* fieldEx = FieldExOf(field);
  I_Table* table = fieldEx ? fieldEx->get_TablePtr() : nullptr;
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

// The parts of a key made by the index.
I_ValueCompound& PartsOf(I_Value& key, Index_Imp const& index) {
  auto* parts = static_cast<I_ValueCompound*>(key.QueryInterface(kIID_I_ValueCompound));
  if (!parts) throw xIndexError(ERR_INDEX_ERROR, index.get_Name().c_str());
  return *parts;
}

// Sets part n of the key to the field's value of record `recID`; a
// calculated field computes it.
void ReadPart(I_ValueCompound& parts, uint32_t n, I_FieldEx& field, uint32_t recID, Index_Imp const& index) {
  smart_ptr<I_Value> part = parts.get_SubValue(static_cast<uint16_t>(n));
  if (!part) throw xIndexError(ERR_INDEX_ERROR, index.get_Name().c_str());
  if (field.get_IsMethod()) {
    if (smart_ptr<I_Method> method = field.get_Method()) method->CalculateValue(recID, *part);
  } else {
    field.ReadValueInto(recID, *part);
  }
}

}  // namespace

// ---- in common

Constraint_Compound_Imp::Constraint_Compound_Imp(String name, smart_ptr<I_Index> index, bool temporary)
    : Constraint_Imp(std::move(name), kConstraintLevel_Table, temporary), mIndex(std::move(index)) {
  if (!Paged()) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "compound constraint without its index");
}

Index_Imp* Constraint_Compound_Imp::Paged() const {
  return dynamic_cast<Index_Imp*>(mIndex.get());
}

I_FieldEx* Constraint_Compound_Imp::get_Field(uint16_t position) const {
  Index_Imp* index = Paged();
  return index && position >= 1 && position <= index->get_FieldCount() ? FieldExOf(index->get_Field(position))
                                                                       : nullptr;
}

uint16_t Constraint_Compound_Imp::get_FieldCount() const {
  Index_Imp* index = Paged();
  return index ? static_cast<uint16_t>(index->get_FieldCount()) : 0;
}

bool Constraint_Compound_Imp::UsesField(I_Field const* field) const {
  Index_Imp* index = Paged();
  return index && field && index->HasField(field);
}

I_TableEx* Constraint_Compound_Imp::Table() const {
  Index_Imp* index = Paged();
  return index ? TableExOf(index->get_Field(1)) : nullptr;
}

smart_ptr<I_Value> Constraint_Compound_Imp::CurrentKey(uint32_t updated) const {
  Index_Imp& index = *Paged();
  smart_ptr<I_Value> key = index.get_Value()->Clone(false);
  I_ValueCompound& parts = PartsOf(*key, index);
  for (uint32_t n = 1; n <= index.get_FieldCount(); ++n) {
    I_FieldEx* field = FieldExOf(index.get_Field(n));
    if (!field) throw xIndexError(ERR_INDEX_ERROR, index.get_Name().c_str());
    if (updated != 0 && !field->get_IsMethod() && !field->get_IsDirty()) {
      ReadPart(parts, n, *field, updated, index);
      continue;
    }
    // The record as it will be: a calculated field computes from the
    // current values.
    if (field->get_IsMethod()) field->ReadValue(0);
    smart_ptr<I_Value> part = parts.get_SubValue(static_cast<uint16_t>(n));
    smart_ptr<I_Value> value = field->get_Value();
    if (!part || !value) throw xIndexError(ERR_INDEX_ERROR, index.get_Name().c_str());
    part->Assign(*value);
  }
  return key;
}

bool Constraint_Compound_Imp::IndexReady() {
  Index_Imp* index = Paged();
  if (!get_IsEnabled() || !index) return false;
  if (!index->get_IsValid()) {
    // Thrown out: its keys come back from the records before it answers.
    index->CreateForBuild();
    Fill();
    index->put_IsValid(true);
  } else if (!index->get_IsOpen()) {
    index->Open();
  }
  return index->get_KeyCount() != 0;
}

void Constraint_Compound_Imp::ForEachRecordKey(
    std::function<void(I_Value const&, uint32_t)> const& visit) const {
  Index_Imp& index = *Paged();
  I_TableEx* table = Table();
  if (!table) return;
  smart_ptr<I_Value> key = index.get_Value()->Clone(false);
  I_ValueCompound& parts = PartsOf(*key, index);
  uint32_t const physical = table->get_PhysicalRecordCount();
  for (uint32_t recID = 1; recID <= physical; ++recID) {
    if (!table->get_RecordExists(recID)) continue;
    for (uint32_t n = 1; n <= index.get_FieldCount(); ++n) {
      I_FieldEx* field = FieldExOf(index.get_Field(n));
      if (!field) throw xIndexError(ERR_INDEX_ERROR, index.get_Name().c_str());
      ReadPart(parts, n, *field, recID, index);
    }
    visit(*key, recID);
  }
}

void Constraint_Compound_Imp::Fill() {
  Index_Imp& index = *Paged();
  ForEachRecordKey([&index](I_Value const& key, uint32_t recID) { index.InsertKey(key, recID); });
  index.Flush();
}

void Constraint_Compound_Imp::CheckExistingRecords() {
  Index_Imp* index = Paged();
  if (!index) return;
  try {
    // Built from nothing: keys already there would be counted twice. The
    // file carries the build mark until the fill is on disk.
    index->CreateForBuild();
    Fill();
    index->put_IsValid(true);
  } catch (xException const&) {
    // No index is left behind that the records do not fill: it leaves the
    // table, or, kept for another constraint, is rebuilt before its next use.
    index->put_IsValid(false);
    OnDetach();
    throw;
  }
}

void Constraint_Compound_Imp::OnDetach() {
  auto* table = dynamic_cast<class Table*>(Table());
  if (!table) return;
  // The index stays while another constraint of the table is over it.
  for (uint16_t i = 1; i <= table->get_ConstraintCount(); ++i)
    if (I_Constraint* other = table->get_ConstraintAt(i);
        other && other != this && other->get_IsCompound() && other->get_Index() == mIndex.get())
      return;
  table->RemoveCompoundIndex(mIndex.get());
}

// ---- unique

void Constraint_Unique_Compound::Violation() const {
  I_TableEx* table = Table();
  String object = table ? table->get_Name() : String();
  object += u".";
  object += Paged()->get_Name();
  throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, object.c_str(), get_Name().c_str());
}

Index_String* Constraint_Unique_Compound::Texts() const {
  return dynamic_cast<Index_String*>(Paged());
}

uint32_t Constraint_Unique_Compound::FirstHolder(I_Value const& key, uint32_t except) const {
  if (Index_String* texts = Texts()) return texts->FindWholeValueHolder(key, except);
  I_TableEx* table = Table();
  smart_ptr<BitSet> found = Paged()->FindValue(key, table ? table->get_PhysicalRecordCount() : 0);
  return found && !found->get_IsEmpty() ? found->FindNth_1_Bit(1) : 0;
}

void Constraint_Unique_Compound::CheckInsert() {
  if (!IndexReady()) return;
  smart_ptr<I_Value> key = CurrentKey(0);
  if (key->get_IsNull()) return;
  Index_String* texts = Texts();
  if (texts ? texts->FindWholeValueHolder(*key, 0) != 0 : Paged()->ValueExists(*key, nullptr)) Violation();
}

void Constraint_Unique_Compound::CheckUpdate(uint32_t recID) {
  if (!IndexReady()) return;
  smart_ptr<I_Value> key = CurrentKey(recID);
  if (key->get_IsNull()) return;
  uint32_t const first = FirstHolder(*key, recID);
  if (first != 0 && first != recID) Violation();
}

void Constraint_Unique_Compound::CheckUpdateAll(I_Set const* records) {
  if (!records || records->get_IsEmpty() || !IndexReady()) return;
  I_Set& set = *const_cast<I_Set*>(records);
  uint32_t const count = set.get_Count();
  if (count == 1) {
    CheckUpdate(set(1));
    return;
  }
  // Every record takes the same new values of the changed fields, so two
  // of them clash only where the parts left as they are agree too. A
  // calculated part reads fields the key does not hold: it counts as the
  // same in all records.
  bool allSame = true;
  for (uint32_t n = 1; n <= get_FieldCount(); ++n) {
    I_FieldEx* field = get_Field(static_cast<uint16_t>(n));
    if (!field) throw xIndexError(ERR_INDEX_ERROR, Paged()->get_Name().c_str());
    if (field->get_IsMethod()) Violation();
    if (!field->get_IsDirty()) allSame = false;
  }
  if (allSame) {
    if (!CurrentKey(0)->get_IsNull()) Violation();
    return;
  }
  std::vector<smart_ptr<I_Value>> keys;
  keys.reserve(count);
  for (uint32_t n = 1; n <= count; ++n)
    if (smart_ptr<I_Value> key = CurrentKey(set(n)); !key->get_IsNull()) keys.push_back(std::move(key));
  std::sort(keys.begin(), keys.end(),
            [](smart_ptr<I_Value> const& a, smart_ptr<I_Value> const& b) { return a->Compare(*b) < 0; });
  for (size_t i = 1; i < keys.size(); ++i)
    if (keys[i - 1]->Compare(*keys[i]) == 0) Violation();
}

uint32_t Constraint_Unique_Compound::FindDuplicate() {
  if (!IndexReady()) return 0;
  smart_ptr<I_Value> key = CurrentKey(0);
  return key->get_IsNull() ? 0 : FirstHolder(*key);
}

void Constraint_Unique_Compound::CheckExistingRecords() {
  try {
    Constraint_Compound_Imp::CheckExistingRecords();
    // A plain index takes a pair twice: the rule is checked on its own.
    if (!Paged()->get_IsUnique()) {
      try {
        Index_String* texts = Texts();
        ForEachRecordKey([this, texts](I_Value const& key, uint32_t recID) {
          if (key.get_IsNull()) return;
          if (texts ? texts->FindWholeValueHolder(key, recID) != 0 : Paged()->get_KeyRecordCount(key) > 1)
            throw xIndexError(ERR_INDEX_UNIQUE_VIOLATION, Paged()->get_Name().c_str());
        });
      } catch (xException const&) {
        OnDetach();
        throw;
      }
    }
  } catch (xException const& error) {
    // Only records that share a pair break the rule; any other failure (a
    // file that cannot be read, say) is reported as it is.
    if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION) throw;
    I_TableEx* table = Table();
    String const tableName = table ? table->get_Name() : String();
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, tableName.c_str(), get_Name().c_str());
  }
}

// ---- making

smart_ptr<I_Constraint> MakeCompoundConstraint(String const& name, smart_ptr<I_Index> index, bool unique,
                                               bool temporary) {
  if (unique)
    return smart_ptr<I_Constraint>(new Constraint_Unique_Compound(name, std::move(index), temporary));
  return smart_ptr<I_Constraint>(new Constraint_Index_Compound(name, std::move(index), temporary));
}

smart_ptr<I_Index> FindCompoundIndexOfTable(I_Database& database, String const& name,
                                            I_TableEx const& table) {
  auto* kernel = static_cast<I_DatabaseEx*>(database.QueryInterface(I_DatabaseEx::kInterfaceId));
  smart_ptr<I_Index> index = kernel ? kernel->get_Index(name) : nullptr;
  auto const* own = dynamic_cast<class Table const*>(&table);
  if (!index || !own) return nullptr;
  for (uint32_t position = 1; position <= own->get_CompoundIndexCount(); ++position)
    if (own->get_CompoundIndex(position) == index) return index;
  return nullptr;
}

}  // namespace tqr
