#include "zkernel/catalog/value_links/link_on_values_2.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/value_links/value_side.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

namespace {

bool AllOf(std::vector<smart_ptr<I_Field>> const& fields, I_Table* table) {
  for (auto const& field : fields) {
    smart_ptr<I_Table> own = field ? field->get_Table() : nullptr;
    if (!table || own.get() != table) return false;
  }
  return true;
}

// Whether an index search by the value may find records whose values differ
// from it: a text key keeps only the first bytes of a long text, so that two
// texts that begin alike share it.
bool KeyMayBeCut(I_Value const& part) {
  return !part.get_IsNull() && part.get_Category() == VALUE_CATEGORY::String;
}

}  // namespace

Link_On_Values_2::Link_On_Values_2(I_Database* database, int32_t id, String name, I_Table* keyTable,
                                   I_Table* pointerTable, std::vector<smart_ptr<I_Field>> keys,
                                   std::vector<smart_ptr<I_Field>> pointers, bool temporary)
    : UnknownJoined(database, id, std::move(name), kOnDelete_Restrict, kOnUpdate_Restrict, false, temporary),
      ValueLinkRules(std::move(keys), std::move(pointers)),
      mKeyTable(keyTable),
      mPointerTable(pointerTable) {}

INTERFACE_ITEM const* Link_On_Values_2::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)},
                                          {I_Link2::kInterfaceId, FaceOffset<I_Link2>(this)},
                                          {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

void Link_On_Values_2::Open() {
  StGlobalEngineLock lock;
  std::vector<smart_ptr<I_Field>> const& keys = get_KeySide().get_Fields();
  std::vector<smart_ptr<I_Field>> const& pointers = get_PointerSide().get_Fields();
  if (keys.empty() || keys.size() != pointers.size())
    throw xLinkError(ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT, get_LinkName().c_str());
  if (!AllOf(keys, mKeyTable) || !AllOf(pointers, mPointerTable))
    throw xLinkError(ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
  if (mOpen) return;
  String keyIndex = MakeIndex(mKeyTable, get_KeySide());
  try {
    mPointerIndexName = MakeIndex(mPointerTable, get_PointerSide());
  } catch (xException const&) {
    DropIndex(mKeyTable, keyIndex);
    throw;
  }
  mKeyIndexName = std::move(keyIndex);
  mOpen = true;
  mHeldDatabase = get_Database();
  mHeldTables = {smart_ptr<I_Table>(mKeyTable), smart_ptr<I_Table>(mPointerTable)};
}

void Link_On_Values_2::Close() {
  StGlobalEngineLock lock;
  mOpen = false;
  std::exception_ptr failure;
  try {
    DropIndex(mKeyTable, mKeyIndexName);
  } catch (xException const&) {
    failure = std::current_exception();
  }
  try {
    DropIndex(mPointerTable, mPointerIndexName);
  } catch (xException const&) {
    if (!failure) failure = std::current_exception();
  }
  mHeldTables.clear();
  mHeldDatabase = nullptr;
  if (failure) std::rethrow_exception(failure);
}

Link_On_Values_2::~Link_On_Values_2() {
  if (!mOpen) return;
  try {
    Close();
  } catch (xException const&) {
    // A destructor has no caller to report to: an index that could not be
    // dropped stays in its table as an ordinary compound index.
  }
}

bool Link_On_Values_2::get_IsOpen() const {
  StGlobalEngineLock lock;
  return mOpen;
}

smart_ptr<I_Index> Link_On_Values_2::get_KeyIndex() const {
  StGlobalEngineLock lock;
  return mOpen ? IndexNamed(mKeyTable, mKeyIndexName) : nullptr;
}

smart_ptr<I_Index> Link_On_Values_2::get_PointerIndex() const {
  StGlobalEngineLock lock;
  return mOpen ? IndexNamed(mPointerTable, mPointerIndexName) : nullptr;
}

smart_ptr<I_Index> Link_On_Values_2::IndexNamed(I_Table* table, String const& name) {
  auto* owner = dynamic_cast<Table*>(table);
  for (uint32_t i = 1; owner && i <= owner->get_CompoundIndexCount(); ++i) {
    smart_ptr<I_Index> index = owner->get_CompoundIndex(i);
    if (auto* paged = dynamic_cast<Index_Imp*>(index.get()); paged && paged->get_Name() == name) return index;
  }
  return nullptr;
}

String Link_On_Values_2::MakeIndex(I_Table* table, ValueSide const& side) {
  auto* owner = dynamic_cast<Table*>(table);
  if (!owner) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"Link_On_Values_2::Open");
  std::vector<I_Field*> fields;
  for (auto const& field : side.get_Fields()) fields.push_back(field.get());
  String name;
  if (I_DatabaseEx* database = get_DatabaseEx())
    name = MakeUniqueIndexName(*database, std::abs(database->GetNextIndexID(get_IsTemporary())));
  smart_ptr<I_Index> made = owner->CreateTransientCompoundIndex(name, fields);
  auto* paged = dynamic_cast<Index_Imp*>(made.get());
  return paged ? paged->get_Name() : name;
}

void Link_On_Values_2::DropIndex(I_Table* table, String& name) {
  // Forgotten first: a failed drop leaves no index for the link to search.
  String const dropped = std::move(name);
  name = String();
  auto* owner = dynamic_cast<Table*>(table);
  if (smart_ptr<I_Index> index = owner && !dropped.isEmpty() ? IndexNamed(table, dropped) : nullptr)
    owner->DropCompoundIndex(index.get());
}

smart_ptr<I_Table> Link_On_Values_2::get_Table(uint32_t side) const {
  StGlobalEngineLock lock;
  if (side == 1) return smart_ptr<I_Table>(mKeyTable);
  if (side == 2) return smart_ptr<I_Table>(mPointerTable);
  return nullptr;
}

String Link_On_Values_2::get_ConsumerName() const {
  String text(u"RDB link '");
  text += get_LinkName();
  text += u"'";
  return text;
}

smart_ptr<I_Set> Link_On_Values_2::FindFrom(ValueSide const& from, ValueSide const& to, String const& toIndex,
                                            I_Table* toTable, uint32_t recID) {
  I_TableEx* table = from.get_Table();
  I_TableEx* destination = KernelTable(toTable);
  smart_ptr<I_Index> index = mOpen ? IndexNamed(toTable, toIndex) : nullptr;
  auto* paged = dynamic_cast<Index_Imp*>(index.get());
  if (recID == 0 || !paged || !table || !destination || !table->put_RecID(recID)) return nullptr;
  ValueTuple const values = from.Current();
  if (NullsOf(values) != kTuple_NoNull) return nullptr;
  // The key takes the other side's types, as a search of each of its fields
  // would convert the value.
  smart_ptr<I_Value> key = paged->get_Value()->Clone(false);
  auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
  if (!compound || compound->get_SubValueCount() != values.size())
    throw xIndexError(ERR_INDEX_ERROR, paged->get_Name().c_str());
  bool cut = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    smart_ptr<I_Value> part = compound->get_SubValue(static_cast<uint16_t>(i + 1));
    part->Assign(*values[i]);
    // A byte value's Assign takes an empty run for NULL: X'' is a key still.
    part->put_IsNull(false);
    if (!KeepsItsValue(*values[i], *part)) return nullptr;
    cut = cut || KeyMayBeCut(*part);
  }
  // The ids alone, not a set as large as the table: a join asks once per
  // record of its other side, and a set of the table's size would cost its
  // whole width each time.
  smart_ptr<ArraySet> found(new ArraySet(1));
  if (paged->FindInto(*key, *found, destination->get_PhysicalRecordCount()) == 0) return nullptr;
  // A key cut short finds every record whose value begins as the key holds
  // it: only those whose whole values are equal are linked.
  if (cut) {
    std::vector<ID_TYPE> unequal;
    smart_ptr<I_SetIterator> walk = found->MakeNewIterator();
    for (ID_TYPE id = walk ? walk->FirstItem() : 0; id != 0; id = walk->NextItem())
      if (!TuplesEqual(values, to.Read(id))) unequal.push_back(id);
    for (ID_TYPE id : unequal) found->Remove(id);
    if (found->get_IsEmpty()) return nullptr;
  }
  return smart_ptr<I_Set>(found.get());
}

uint32_t Link_On_Values_2::CountLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_KeySide(), get_PointerSide(), mPointerIndexName, mPointerTable, left);
  return found ? found->get_Count() : 0;
}

uint32_t Link_On_Values_2::CountLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_PointerSide(), get_KeySide(), mKeyIndexName, mKeyTable, right);
  return found ? found->get_Count() : 0;
}

smart_ptr<I_RowSet> Link_On_Values_2::FindLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_KeySide(), get_PointerSide(), mPointerIndexName, mPointerTable, left);
  return found ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<I_RowSet> Link_On_Values_2::FindLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_PointerSide(), get_KeySide(), mKeyIndexName, mKeyTable, right);
  return found ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<I_IndexIterator> Link_On_Values_2::MakeLinkIterator(I_Table* table, uint32_t side) {
  StGlobalEngineLock lock;
  smart_ptr<I_Index> index;
  if (!table || !mOpen)
    index = nullptr;
  else if (mKeyTable == mPointerTable)
    index = table == mKeyTable ? IndexNamed(table, side == 1 ? mKeyIndexName : mPointerIndexName) : nullptr;
  else if (table == mKeyTable)
    index = IndexNamed(table, mKeyIndexName);
  else if (table == mPointerTable)
    index = IndexNamed(table, mPointerIndexName);
  auto* paged = dynamic_cast<Index_Imp*>(index.get());
  return paged ? smart_ptr<I_IndexIterator>(paged->get_IndexIterator().get()) : nullptr;
}

smart_ptr<Link_On_Values_2> MakeTemporaryLinkOnValues(I_Database* database, I_Table* keyTable,
                                                      I_Table* pointerTable,
                                                      std::vector<smart_ptr<I_Field>> keys,
                                                      std::vector<smart_ptr<I_Field>> pointers) {
  StGlobalEngineLock lock;
  TemporaryLinkIdentity const made = NewTemporaryLinkIdentity(database, u"MakeTemporaryLinkOnValues");
  return smart_ptr<Link_On_Values_2>(new Link_On_Values_2(
      database, made.mID, made.mName, keyTable, pointerTable, std::move(keys), std::move(pointers), true));
}

}  // namespace tqr
