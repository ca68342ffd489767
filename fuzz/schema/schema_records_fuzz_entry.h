// Fuzz entry of the schema store opened over damaged records of its two
// system tables, shared by the libFuzzer target and the test that runs it
// over hostile seeds. The tables are stand-ins that keep every value as the
// bytes its column's layout gives it, as the database's own tables store
// them. Byte 0 picks the other byte order (bit 0); then come records, each a
// byte whose bit 0 names the table ("sysItemDescription" or "sysItem") and
// whose bit 1 leaves a deleted record before it, a byte of how many values
// follow, and each value as a length byte (0xFF: null) and its bytes. The
// store opens over them, every object and attribute is read, the objects are
// walked from the database down, and an object is added and one removed.
// Returns 0 when every step worked or was refused with the kernel's own
// error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_item_description.h"
#include "zkernel/catalog/schema/sys_table.h"
#include "zkernel/catalog/schema/sys_value_layout.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::fuzz {

using FuzzBytes = std::vector<uint8_t>;
// The catalogue rows of a table's name and its own ID.
inline constexpr uint32_t kFuzzTableNameRow = 58;
inline constexpr uint32_t kFuzzTableIdRow = 59;
using FuzzSysRecord = std::vector<std::optional<FuzzBytes>>;

// A system table in memory whose values are their stored bytes. Records
// planted before the table opens become its content when it does.
class FuzzSysTable final : public I_SysTable {
 public:
  explicit FuzzSysTable(bool needSwap) : mNeedSwap(needSwap), mOrder(SysByteOrderFor(needSwap, false)) {}

  void DefineColumns(std::span<SysColumn const> columns) override {
    mColumns.assign(columns.begin(), columns.end());
  }
  void put_StorageEncoding(char16_t const*) override {}
  void put_LocaleName(char16_t const*) override {}
  bool get_NeedByteSwap() const override { return mNeedSwap; }
  void Create() override { mRecords.clear(); }
  void Open() override {
    for (auto& [recId, record] : mPlanted) {
      record.resize(mColumns.size());
      mRecords[recId] = std::move(record);
      mLastRecId = std::max(mLastRecId, recId);
    }
    mPlanted.clear();
  }
  void Flush() override {}
  void Close() override {}
  uint64_t get_Size() const override { return mRecords.size(); }
  bool Diagnose() override { return true; }
  void Reindex() override {}
  void UseEncryptors(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) override {}
  void ChangeEncryptors(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) override {}
  uint32_t AddRecord(std::vector<SysValue> const& values) override {
    FuzzSysRecord record;
    for (size_t column = 0; column < mColumns.size(); ++column)
      record.push_back(EncodeSysValue(mColumns[column], values.at(column), mOrder));
    mRecords[++mLastRecId] = std::move(record);
    ++mChanges;
    return mLastRecId;
  }
  void UpdateValue(uint32_t recId, uint32_t column, SysValue const& value) override {
    Record(recId).at(column) = EncodeSysValue(mColumns.at(column), value, mOrder);
    ++mChanges;
  }
  void DeleteRecord(uint32_t recId) override {
    mRecords.erase(recId);
    ++mChanges;
  }
  bool get_Exists(uint32_t recId) const override { return mRecords.count(recId) != 0; }
  uint64_t get_Changes() const override { return mChanges; }
  SysValue ReadValue(uint32_t recId, uint32_t column) const override {
    auto const found = mRecords.find(recId);
    if (found == mRecords.end()) throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "no such record");
    std::optional<FuzzBytes> const& bytes = found->second.at(column);
    std::optional<std::span<uint8_t const>> view;
    if (bytes) view = std::span<uint8_t const>(*bytes);
    return DecodeSysValue(mColumns.at(column), view, mOrder);
  }
  // Compares the stored bytes, as an index over them would: a damaged
  // value matches nothing.
  std::vector<uint32_t> FindValue(uint32_t column, SysValue const& value) const override {
    std::optional<FuzzBytes> const key = EncodeSysValue(mColumns.at(column), value, mOrder);
    std::vector<uint32_t> found;
    for (auto const& [recId, record] : mRecords)
      if (record.at(column) == key) found.push_back(recId);
    return found;
  }
  std::vector<uint32_t> SelectAllRecords() const override {
    std::vector<uint32_t> all;
    for (auto const& entry : mRecords) all.push_back(entry.first);
    return all;
  }

  void Plant(uint32_t recId, FuzzSysRecord record) { mPlanted[recId] = std::move(record); }
  std::map<uint32_t, FuzzSysRecord> const& get_Records() const { return mRecords; }

 private:
  FuzzSysRecord& Record(uint32_t recId) {
    auto const found = mRecords.find(recId);
    if (found == mRecords.end()) throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "no such record");
    return found->second;
  }

  bool mNeedSwap;
  SysByteOrder mOrder;
  std::vector<SysColumn> mColumns;
  std::map<uint32_t, FuzzSysRecord> mRecords;
  std::map<uint32_t, FuzzSysRecord> mPlanted;
  uint32_t mLastRecId = 0;
  uint64_t mChanges = 0;
};

class FuzzSchemaHost final : public I_SchemaHost {
 public:
  bool get_IsReadOnly() const override { return false; }
  bool get_NeedsReindex() const override { return false; }
  void OnSchemaChanged() override {}
};

// The records of both tables in the entry's input form (without byte 0).
inline void AppendFuzzSysRecords(FuzzSysTable const& table, uint8_t which, FuzzBytes& out) {
  uint32_t expected = 1;
  for (auto const& [recId, record] : table.get_Records()) {
    out.push_back(static_cast<uint8_t>(which | (recId > expected ? 2 : 0)));
    expected = recId + 1;
    out.push_back(static_cast<uint8_t>(record.size()));
    for (std::optional<FuzzBytes> const& value : record) {
      if (!value || value->size() >= 0xFF) {
        out.push_back(0xFF);
        continue;
      }
      out.push_back(static_cast<uint8_t>(value->size()));
      out.insert(out.end(), value->begin(), value->end());
    }
  }
}

inline void PlantFuzzSysRecords(uint8_t const* data, size_t size, FuzzSysTable* tables[2]) {
  uint32_t next[2] = {1, 1};
  size_t at = 0;
  // A few thousand records reach every shape; more only slow the walk down.
  for (int records = 0; records < 4000 && at + 2 <= size; ++records) {
    uint8_t const which = data[at] & 1;
    if (data[at] & 2) ++next[which];
    uint8_t const count = data[at + 1];
    at += 2;
    FuzzSysRecord record;
    for (uint8_t v = 0; v < count && at < size; ++v) {
      uint8_t const length = data[at++];
      if (length == 0xFF) {
        record.emplace_back();
        continue;
      }
      size_t const taken = std::min<size_t>(length, size - at);
      record.emplace_back(FuzzBytes(data + at, data + at + taken));
      at += taken;
    }
    tables[which]->Plant(next[which]++, std::move(record));
  }
}

inline void WalkFuzzSchema(Schema_OnSysTables& schema, uint32_t id, int depth, uint32_t& visits) {
  if (depth > 8 || ++visits > 2000) return;
  for (uint32_t kind = 0; kind < kSchemaKindCount; ++kind)
    for (uint32_t child : schema.StoredChildren(id, static_cast<ESchemaKind>(kind)))
      WalkFuzzSchema(schema, child, depth + 1, visits);
}

template <class Step>
void FuzzSchemaStep(Step&& step) {
  try {
    step();
  } catch (xException const&) {  // refused with the kernel's own error: the step passed
  }
}

inline int FuzzSchemaRecords(uint8_t const* data, size_t size) {
  if (size == 0) return 0;
  FuzzSysTable description((data[0] & 1) != 0);
  FuzzSysTable item((data[0] & 1) != 0);
  FuzzSysTable* tables[2] = {&description, &item};
  PlantFuzzSysRecords(data + 1, size - 1, tables);
  FuzzSchemaHost host;
  std::shared_ptr<SysItem> sysItem;
  std::unique_ptr<Schema_OnSysTables> schema;
  try {
    sysItem = std::make_shared<SysItem>(item, std::make_shared<SysItemDescription>(description));
    schema = std::make_unique<Schema_OnSysTables>(sysItem, host);
    schema->Open();
  } catch (xException const&) {
    return 0;  // a store refused as a whole is refused with the kernel's own error
  }
  std::vector<uint32_t> const ids = item.SelectAllRecords();
  for (uint32_t id : ids) {
    FuzzSchemaStep([&] { (void)schema->KindOf(id); });
    for (uint32_t row : {0u, kFuzzTableNameRow, kFuzzTableIdRow, kCatalogueRowCount - 1}) {
      FuzzSchemaStep([&] { (void)schema->GetString(id, row); });
      FuzzSchemaStep([&] { (void)schema->GetLLong(id, row); });
      FuzzSchemaStep([&] { (void)schema->GetLongText(id, row); });
    }
  }
  FuzzSchemaStep([&] {
    uint32_t visits = 0;
    WalkFuzzSchema(*schema, kDatabaseItem, 0, visits);
  });
  for (uint32_t kind = 0; kind < kSchemaKindCount; ++kind)
    FuzzSchemaStep([&] { (void)schema->HighestStoredId(static_cast<ESchemaKind>(kind)); });
  FuzzSchemaStep([&] {
    uint32_t const table = schema->AddObject(ESchemaKind::kTable, kDatabaseItem);
    String const name(u"fuzzed");
    schema->PutString(table, kFuzzTableNameRow, &name, true);
    schema->PutLong(table, kFuzzTableIdRow, 7, true);
  });
  if (!ids.empty()) FuzzSchemaStep([&] { schema->RemoveObject(ids[ids.size() / 2]); });
  FuzzSchemaStep([&] { schema->Flush(); });
  schema->Close();
  schema->CloseTables();
  return 0;
}

}  // namespace tqr::fuzz
