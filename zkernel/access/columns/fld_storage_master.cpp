#include "zkernel/access/columns/fld_storage_master.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

I_LogicalFile& DataFileOf(FldStorage& storage) {
  I_LogicalFile* file = storage.get_DataFile();
  if (!file) throw xFieldError(ERR_FIELD_ERROR, "the column has no data file");
  return *file;
}

uint64_t ItemOffset(uint32_t recID, uint32_t size) {
  if (recID == 0) throw xFieldError(ERR_FIELD_ERROR, "record id 0 has no item in a column");
  return uint64_t{recID - 1} * size;
}

char* BufferOf(I_Value& value) {
  return const_cast<char*>(value.begin());
}

// Reads `count` bytes; bytes past the end of the file read as zero. A value
// of no bytes may have no buffer at all.
void ReadItem(I_LogicalFile& file, uint64_t offset, char* buffer, uint32_t count) {
  if (count == 0) return;
  uint32_t const got = file.Read(buffer, offset, count);
  if (got < count) std::memset(buffer + got, 0, count - got);
}

// A column of the other byte order writes a swapped copy of the value: out
// of line, so that the usual write keeps no copy's unwinding.
[[gnu::cold, gnu::noinline]] void WriteSwapped(I_LogicalFile& file, uint64_t offset, I_Value const& value,
                                               uint32_t size) {
  smart_ptr<I_Value> swapped = value.Clone(true);
  swapped->SwapBytes();
  file.Write(swapped->begin(), offset, size);
}

}  // namespace

uint32_t policyFileYes::Read(FldStorage& storage, uint32_t recID, I_Value& value) {
  uint32_t const size = value.get_StorageSize();
  if (size == 0) return 0;
  I_LogicalFile& file = DataFileOf(storage);
  ReadItem(file, ItemOffset(recID, size), BufferOf(value), size);
  if (file.get_NeedByteSwap()) value.SwapBytes();
  return size;
}

uint32_t policyFileYes::Write(FldStorage& storage, uint32_t recID, I_Value const& value) {
  uint32_t const size = value.get_StorageSize();
  if (size == 0) return 0;
  I_LogicalFile& file = DataFileOf(storage);
  uint64_t const offset = ItemOffset(recID, size);
  if (file.get_NeedByteSwap())
    WriteSwapped(file, offset, value, size);
  else
    file.Write(value.begin(), offset, size);
  return size;
}

uint32_t policyFileYes_Len2::Read(FldStorage& storage, uint32_t recID, I_Value& value) {
  uint32_t const size = value.get_StorageSize();
  if (size < 2) return size;
  I_LogicalFile& file = DataFileOf(storage);
  uint64_t const offset = ItemOffset(recID, size);
  uint16_t const length = offset + 2 <= file.get_Length() ? file.Read_ushort(offset) : 0;
  if (length > size - 2) {
    String text2 = storage.get_Field() ? storage.get_Field()->get_Name() : String();
    String text3;
    text3.setUInt(recID);
    String text4;
    text4.setUInt(length);
    ThrowInternalError(ERR_INTERNAL_FIELD_WRONG_LENGTH, __FILE__, "tqr::policyFileYes_Len2::Read", 177,
                       text2.c_str(), text3.c_str(), text4.c_str());
  }
  if (auto* raw = dynamic_cast<Value_Raw_imp*>(&value))
    raw->put_Length(length);
  else
    value.put_ByteLength(length);
  ReadItem(file, offset + 2, BufferOf(value), length);
  return size;
}

uint32_t policyFileYes_Len2::Write(FldStorage& storage, uint32_t recID, I_Value const& value) {
  uint32_t const size = value.get_StorageSize();
  if (size < 2) return size;
  I_LogicalFile& file = DataFileOf(storage);
  uint64_t const offset = ItemOffset(recID, size);
  uint32_t const length = value.get_Length();
  if (length > size - 2) throw xFieldError(ERR_FIELD_ERROR, "a value longer than its column's item");
  file.Write_ushort(offset, static_cast<uint16_t>(length));
  // The unused tail of the item is written as the value's buffer holds it.
  uint32_t const tail = size - 2;
  uint32_t const held = value.get_Allocated() < tail ? value.get_Allocated() : tail;
  // A binary of no bytes has no buffer.
  if (held) file.Write(value.begin(), offset + 2, held);
  if (held < tail) file.FillBy(offset + 2 + held, tail - held, 0);
  return size;
}

uint32_t policyFileYes_Str::Read(FldStorage& storage, uint32_t recID, I_Value& value) {
  uint32_t const size = value.get_StorageSize();
  if (size == 0) return 0;
  ReadItem(DataFileOf(storage), ItemOffset(recID, size), BufferOf(value), size);
  if (Value_string* text = AsValueString(&value)) text->LocateEnd();
  return size;
}

uint32_t policyFileYes_Str::Write(FldStorage& storage, uint32_t recID, I_Value const& value) {
  uint32_t const size = value.get_StorageSize();
  if (size == 0) return 0;
  DataFileOf(storage).Write(value.begin(), ItemOffset(recID, size), size);
  return size;
}

uint32_t policyFileNo::Read(FldStorage& storage, uint32_t recID, I_Value& value) {
  if (smart_ptr<I_Method> method = storage.get_Method()) method->CalculateValue(recID, value);
  return value.get_Length();
}

uint32_t policyFileNo::Write(FldStorage&, uint32_t, I_Value const& value) {
  return value.get_StorageSize();
}

bool policyNullYes::Read(FldStorage& storage, uint32_t recID, I_Value& value) {
  FileOfBits* map = storage.get_NullMap();
  bool const isNull = map && map->get_Bit(recID);
  value.put_IsNull(isNull);
  return isNull;
}

void policyNullYes::Write(FldStorage& storage, uint32_t recID, I_Value const& value) {
  if (FileOfBits* map = storage.get_NullMap()) map->put_Bit(recID, value.get_IsNull());
}

smart_ptr<BitSet> policyNullYes::NullRecords(FldStorage& storage) {
  uint32_t const count = storage.get_Field() ? storage.get_Field()->get_TablePhysicalRecordCount() : 0;
  FileOfBits* map = storage.get_NullMap();
  smart_ptr<BitSet> bits = map ? map->ReadBits() : nullptr;
  if (!bits) return smart_ptr<BitSet>(new BitSet(count));
  bits->put_MaxValue(count);
  return bits;
}

bool policyNullNo::Read(FldStorage&, uint32_t, I_Value& value) {
  value.put_IsNull(false);
  return false;
}

// ---------------------------------------------------------------------------

namespace {

bool In(uint32_t code, std::initializer_list<std::pair<uint32_t, uint32_t>> spans) {
  for (auto const& [from, to] : spans)
    if (code >= from && code <= to) return true;
  return false;
}

template <class File, class Null, class Method>
smart_ptr<I_FldStorageMaster> Make(FldStorage* storage) {
  return smart_ptr<I_FldStorageMaster>(new FldStorageMaster_T<File, Null, Method>(storage));
}

}  // namespace

smart_ptr<I_FldStorageMaster> MakeFldStorageMaster(uint32_t typeCode, bool nullable, bool calculated,
                                                   FldStorage* storage) {
  if (calculated) {
    if (In(typeCode, {{2, 13}, {16, 22}, {24, 24}, {28, 29}, {33, 34}, {37, 40}}))
      return Make<policyFileNo, policyNullNo, policyMethodYes>(storage);
    return nullptr;
  }
  if (typeCode == kTypeString)
    return nullable ? Make<policyFileYes_Str, policyNullYes, policyMethodNo>(storage)
                    : Make<policyFileYes_Str, policyNullNo, policyMethodNo>(storage);
  if (typeCode == kTypeFixedBinary)
    return nullable ? Make<policyFileYes_Len2, policyNullYes, policyMethodNo>(storage)
                    : Make<policyFileYes_Len2, policyNullNo, policyMethodNo>(storage);
  if (nullable) {
    if (In(typeCode, {{2, 13}, {16, 18}, {20, 20}, {22, 22}, {30, 30}, {33, 34}, {37, 39}}))
      return Make<policyFileYes, policyNullYes, policyMethodNo>(storage);
    // The BLOB family keeps NULL as segment number 0, not in a null map.
    if (In(typeCode, {{23, 25}, {40, 40}})) return Make<policyFileYes, policyNullNo, policyMethodNo>(storage);
    return nullptr;
  }
  if (In(typeCode, {{2, 13}, {16, 18}, {20, 20}, {22, 25}, {30, 31}, {33, 34}, {37, 40}}))
    return Make<policyFileYes, policyNullNo, policyMethodNo>(storage);
  return nullptr;
}

}  // namespace tqr
