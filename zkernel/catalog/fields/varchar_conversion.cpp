#include "zkernel/catalog/fields/varchar_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_var_binary.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

constexpr uint64_t kOldHeaderSize = 4096;
constexpr uint64_t kOldPageSize = 8192;
// Entries of one inventory page: the layout gives no second one.
constexpr uint32_t kOldInventoryEntries = kOldPageSize / 4;
// The identity the new files are made under until they take the column's.
constexpr uint16_t kConversionFieldId = 0xFFFF;
// The longest record a current VarChar page holds: one item on a page.
constexpr uint32_t kLongestRecord = 2 * ZVarChar::kMaxVarCharLength;

[[noreturn]] void Damaged(std::string const& what) {
  TQR_THROW_INTERNAL(ERR_INTERNAL_VARCHAR_CORRUPTED, ("older column file: " + what).c_str());
}

void ReadExactly(I_LogicalFile& file, uint64_t offset, char* buffer, uint32_t count) {
  if (count != 0 && file.Read(buffer, offset, count) != count)
    Damaged("short read at " + std::to_string(offset));
}

// A new VarChar file and its ref file, created, under the conversion's
// identity; leftovers of an attempt that stopped are dropped first. The
// VarChar file takes the field's key, as the column's data file does.
smart_ptr<VarCharFile> MakeTargetFile(Field_Imp& field, VarCharStorage& storage) {
  TableStorage_Imp* table = storage.get_TableStorage();
  if (!table) throw xFieldError(ERR_FIELD_ERROR, "a column without a table storage cannot be converted");
  bool const temporary = (storage.get_Flags() & kFldTemporary) != 0;
  smart_ptr<I_File> data =
      table->MakeFile(kFileColumn, kConversionFieldId, kStorage_Default, false, temporary);
  smart_ptr<I_File> ref =
      table->MakeFile(kFileVarCharCompanion, kConversionFieldId, kStorage_Default, false, temporary);
  if (!data || !ref) throw xFieldError(ERR_FIELD_ERROR, "the files of a converted column cannot be made");
  for (I_File* file : {data.get(), ref.get()})
    if (file->get_Exists()) file->ThrowOut();
  field.ApplyEncryptionToFile(data.get());
  smart_ptr<VarCharFile> target(new VarCharFile(data));
  smart_ptr<LogicalFile_Imp> refFile(new LogicalFile_Imp(ref, 1));
  target->put_RefFile(refFile);
  target->Create();
  refFile->Create();
  return target;
}

// Fills a new file through `read` and puts it in the column's place; the
// new file holds exactly the table's records.
template <class Read>
void ConvertInto(Field_Imp& field, VarCharStorage& storage, Read read) {
  I_LogicalFile* old = storage.get_DataFile();
  if (!old) return;
  if (!old->get_IsOpen()) old->Open();
  smart_ptr<VarCharFile> target = MakeTargetFile(field, storage);
  read(*old, [&](uint32_t recID, char const* bytes, uint32_t length) {
    target->WriteValue(recID, length == 0 ? nullptr : bytes, length);
  });
  target->SetRecordCount(field.get_TablePhysicalRecordCount());
  target->Flush();
  storage.ReplaceVarCharFile(target);
}

VarCharStorage& StorageOf(Field_Imp& field) {
  auto* storage = dynamic_cast<VarCharStorage*>(field.get_Storage().get());
  if (!storage) throw xFieldError(ERR_FIELD_ERROR, "a converted column has no VarChar storage");
  return *storage;
}

}  // namespace

uint32_t ReadOldVarCharRecords(I_LogicalFile& file, uint32_t maxRecordBytes, OldRecordSink const& sink) {
  bool const swap = file.get_NeedByteSwap();
  uint64_t const length = file.get_Length();
  if (length == 0) return 0;
  if (length < kOldHeaderSize + kOldPageSize) Damaged("no inventory page");
  uint64_t const pages = (length - kOldHeaderSize) / kOldPageSize;
  std::vector<char> inventory(kOldPageSize);
  ReadExactly(file, kOldHeaderSize, inventory.data(), static_cast<uint32_t>(kOldPageSize));
  std::vector<char> page(kOldPageSize);
  uint32_t recID = 0;
  for (uint32_t k = 1;; ++k) {
    if (k > kOldInventoryEntries) Damaged("the inventory has no end");
    uint32_t const physical = Load32(&inventory[4 * (k - 1)], swap);
    if (physical == 0) break;
    if (physical < 2 || physical > pages)
      Damaged("logical page " + std::to_string(k) + " lies outside the file");
    ReadExactly(file, kOldHeaderSize + (physical - 1) * kOldPageSize, page.data(),
                static_cast<uint32_t>(kOldPageSize));
    uint32_t const count = Load16(&page[kOldPageSize - 2], swap);
    // The boundary table ends at 8188 - 2c, where the record bytes must end.
    if (2 * uint64_t{count} > kOldPageSize - 4)
      Damaged("page " + std::to_string(physical) + " counts too many");
    uint64_t const tableStart = kOldPageSize - 4 - 2 * uint64_t{count};
    uint32_t previous = Load16(&page[kOldPageSize - 4], swap);
    uint32_t const last = Load16(&page[tableStart], swap);
    if (last > tableStart) Damaged("page " + std::to_string(physical) + " has records over its table");
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (uint32_t i = 1; i <= count; ++i) {
      uint32_t const end = Load16(&page[kOldPageSize - 4 - 2 * i], swap);
      if (end < previous) Damaged("page " + std::to_string(physical) + " has falling boundaries");
      if (end - previous > maxRecordBytes)
        Damaged("page " + std::to_string(physical) + " has too long a record");
      spans.emplace_back(previous, end - previous);
      previous = end;
    }
    for (auto const& [start, size] : spans) sink(++recID, page.data() + start, size);
  }
  return recID;
}

uint32_t ReadOldVarBinaryItems(I_LogicalFile& file, uint32_t maxLength, OldRecordSink const& sink) {
  bool const swap = file.get_NeedByteSwap();
  uint64_t const length = file.get_Length();
  uint64_t const itemSize = uint64_t{maxLength} + 2;
  std::vector<char> item(itemSize);
  uint32_t recID = 0;
  if (length <= 2) return 0;
  for (uint64_t offset = 0; offset + 2 < length; offset += itemSize) {
    if (recID == UINT32_MAX) Damaged("more items than record ids");
    ReadExactly(file, offset, item.data(), 2);
    uint32_t const size = Load16(item.data(), swap);
    if (size > maxLength) Damaged("item " + std::to_string(recID + 1) + " is longer than its column");
    if (offset + 2 + size > length) Damaged("item " + std::to_string(recID + 1) + " runs past the file");
    ReadExactly(file, offset + 2, item.data() + 2, size);
    sink(++recID, item.data() + 2, size);
  }
  return recID;
}

void ConvertVarCharFile(ZVarChar& field) {
  VarCharStorage& storage = StorageOf(field);
  ConvertInto(field, storage, [](I_LogicalFile& old, OldRecordSink const& sink) {
    ReadOldVarCharRecords(old, kLongestRecord, sink);
  });
}

void ConvertVarBinaryStorage(ZVarBinary& field) {
  VarCharStorage& storage = StorageOf(field);
  uint32_t const maxLength = std::min(field.get_MaxLength(), ZVarBinary::kMaxLength);
  ConvertInto(field, storage, [maxLength](I_LogicalFile& old, OldRecordSink const& sink) {
    ReadOldVarBinaryItems(old, maxLength, sink);
  });
}

}  // namespace tqr
