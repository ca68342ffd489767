#include "zshared/values/array/value_array.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/array/array_format.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/conversion/smart_compare.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/raw/stored_form.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

using namespace arrayformat;

uint32_t LoadU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void StoreU32(uint8_t* at, uint32_t value) {
  std::memcpy(at, &value, 4);
}

bool IsSupportedType(uint32_t type) {
  try {
    CheckSupportedArrayTypes(type);
    return true;
  } catch (const xFeatureError&) {
    return false;
  }
}

bool TravelsItemByItem(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

// Items types whose items are sized before they take another value.
bool IsSizedItemsType(uint32_t type) {
  return (type >= 19 && type <= 22) || (type >= 24 && type <= 27);
}

[[noreturn]] void ThrowBrokenPacket() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}

I_Serializable* WireOf(const I_Value& value) {
  return static_cast<I_Serializable*>(value.QueryInterface(kIID_I_Serializable));
}

}  // namespace

// ---- construction ----

Value_Array_imp::Value_Array_imp(uint32_t itemsType, uint32_t dimSize, smart_ptr<I_Database> database,
                                 bool nullable)
    : mDatabase(database.get()) {
  CheckSupportedArraySize(dimSize);
  SetNullable(nullable);
  put_NullFlag(nullable);
  mItemsType = itemsType;
  mDimSize = dimSize;
  Bits map(dimSize);
  if (dimSize) map.SetBits(1, dimSize);
  mNullMap.Swap(map);
  mItems.resize(dimSize);
  mBuilt = true;
  WriteStoredForm();
}

Value_Array_imp::Value_Array_imp(const Value_Array_imp& other)
    : UnknownJoined(other),
      mDatabase(other.mDatabase),
      mSingleByte(other.mSingleByte),
      mBuilt(other.mBuilt),
      mItemsType(other.mItemsType),
      mDimSize(other.mDimSize),
      mNullMap(other.mNullMap),
      mItems(other.mItems) {}

const INTERFACE_ITEM* Value_Array_imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                          {kIID_I_ValueBinary, FaceOffset<I_ValueBinary>(this)},
                                          {kIID_I_ValueArray, FaceOffset<I_ValueArray>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Value> Value_Array_imp::Clone(bool copyData) const {
  Value_Array_imp* copy;
  if (copyData) {
    copy = MakeCopy();
  } else {
    BuildOrForget();
    copy = MakeEmpty();
    copy->mSingleByte = mSingleByte;
  }
  smart_ptr<I_Value> result(copy);
  copy->put_IsRemote(get_IsRemote());
  return result;
}

Value_Array_imp* Value_Array::MakeEmpty() const {
  return new Value_Array(get_ItemsType(), get_DimSize(), get_Database());
}

Value_Array_null::Value_Array_null(uint32_t itemsType, uint32_t dimSize, smart_ptr<I_Database> database)
    : Value_Array(itemsType, dimSize, std::move(database), true) {}

Value_Array_imp* Value_Array_null::MakeEmpty() const {
  return new Value_Array_null(get_ItemsType(), get_DimSize(), get_Database());
}

I_Value* CreateValueArray(bool nullable, void* database, void*) {
  smart_ptr<I_Database> db(static_cast<I_Database*>(database));
  if (nullable) return new Value_Array_null(db);
  return new Value_Array(db);
}

// ---- reading and writing the stored form ----

void Value_Array_imp::ThrowInvalid() const {
  // The bytes may be anything: only their start goes into the message.
  const uint32_t shown = std::min<uint32_t>(get_Length(), 256);
  throw xValueError(ERR_ARRAY_VALUE_INVALID, Value_Raw_imp::get_String(static_cast<int>(shown)));
}

void Value_Array_imp::Build() const {
  if (!mBuilt) BuildFrom(reinterpret_cast<const uint8_t*>(begin()), get_Length());
}

void Value_Array_imp::BuildOrForget() const {
  try {
    Build();
  } catch (const xValueError&) {
    mItemsType = mDimSize = 0;
    Bits none;
    mNullMap.Swap(none);
    mItems.clear();
    mBuilt = true;
  }
}

void Value_Array_imp::BuildFrom(const uint8_t* bytes, uint32_t length) const {
  uint32_t type = 0, dimension = 0;
  Bits map;
  std::vector<smart_ptr<I_Value>> items;
  if (length != 0) {
    if (length < kNullArrayBytes) ThrowInvalid();
    type = LoadU32(bytes + kItemsTypeOffset);
    dimension = LoadU32(bytes + kDimensionOffset);
    if (dimension > kMaxArrayDimension || (type != 0 && !IsSupportedType(type))) ThrowInvalid();
    if (get_IsNull()) {
      Bits all(dimension);
      if (dimension) all.SetBits(1, dimension);
      map.Swap(all);
    } else {
      if (length == kNullArrayBytes) ThrowInvalid();
      uint32_t at = kHeaderBytes;
      const uint8_t flag = bytes[kMapFlagOffset];
      if (flag == kNullMap) {
        try {
          map.FromBinaryRepresentation(bytes + at, length - at);
        } catch (const xValueError&) {
          ThrowInvalid();
        }
        if (map.get_MaxValue() != dimension) ThrowInvalid();
        at += map.get_BinaryRepresentationByteLength();
      } else if (flag == kNoNullMap) {
        Bits none(dimension);
        map.Swap(none);
      } else {
        ThrowInvalid();
      }
      // Every item takes at least one byte: the count of items bounds
      // what the slots may cost before any item is read.
      if (dimension - map.get_Count() > length - at) ThrowInvalid();
      items.resize(dimension);
      for (uint32_t position = 1; position <= dimension; ++position) {
        if (map.Include(position)) continue;
        smart_ptr<I_Value> item = MakeArrayItem(type, mDatabase.get(), mSingleByte, get_IsRemote());
        if (!item) ThrowInvalid();
        const uint32_t needed = StoredFormLength(*item, bytes + at, length - at);
        if (needed == 0) ThrowInvalid();
        item->FromBinaryRepresentation(reinterpret_cast<const char*>(bytes + at));
        at += needed;
        if (item->get_IsNull())
          map.Append(position);
        else
          items[position - 1] = std::move(item);
      }
      if (at != length) ThrowInvalid();
    }
  }
  if (type == 0 && dimension != map.get_Count()) ThrowInvalid();
  mItemsType = type;
  mDimSize = dimension;
  mNullMap.Swap(map);
  mItems.swap(items);
  mBuilt = true;
}

void Value_Array_imp::WriteStoredForm() {
  if (get_IsNull()) {
    uint8_t* out = ResetBuffer(kNullArrayBytes);
    StoreU32(out + kItemsTypeOffset, mItemsType);
    StoreU32(out + kDimensionOffset, mDimSize);
    return;
  }
  const bool withMap = mNullMap.get_Count() != 0;
  uint64_t size = kHeaderBytes + (withMap ? mNullMap.get_BinaryRepresentationByteLength() : 0);
  for (const smart_ptr<I_Value>& item : mItems)
    if (item) size += item->get_BinaryRepresentationByteLength();
  if (size > 0xFFFFFFFFu) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Too big array size");
  uint8_t* out = ResetBuffer(static_cast<uint32_t>(size));
  StoreU32(out + kItemsTypeOffset, mItemsType);
  StoreU32(out + kDimensionOffset, mDimSize);
  out[kMapFlagOffset] = withMap ? kNullMap : kNoNullMap;
  uint8_t* at = out + kHeaderBytes;
  if (withMap) {
    mNullMap.ToBinaryRepresentation(at);
    at += mNullMap.get_BinaryRepresentationByteLength();
  }
  for (const smart_ptr<I_Value>& item : mItems) {
    if (!item) continue;
    item->ToBinaryRepresentation(reinterpret_cast<char*>(at));
    at += item->get_BinaryRepresentationByteLength();
  }
}

void Value_Array_imp::TakeNewBytes() {
  mBuilt = false;
  if (get_IsNullable() && get_Length() == kNullArrayBytes) put_NullFlag(true);
}

// ---- items ----

smart_ptr<I_Value> Value_Array_imp::NewItem() const {
  return MakeArrayItem(mItemsType, mDatabase.get(), mSingleByte, get_IsRemote());
}

void Value_Array_imp::CheckIndex(uint32_t index) const {
  if (index == 0 || index > mDimSize)
    throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, std::to_string(index), std::to_string(mDimSize));
}

uint32_t Value_Array_imp::get_ItemsType() const {
  Build();
  return mItemsType;
}

uint32_t Value_Array_imp::get_DimSize() const {
  Build();
  return mDimSize;
}

void Value_Array_imp::put_ItemsType(uint32_t type) {
  Build();
  if (mItemsType != 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Changing array values type");
  CheckSupportedArrayTypes(type);
  mItemsType = type;
  WriteStoredForm();
}

void Value_Array_imp::put_DimSize(uint32_t size) {
  CheckSupportedArraySize(size);
  Build();
  Resize(size);
  WriteStoredForm();
}

void Value_Array_imp::Resize(uint32_t dimension) {
  Bits map(dimension);
  const uint32_t kept = std::min(dimension, mDimSize);
  for (uint32_t position = mNullMap.FindNext(1, true); position != 0 && position <= kept;
       position = position < kept ? mNullMap.FindNext(position + 1, true) : 0)
    map.Append(position);
  if (dimension > mDimSize) map.SetBits(mDimSize + 1, dimension);
  mItems.resize(dimension);
  mNullMap.Swap(map);
  mDimSize = dimension;
}

void Value_Array_imp::ClearItems() {
  Bits map(mDimSize);
  if (mDimSize) map.SetBits(1, mDimSize);
  mNullMap.Swap(map);
  for (smart_ptr<I_Value>& item : mItems) item = nullptr;
}

smart_ptr<I_Value> Value_Array_imp::get_ValueAt(uint32_t index) const {
  Build();
  CheckIndex(index);
  const smart_ptr<I_Value>& item = mItems[index - 1];
  if (mNullMap.Include(index) || !item) return NewItem();
  return item->Clone(true);
}

void Value_Array_imp::put_ValueAt(uint32_t index, smart_ptr<I_Value> value) {
  StoreItem(index, std::move(value));
  WriteStoredForm();
}

void Value_Array_imp::StoreItem(uint32_t index, smart_ptr<I_Value> value) {
  Build();
  if (mItemsType == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Undefined array values type");
  CheckIndex(index);
  if (value && !value->get_IsNull() && !IsSameArrayBinaryRepresentationFor(value->get_Type(), mItemsType)) {
    smart_ptr<I_Value> item = NewItem();
    if (item) {
      item->put_IsNull(false);
      const VALUE_CATEGORY category = item->get_Category();
      if (category == VALUE_CATEGORY::String || category == VALUE_CATEGORY::Binary) {
        const auto chars = static_cast<uint32_t>(value->get_String(-1).length());
        item->put_Allocated(mSingleByte ? chars + 1 : 2 * chars + 2);
      }
      if (!ConvertValue(value.get(), item.get())) item->put_IsNull(true);
    }
    value = std::move(item);
  }
  put_NullFlag(false);
  if (!value || value->get_IsNull()) {
    mNullMap.Append(index);
    mItems[index - 1] = nullptr;
  } else {
    mItems[index - 1] = value->Clone(true);
    mNullMap.Remove(index);
  }
}

void Value_Array_imp::put_Values(const std::vector<smart_ptr<I_Value>>& values) {
  Build();
  if (values.size() > mDimSize) CheckIndex(mDimSize + 1);
  uint32_t position = 0;
  for (const smart_ptr<I_Value>& value : values) StoreItem(++position, value);
  WriteStoredForm();
}

void Value_Array_imp::AssignItemsFrom(const I_ValueArray& source) {
  Build();
  const uint32_t common = std::min(mDimSize, source.get_DimSize());
  const bool sized = IsSizedItemsType(mItemsType);
  for (uint32_t position = 1; position <= common; ++position) {
    smart_ptr<I_Value> item = get_ValueAt(position);
    const smart_ptr<I_Value> theirs = source.get_ValueAt(position);
    if (item) {
      if (!theirs) {
        item->put_IsNull(true);
      } else {
        if (sized) item->put_Allocated(theirs->get_Allocated());
        item->Assign(*theirs);
      }
    }
    StoreItem(position, item);
  }
  for (uint32_t position = common + 1; position <= mDimSize; ++position) StoreItem(position, nullptr);
  WriteStoredForm();
}

bool Value_Array_imp::Invariant() const {
  try {
    Build();
  } catch (const xException&) {
    return false;
  }
  if (mItemsType != 0 && !IsSupportedType(mItemsType)) return false;
  if (mItems.size() != mDimSize || mNullMap.get_MaxValue() != mDimSize) return false;
  for (uint32_t position = 1; position <= mDimSize; ++position) {
    const smart_ptr<I_Value>& item = mItems[position - 1];
    if (mNullMap.Include(position) != (!item || item->get_IsNull())) return false;
    if (item && (mItemsType == 0 || !IsSameArrayBinaryRepresentationFor(item->get_Type(), mItemsType)))
      return false;
  }
  return true;
}

// ---- NULL ----

void Value_Array::put_IsNull(bool isNull) {
  if (!isNull) return;
  BuildOrForget();
  ClearItems();
  WriteStoredForm();
}

void Value_Array_null::put_IsNull(bool isNull) {
  BuildOrForget();
  put_NullFlag(isNull);
  if (isNull) ClearItems();
  WriteStoredForm();
}

// ---- comparison and assignment ----

int Value_Array_imp::Compare(const I_Value& other, COMPARE_TYPE type) const {
  const auto* theirs = static_cast<const I_ValueArray*>(other.QueryInterface(kIID_I_ValueArray));
  if (!theirs) return Value_Raw_imp::Compare(other, type);
  Build();
  const uint32_t otherSize = theirs->get_DimSize();
  const uint32_t common = std::min(mDimSize, otherSize);
  for (uint32_t position = 1; position <= common; ++position) {
    const smart_ptr<I_Value>& mine = mItems[position - 1];
    const bool mineNull = mNullMap.Include(position) || !mine;
    const smart_ptr<I_Value> item = theirs->get_ValueAt(position);
    const bool theirsNull = !item || item->get_IsNull();
    if (mineNull || theirsNull) {
      if (mineNull == theirsNull) continue;
      return mineNull ? 1 : -1;
    }
    if (const int order = SmartCompare(mine, item)) return order < 0 ? -1 : 1;
  }
  if (mDimSize == otherSize) return 0;
  return mDimSize < otherSize ? -1 : 1;
}

int Value_Array_null::Compare(const I_Value& other, COMPARE_TYPE type) const {
  const bool thisNull = get_IsNull(), otherNull = other.get_IsNull();
  if (thisNull || otherNull) return thisNull == otherNull ? 0 : (thisNull ? -1 : 1);
  return Value_Array_imp::Compare(other, type);
}

void Value_Array_imp::Assign(const I_Value& source) {
  if (&source == this) return;
  if (source.get_IsNull()) {
    put_IsNull(true);
    return;
  }
  if (const auto* theirs = static_cast<const I_ValueArray*>(source.QueryInterface(kIID_I_ValueArray))) {
    const uint32_t type = theirs->get_ItemsType(), size = theirs->get_DimSize();
    BuildOrForget();
    if (type == mItemsType && size == mDimSize) {
      const auto length = static_cast<uint32_t>(source.end() - source.begin());
      uint8_t* out = ResetBuffer(length);
      if (length) std::memcpy(out, source.begin(), length);
      put_NullFlag(false);
      TakeNewBytes();
      return;
    }
  }
  BuildOrForget();
  if (get_IsNull()) {
    put_NullFlag(false);
    WriteStoredForm();
  }
  if (!ConvertValue(&source, this)) put_IsNull(true);
}

// ---- bytes taken from outside ----

void Value_Array_imp::put_Data(const uint8_t* bytes, uint32_t size) {
  if (!bytes) size = 0;
  uint8_t* out = ResetBuffer(size);
  if (size) std::memcpy(out, bytes, size);
  put_NullFlag(size == 0);
  TakeNewBytes();
}

void Value_Array_imp::FromBinaryRepresentation(const char* bytes) {
  Value_Raw_imp::FromBinaryRepresentation(bytes);
  TakeNewBytes();
}

void Value_Array_imp::CopyFromIndex(const void* key, bool) {
  // Keys come from this array's own index: the whole stored form, never cut.
  const auto* in = static_cast<const uint8_t*>(key);
  uint32_t length = 0;
  const uint32_t head = (in[0] & 0x80) ? GetVarInt32_(in, &length) : (length = in[0], 1u);
  uint8_t* out = ResetBuffer(length);
  if (length) std::memcpy(out, in + head, length);
  put_NullFlag(false);
  TakeNewBytes();
}

bool Value_Array_imp::put_Allocated(uint32_t size) {
  const uint32_t before = get_Length();
  const bool result = Value_Raw_imp::put_Allocated(size);
  if (get_Length() != before) mBuilt = false;
  return result;
}

void Value_Array_imp::put_ByteLength(uint32_t length) {
  Value_Raw_imp::put_ByteLength(length);
  mBuilt = false;
}

uint32_t Value_Array_imp::put_Length(uint32_t length) {
  mBuilt = false;
  return Value_Raw_imp::put_Length(length);
}

void Value_Array_imp::Init() {
  Value_Raw_imp::Init();
  mBuilt = false;
}

void Value_Array_imp::Increment() {
  Value_Raw_imp::Increment();
  mBuilt = false;
}

// ---- packets ----

void Value_Array_imp::To(I_PacketSnd* packet, bool flag) const {
  Build();
  // Texts go item by item when the peer needs them re-encoded; a NULL
  // array always goes raw, so that it arrives NULL.
  const bool itemByItem = TravelsItemByItem(mItemsType) && !get_IsNull() &&
                          (get_IsRemote() ? mSingleByte : packet->get_Converter() != nullptr);
  OneParameter guard(packet);
  packet->put_BoolParam(itemByItem ? kPacketItemByItem : kPacketRaw);
  if (itemByItem)
    WriteItemByItem(packet);
  else
    Value_Raw_imp::To(packet, flag);
}

void Value_Array_imp::WriteItemByItem(I_PacketSnd* packet) const {
  packet->put_ULongParam(mItemsType);
  packet->put_ULongParam(mDimSize);
  for (uint32_t position = 1; position <= mDimSize; ++position) {
    const smart_ptr<I_Value>& item = mItems[position - 1];
    if (mNullMap.Include(position) || !item || item->get_IsNull()) {
      packet->put_ULongParam(0);
      packet->put_BoolParam(true);
      continue;
    }
    packet->put_ULongParam(item->get_Length());
    packet->put_BoolParam(false);
    WireOf(*item)->To(packet, false);
  }
}

void Value_Array_imp::From(I_PacketRcv* packet, bool flag) {
  if (packet->get_BoolParam() == kPacketRaw) {
    Value_Raw_imp::From(packet, flag);
    TakeNewBytes();
    // Bytes from a peer are read at once: a broken form is refused at
    // the packet and leaves an empty array behind.
    try {
      Build();
    } catch (const xValueError&) {
      put_Data(nullptr, 0);
      throw;
    }
    return;
  }
  ReadItemByItem(packet);
}

void Value_Array_imp::ReadItemByItem(I_PacketRcv* packet) {
  const uint32_t receivedType = packet->get_ULongParam();
  const uint32_t dimension = packet->get_ULongParam();
  // Only texts travel this way; the item factories of other types take
  // other arguments than a size.
  if (!TravelsItemByItem(receivedType)) ThrowBrokenPacket();
  if (dimension > kMaxArrayDimension || dimension > packet->get_RemainingBytes() / kPacketPositionBytes)
    ThrowBrokenPacket();
  const bool wasNull = get_NullFlag();
  BuildOrForget();
  try {
    // The array takes the received dimension, so that it holds every
    // received item; an array without items type takes the received one.
    if (mItemsType == 0) mItemsType = receivedType;
    Resize(dimension);
    for (uint32_t position = 1; position <= dimension; ++position) {
      const uint32_t length = packet->get_ULongParam();
      const bool isNull = packet->get_BoolParam();
      if (isNull) {
        StoreItem(position, nullptr);
        continue;
      }
      if (length >= packet->get_RemainingBytes()) ThrowBrokenPacket();
      int32_t size = static_cast<int32_t>(length) + 1;
      smart_ptr<I_Value> item(
          internal::CreateValue(receivedType, internal::kValueNullable, &size, nullptr, get_IsRemote()));
      if (!item) ThrowBrokenPacket();
      WireOf(*item)->From(packet, false);
      StoreItem(position, item);
    }
    put_NullFlag(false);
    WriteStoredForm();
  } catch (...) {
    put_NullFlag(wasNull);
    mBuilt = false;
    throw;
  }
  mBuilt = false;
}

}  // namespace tqr
