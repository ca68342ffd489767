#include "zkernel/value_links/link_on_values_2.h"

#include <cstdlib>
#include <utility>

#include "zkernel/database/i_database_ex.h"
#include "zkernel/factories/link_factory.h"
#include "zkernel/names/name_checks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

namespace {

bool AllOf(std::vector<smart_ptr<I_Field>> const& fields, I_Table* table) {
  for (auto const& field : fields) {
    smart_ptr<I_Table> own = field ? field->get_Table() : nullptr;
    if (!table || own.get() != table) return false;
  }
  return true;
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
  mOpen = true;
}

void Link_On_Values_2::Close() {
  StGlobalEngineLock lock;
  mOpen = false;
}

bool Link_On_Values_2::get_IsOpen() const {
  StGlobalEngineLock lock;
  return mOpen;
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

smart_ptr<I_Set> Link_On_Values_2::FindFrom(ValueSide const& from, ValueSide const& to, uint32_t recID) {
  I_TableEx* table = from.get_Table();
  if (recID == 0 || !mOpen || !table || !table->put_RecID(recID)) return nullptr;
  return to.Find(from.Current());
}

uint32_t Link_On_Values_2::CountLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_KeySide(), get_PointerSide(), left);
  return found ? found->get_Count() : 0;
}

uint32_t Link_On_Values_2::CountLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_PointerSide(), get_KeySide(), right);
  return found ? found->get_Count() : 0;
}

smart_ptr<I_RowSet> Link_On_Values_2::FindLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_KeySide(), get_PointerSide(), left);
  return found ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<I_RowSet> Link_On_Values_2::FindLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindFrom(get_PointerSide(), get_KeySide(), right);
  return found ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<Link_On_Values_2> MakeTemporaryLinkOnValues(I_Database* database, I_Table* keyTable,
                                                      I_Table* pointerTable,
                                                      std::vector<smart_ptr<I_Field>> keys,
                                                      std::vector<smart_ptr<I_Field>> pointers) {
  StGlobalEngineLock lock;
  auto* kernel = database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
  if (!kernel) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"MakeTemporaryLinkOnValues");
  const int32_t id = kernel->GetNextLinkID(true);
  const String name = MakeUniqueLinkTableName(*kernel, std::abs(id));
  auto const* loading = dynamic_cast<I_SchemaLoadingState const*>(database);
  if (!loading || !loading->get_IsLoadingSchema()) CheckLinkName(database, name);
  return smart_ptr<Link_On_Values_2>(new Link_On_Values_2(database, id, name, keyTable, pointerTable,
                                                          std::move(keys), std::move(pointers), true));
}

}  // namespace tqr
