// Test support: a link between two tables that keeps its pairs in memory,
// built on the common two-table link base, for tests that need links before
// the stored link classes are at hand. Each record may be linked to many on
// both sides; the rules answer what the test sets and note their actions.
#pragma once

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/values/sets/array_set.h"

namespace tqr::test {

class TestLink final : public Link2Ex_Imp {
 public:
  TestLink(I_Database* database, int32_t id, char16_t const* name, I_Table* left, I_Table* right,
           bool temporary = false, ELinkKind kind = kLink_BinaryLink, bool registered = false)
      : Link2Ex_Imp(database, id, String(name), kOnDelete_Restrict, kOnUpdate_Restrict, registered,
                    temporary),
        mLeft(left),
        mRight(right),
        mKind(kind) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Link, FaceOffset<I_Link>(this)},
                                            {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                            {kIID_Link2, FaceOffset<I_Link2>(this)},
                                            {0, 0}};
    return kTable;
  }

  ELinkKind get_Kind() const override { return mKind; }
  smart_ptr<I_Table> get_Table(uint32_t side) const override {
    return smart_ptr<I_Table>(side == 1 ? mLeft : side == 2 ? mRight : nullptr);
  }
  smart_ptr<I_Table> get_Owner() const override { return nullptr; }
  void put_Owner(I_Table*) override {}
  uint32_t get_Count() const override { return static_cast<uint32_t>(mPairs.size()); }
  bool get_IsLinked(LinkPair const& pair) override { return mPairs.count({pair[0], pair[1]}) != 0; }

  void LinkRecords(LinkPair const& pair) override { DoLinkRecords(pair, false, false, false); }
  void UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection direction) override {
    const bool fromLeft = table == mLeft && (mLeft != mRight || direction == kFromParentToChild);
    for (auto it = mPairs.begin(); it != mPairs.end();) {
      const bool hit = fromLeft ? it->first == recID : it->second == recID;
      it = hit ? mPairs.erase(it) : std::next(it);
    }
  }
  void UnlinkRecords(LinkPair const& pair) override {
    WithLinkTriggers(pair, false, [&] { mPairs.erase({pair[0], pair[1]}); });
  }
  // The rules: answered from the flags, the actions only noted.
  void DeleteLinkedRecords(uint32_t recID, I_Table*, bool, ERecursionDirection) override {
    mDeleted.push_back(recID);
    if (mOnDelete) mOnDelete();
  }
  void DeleteAllLinkedRecords(I_Table*, bool, ERecursionDirection) override { ++mAllDeleted; }
  void UpdateLinkedRecords(uint32_t recID, I_Table*, bool, ERecursionDirection) override {
    mUpdated.push_back(recID);
  }
  bool IsUpdateAllowedFor(I_Table*, uint32_t, ERecursionDirection) override { return mAllowUpdate; }
  bool IsDeletionAllowedFor(I_Table*, uint32_t, ERecursionDirection) override { return mAllowDeletion; }
  using Link_Imp::DeleteLinkedRecords;
  using Link_Imp::IsDeletionAllowedFor;
  using Link_Imp::IsUpdateAllowedFor;
  using Link_Imp::UpdateLinkedRecords;

  uint16_t get_LeftType() const override { return kLinkSide_Many; }
  uint16_t get_RightType() const override { return kLinkSide_Many; }
  uint32_t CountLinkedFrom1ToMany(uint32_t left) override { return Count(left, true); }
  uint32_t CountLinkedFromManyTo1(uint32_t right) override { return Count(right, false); }
  smart_ptr<I_RowSet> FindLinkedFrom1ToMany(uint32_t left) override { return Find(left, true); }
  smart_ptr<I_RowSet> FindLinkedFromManyTo1(uint32_t right) override { return Find(right, false); }
  smart_ptr<I_RowSet> FindAllLinkedInManyTable() override { return All(false); }
  smart_ptr<I_RowSet> FindAllLinkedIn1Table() override { return All(true); }

  void DoLinkRecords(LinkPair const& pair, bool checkLeft, bool checkRight, bool checkNotLinked) override {
    if (checkLeft) KernelOf(mLeft)->CheckRecordExists(pair[0]);
    if (checkRight) KernelOf(mRight)->CheckRecordExists(pair[1]);
    if (checkNotLinked && get_IsLinked(pair)) return;
    WithLinkTriggers(pair, true, [&] { mPairs.insert({pair[0], pair[1]}); });
  }
  uint32_t get_MaxLeftRecID() override { return mPairs.empty() ? 0 : std::prev(mPairs.end())->first; }
  uint32_t get_MaxRightRecID() override {
    uint32_t most = 0;
    for (auto const& pair : mPairs) most = std::max(most, pair.second);
    return most;
  }

  void AddGoods(I_Unknown* goods) override { mGoods.push_back(goods); }
  void RemoveGoods(I_Unknown* goods) override { std::erase(mGoods, goods); }

  // Test access to what the base keeps protected.
  void MakeStatic(bool isStatic) { put_IsStatic(isStatic); }

  std::vector<I_Unknown*> mGoods;
  bool mAllowDeletion = true;
  bool mAllowUpdate = true;
  std::vector<uint32_t> mDeleted;
  // What a cascade of the deletion does besides.
  std::function<void()> mOnDelete;
  std::vector<uint32_t> mUpdated;
  int mAllDeleted = 0;

 private:
  static I_TableEx* KernelOf(I_Table* table) {
    return static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  }
  uint32_t Count(uint32_t recID, bool fromLeft) const {
    return static_cast<uint32_t>(std::count_if(mPairs.begin(), mPairs.end(), [&](auto const& pair) {
      return (fromLeft ? pair.first : pair.second) == recID;
    }));
  }
  static smart_ptr<I_RowSet> SetOf(std::set<uint32_t> const& ids) {
    if (ids.empty()) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (uint32_t id : ids) set->Append(id);
    return MakeNewRowSet(set);
  }
  smart_ptr<I_RowSet> Find(uint32_t recID, bool fromLeft) const {
    std::set<uint32_t> ids;
    for (auto const& pair : mPairs)
      if ((fromLeft ? pair.first : pair.second) == recID) ids.insert(fromLeft ? pair.second : pair.first);
    return SetOf(ids);
  }
  smart_ptr<I_RowSet> All(bool left) const {
    std::set<uint32_t> ids;
    for (auto const& pair : mPairs) ids.insert(left ? pair.first : pair.second);
    return SetOf(ids);
  }

  I_Table* mLeft;
  I_Table* mRight;
  ELinkKind mKind;
  std::set<std::pair<uint32_t, uint32_t>> mPairs;
};

}  // namespace tqr::test
