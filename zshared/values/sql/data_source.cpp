#include "zshared/values/sql/data_source.h"

#include "zshared/foundation/interfaces/connectable.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr::zsql {

namespace {

uint32_t ServerIdOf(const smart_ptr<I_SqlDatabase>& db) {
  if (!db) return 0;
  auto* remote = static_cast<I_Connectable*>(db->QueryInterface(I_Connectable::kInterfaceId));
  return remote ? static_cast<uint32_t>(remote->get_RemoteID()) : 0;
}

void PutParamValue(I_PacketSnd* packet, const I_Value* value) {
  if (!value) {
    packet->put_ULongParam(0);
    packet->put_ULongParam(0);
    packet->put_BoolParam(true);
    packet->put_BoolParam(true);
    return;
  }
  packet->put_ULongParam(value->get_Type());
  packet->put_ULongParam(value->get_Length());
  packet->put_BoolParam(value->get_IsNullable());
  const bool isNull = value->get_IsNull();
  packet->put_BoolParam(isNull);
  if (isNull) return;
  if (auto* wire = static_cast<I_Serializable*>(value->QueryInterface(kIID_Serializable)))
    wire->To(packet, true);
}

smart_ptr<I_Value> UShortValue(int32_t number) {
  smart_ptr<I_Value> value(new Value_ushort_null());
  value->put_UShort(static_cast<uint16_t>(number));
  return value;
}

}  // namespace

DataSourceDesc::DataSourceDesc(EDataSourceType kind)
    : mKind(kind),
      mNames(new ArrayOfClasses<String>(10)),
      mValues(new ArrayOfSmartPtrs<smart_ptr<I_Value>>(10)) {}

const INTERFACE_ITEM* DataSourceDesc::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_Serializable, FaceOffset<I_Serializable>(this)}, {0, 0}};
  return table;
}

void DataSourceDesc::put_Param(String name, smart_ptr<I_Value> value) {
  mNames->Append(std::move(name));
  mValues->AddItem(std::move(value));
}

smart_ptr<const I_Value> DataSourceDesc::get_ParamValue(uint32_t position) const {
  return mValues->get_ItemAt(position).get();
}

smart_ptr<const I_Value> DataSourceDesc::get_ParamValue(const String& name) const {
  for (uint32_t i = 1; i <= mNames->get_Count(); ++i)
    if (mNames->get_ItemAt(i).compare(name) == 0) return mValues->get_ItemAt(i).get();
  return nullptr;
}

void DataSourceDesc::From(I_PacketRcv*, bool) {}

void DataSourceDesc::To(I_PacketSnd* packet, bool) const {
  const OneParameter one(packet);
  packet->put_UShortParam(static_cast<uint16_t>(mKind));
  if (mKind == kDataSource_Zarquine) packet->put_ULongParam(ServerIdOf(mDatabase));
  const uint32_t count = get_ParamCount();
  packet->put_ULongParam(count);
  for (uint32_t i = 1; i <= count; ++i) {
    packet->put_StringParam(mNames->get_ItemAt(i));
    PutParamValue(packet, mValues->get_ItemAt(i).get());
  }
}

smart_ptr<DataSourceDesc> CreateDataSource_Zarquine(smart_ptr<I_SqlDatabase> db, ECursorLocation location,
                                                    ELockType locks, ECursorDirection direction) {
  smart_ptr<DataSourceDesc> desc(new DataSourceDesc(kDataSource_Zarquine));
  desc->put_DidorudeDi(std::move(db));
  desc->put_Param(String("ECursorLocation"), UShortValue(location));
  desc->put_Param(String("ELockType"), UShortValue(locks));
  desc->put_Param(String("ECursorDirection"), UShortValue(direction));
  return desc;
}

}  // namespace tqr::zsql
