// A stand-in for a system table: it keeps every value as the bytes the
// column layout gives it, so what the schema store writes can be looked at
// byte for byte, and damaged bytes can be planted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zkernel/catalog/schema/sys_table.h"
#include "zkernel/catalog/schema/sys_value_layout.h"

namespace tqr::testing {

// Orders the encryptor calls of several tables; tests compare differences only.
inline int gEncryptorCallOrder = 0;

class SysTableDouble final : public I_SysTable {
 public:
  using Bytes = std::vector<uint8_t>;
  using Record = std::vector<std::optional<Bytes>>;

  SysTableDouble(bool needSwap, bool machineBigEndian)
      : mNeedSwap(needSwap), mOrder(SysByteOrderFor(needSwap, machineBigEndian)) {}

  void DefineColumns(std::span<SysColumn const> columns) override {
    mColumns.assign(columns.begin(), columns.end());
  }
  void put_StorageEncoding(char16_t const* encoding) override { encodings.emplace_back(encoding); }
  void put_LocaleName(char16_t const* locale) override { localeName = locale; }
  bool get_NeedByteSwap() const override { return mNeedSwap; }

  void Create() override { ++creates; }
  void Open() override { ++opens; }
  void Flush() override { ++flushes; }
  void Close() override {}
  uint64_t get_Size() const override { return mRecords.size(); }
  bool Diagnose() override {
    ++diagnoses;
    return healthy;
  }
  void Reindex() override { ++reindexes; }
  void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor>) override {
    encryptorCalls.push_back({"use", encryptor.get(), ++gEncryptorCallOrder});
  }
  void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor>) override {
    encryptorCalls.push_back({"change", encryptor.get(), ++gEncryptorCallOrder});
  }

  uint32_t AddRecord(std::vector<SysValue> const& values) override {
    valueMetBeforeAdds.push_back(mValueMet);
    Record record;
    for (size_t column = 0; column < mColumns.size(); ++column)
      record.push_back(EncodeSysValue(mColumns[column], values.at(column), mOrder));
    uint32_t recId = ++mPhysicalCount;
    mRecords[recId] = std::move(record);
    ++mChanges;
    mValueMet = recId;
    return recId;
  }
  void UpdateValue(uint32_t recId, uint32_t column, SysValue const& value) override {
    mRecords.at(recId).at(column) = EncodeSysValue(mColumns.at(column), value, mOrder);
    ++mChanges;
    if (column == kValueColumn) mValueMet = recId;
  }
  void DeleteRecord(uint32_t recId) override {
    mRecords.erase(recId);
    ++mChanges;
  }
  bool get_Exists(uint32_t recId) const override { return mRecords.count(recId) != 0; }
  uint64_t get_Changes() const override { return mChanges; }
  SysValue ReadValue(uint32_t recId, uint32_t column) const override {
    std::optional<Bytes> const& bytes = mRecords.at(recId).at(column);
    if (column == kValueColumn) mValueMet = recId;
    std::optional<std::span<uint8_t const>> view;
    if (bytes) view = std::span<uint8_t const>(*bytes);
    return DecodeSysValue(mColumns.at(column), view, mOrder);
  }
  std::vector<uint32_t> FindValue(uint32_t column, SysValue const& value) const override {
    ++searches[column];
    std::vector<uint32_t> found;
    for (auto const& [recId, record] : mRecords)
      if (ReadValue(recId, column) == value) found.push_back(recId);
    return found;
  }
  std::vector<uint32_t> SelectAllRecords() const override {
    std::vector<uint32_t> all;
    for (auto const& entry : mRecords) all.push_back(entry.first);
    return all;
  }

  // The stored bytes of one value; none for a null text.
  std::optional<Bytes> const& RawValue(uint32_t recId, uint32_t column) const {
    return mRecords.at(recId).at(column);
  }
  void PlantRawValue(uint32_t recId, uint32_t column, std::optional<Bytes> bytes) {
    mRecords.at(recId).at(column) = std::move(bytes);
    ++mChanges;
  }
  std::vector<SysColumn> const& get_Columns() const { return mColumns; }
  size_t get_RecordCount() const { return mRecords.size(); }

  struct EncryptorCall {
    char const* what;
    I_Encryptor* encryptor;
    int order;  // across every table, from 1
  };
  std::vector<EncryptorCall> encryptorCalls;
  std::vector<std::u16string> encodings;
  std::u16string localeName;
  int creates = 0;
  int opens = 0;
  int flushes = 0;
  int diagnoses = 0;
  int reindexes = 0;
  // FindValue calls by column.
  mutable std::map<uint32_t, int> searches;
  // Before each AddRecord, the record whose column 1 ("Value" of "sysItem")
  // was read or written last: a native table's value file holds that
  // record's page, and packs the new record's value by it.
  std::vector<uint32_t> valueMetBeforeAdds;
  bool healthy = true;

 private:
  static constexpr uint32_t kValueColumn = 1;
  bool mNeedSwap;
  mutable uint32_t mValueMet = 0;
  SysByteOrder mOrder;
  std::vector<SysColumn> mColumns;
  std::map<uint32_t, Record> mRecords;
  uint32_t mPhysicalCount = 0;
  uint64_t mChanges = 0;
};

}  // namespace tqr::testing
