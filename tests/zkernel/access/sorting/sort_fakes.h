// A sort source for tests: a column of values held in memory, with an index
// that is the column's non-NULL records in value order (ties by record id)
// and a change stamp that the test moves on when it changes the column.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

class KeyWalkFake final : public UnknownImpl<I_KeyWalk> {
 public:
  // Record ids in key order with the flag "starts a new key".
  explicit KeyWalkFake(std::vector<std::pair<uint32_t, bool>> walk) : mWalk(std::move(walk)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  uint32_t First() override {
    mAt = 0;
    return mWalk.empty() ? 0 : mWalk[0].first;
  }
  uint32_t Next(bool* keyChanged) override {
    if (++mAt >= mWalk.size()) return 0;
    if (keyChanged) *keyChanged = mWalk[mAt].second;
    return mWalk[mAt].first;
  }

 private:
  std::vector<std::pair<uint32_t, bool>> mWalk;
  size_t mAt = 0;
};

class SortSourceFake final : public UnknownImpl<I_SortSource> {
 public:
  // `model` gives the type; values[r - 1] is record r, nullopt for NULL.
  SortSourceFake(smart_ptr<I_Value> model, bool nullable) : mModel(model), mNullable(nullable) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }

  static smart_ptr<SortSourceFake> Longs(std::vector<std::optional<int32_t>> const& values, bool nullable) {
    smart_ptr<SortSourceFake> source(
        new SortSourceFake(internal::CreateValue(kTypeLong, internal::kValueNullable), nullable));
    for (auto const& value : values) {
      if (!value) {
        source->mValues.push_back(nullptr);
        continue;
      }
      smart_ptr<I_Value> item = source->mModel->Clone(false);
      item->put_Long(*value);
      source->mValues.push_back(item);
    }
    return source;
  }
  static smart_ptr<SortSourceFake> Of(uint32_t type, bool nullable) {
    return smart_ptr<SortSourceFake>(
        new SortSourceFake(internal::CreateValue(type, internal::kValueNullable), nullable));
  }
  // Appends a record (null: NULL) and moves the stamp on.
  void Add(smart_ptr<I_Value> value) {
    mValues.push_back(value ? value->Clone(true) : nullptr);
    ++mStamp;
  }

  smart_ptr<I_Value> get_ValueModel() const override { return mModel; }
  bool get_Nullable() const override { return mNullable; }
  uint32_t get_PhysicalRecordCount() const override { return static_cast<uint32_t>(mValues.size()); }
  void ReadRecordValue(uint32_t recID, I_Value& value) override {
    ++mReads;
    smart_ptr<I_Value> const& stored = mValues.at(recID - 1);
    if (stored)
      value.Assign(*stored);
    else
      value.put_IsNull(true);
  }
  smart_ptr<BitSet> FindNulls() override {
    smart_ptr<BitSet> nulls(new BitSet(get_PhysicalRecordCount()));
    for (uint32_t r = 1; r <= mValues.size(); ++r)
      if (!mValues[r - 1]) nulls->Append(r);
    return nulls->get_IsEmpty() ? nullptr : nulls;
  }
  bool get_Indexed() const override { return mIndexed; }
  bool EnsureIndex() override { return mHasIndex; }
  void Reindex() override {
    ++mReindexed;
    ++mStamp;
  }
  smart_ptr<I_KeyWalk> MakeKeyWalk() override {
    if (!mHasIndex) return nullptr;
    if (mFailWalks > 0) {
      --mFailWalks;
      throw xIndexError(ERR_INDEX_CORRUPTED, "the test index is damaged");
    }
    ++mWalks;
    std::vector<uint32_t> ids;
    for (uint32_t r = 1; r <= mValues.size(); ++r)
      if (mValues[r - 1]) ids.push_back(r);
    std::stable_sort(ids.begin(), ids.end(),
                     [this](uint32_t a, uint32_t b) { return mValues[a - 1]->Compare(*mValues[b - 1]) < 0; });
    std::vector<std::pair<uint32_t, bool>> walk;
    for (size_t i = 0; i < ids.size(); ++i)
      walk.emplace_back(ids[i], i == 0 || mValues[ids[i] - 1]->Compare(*mValues[ids[i - 1] - 1]) != 0);
    for (uint32_t extra : mExtraWalkIds) walk.emplace_back(extra, true);
    return smart_ptr<I_KeyWalk>(new KeyWalkFake(std::move(walk)));
  }
  uint64_t get_IndexChangeStamp() const override { return mStamp; }
  smart_ptr<I_SM> get_SortMap() const override { return mCompanion; }
  void put_SortMap(smart_ptr<I_SM> map) override { mCompanion = map; }
  int32_t get_StorageMode() const override { return mStorageMode; }
  bool get_IsTemporary() const override { return mTemporary; }
  bool get_IsReadOnly() const override { return mReadOnly; }
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return mColumnFile; }
  smart_ptr<I_LogicalFile> MakeSortMapFile() override {
    if (!mSortMapFile) mSortMapFile = new LogicalFile_Imp(smart_ptr<I_File>(new File_RAM()), 1);
    return mSortMapFile;
  }

  smart_ptr<I_Value> mModel;
  bool mNullable;
  std::vector<smart_ptr<I_Value>> mValues;
  bool mHasIndex = true;
  bool mIndexed = false;
  uint32_t mReindexed = 0;
  // Walks that fail before one works.
  uint32_t mFailWalks = 0;
  uint64_t mStamp = 1;
  smart_ptr<I_SM> mCompanion;
  int32_t mStorageMode = 0;
  bool mTemporary = false;
  bool mReadOnly = false;
  smart_ptr<I_LogicalFile> mSortMapFile;
  smart_ptr<I_LogicalFile> mColumnFile;
  // Record ids a damaged index yields after its real ones.
  std::vector<uint32_t> mExtraWalkIds;
  uint32_t mReads = 0;
  uint32_t mWalks = 0;
};

// A column whose reads fail with ERR_INDEX_ERROR from a chosen read on (0:
// never), as a process that dies or a column file that cannot be read stops
// a build half-way.
class FailingSortSource final : public UnknownImpl<I_SortSource> {
 public:
  FailingSortSource(smart_ptr<SortSourceFake> inner, uint32_t failAtRead, char const* message)
      : mInner(std::move(inner)), mFailAt(failAtRead), mMessage(message) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_Value> get_ValueModel() const override { return mInner->get_ValueModel(); }
  bool get_Nullable() const override { return mInner->get_Nullable(); }
  uint32_t get_PhysicalRecordCount() const override { return mInner->get_PhysicalRecordCount(); }
  void ReadRecordValue(uint32_t recID, I_Value& value) override {
    if (mFailAt != 0 && ++mReads >= mFailAt) throw xDBError(ERR_INDEX_ERROR, mMessage);
    mInner->ReadRecordValue(recID, value);
  }
  smart_ptr<BitSet> FindNulls() override { return mInner->FindNulls(); }
  bool get_Indexed() const override { return true; }
  bool EnsureIndex() override { return true; }
  void Reindex() override {}
  smart_ptr<I_KeyWalk> MakeKeyWalk() override { return nullptr; }
  uint64_t get_IndexChangeStamp() const override { return 0; }
  smart_ptr<I_SM> get_SortMap() const override { return nullptr; }
  void put_SortMap(smart_ptr<I_SM>) override {}
  int32_t get_StorageMode() const override { return 0; }
  bool get_IsTemporary() const override { return false; }
  bool get_IsReadOnly() const override { return false; }
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return nullptr; }
  smart_ptr<I_LogicalFile> MakeSortMapFile() override { return nullptr; }

  // The reads from now on succeed.
  void Heal() { mFailAt = 0; }

 private:
  smart_ptr<SortSourceFake> mInner;
  uint32_t mFailAt;
  char const* mMessage;
  uint32_t mReads = 0;
};

}  // namespace tqr::test
