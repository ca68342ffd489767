#include "zkernel/catalog/tables/indirect_rows.h"

#include <algorithm>
#include <utility>

#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

class ListRows final : public IndirectRows {
 public:
  explicit ListRows(smart_ptr<TableStorage_ArraySet> list) : mList(std::move(list)) {}

  uint32_t get_Count() const override { return mList->get_RecordCount(); }
  uint32_t get_RecIDAt(uint32_t position) const override {
    return position == 0 || position > get_Count() ? 0 : mList->get_RecIDAt(position);
  }
  uint32_t get_Position() const override { return mList->get_Position(); }
  uint32_t GoTo(uint32_t position) override { return mList->GoToRecordID(position); }
  uint32_t First() override { return mList->FirstRecordID(); }
  uint32_t Last() override { return mList->LastRecordID(); }
  uint32_t Next() override { return mList->NextRecordID(); }
  uint32_t Prev() override { return mList->PrevRecordID(); }
  void Append(uint32_t recID) override { mList->AddRecordID(recID); }
  void RemoveAt(uint32_t position) override { mList->DeleteRecordID(position); }
  void KeepRange(uint32_t from, uint32_t to) override { mList->KeepRange(from, to); }
  void Replace(smart_ptr<ArraySet> rows) override { mList->put_SelectionArray(std::move(rows)); }
  smart_ptr<ArraySet> get_Items() const override {
    // A copy in one block, sorted or not as the list is.
    if (smart_ptr<ArraySet> list = mList->get_Records()) return smart_ptr<ArraySet>(new ArraySet(*list));
    return smart_ptr<ArraySet>(new ArraySet(get_Count()));
  }
  bool get_KeepsOrder() const override { return true; }
  ArraySet const* get_List() const override { return mList->PeekRecords(); }

 private:
  smart_ptr<TableStorage_ArraySet> mList;
};

// The current record id is kept beside the position, so that a walk steps
// from member to member instead of counting bits from the start each time.
class BitRows final : public IndirectRows {
 public:
  explicit BitRows(smart_ptr<TableStorage_BitSet> bits) : mBits(std::move(bits)) {}

  uint32_t get_Count() const override { return mBits->get_RecordCount(); }
  uint32_t get_RecIDAt(uint32_t position) const override {
    return position > get_Count() ? 0 : mBits->get_RecIDAt(position);
  }
  uint32_t get_Position() const override { return mPosition; }
  uint32_t GoTo(uint32_t position) override {
    uint32_t const recID = get_RecIDAt(position);
    if (recID == 0) return 0;
    mPosition = position;
    return mRecID = recID;
  }
  uint32_t First() override { return get_Count() == 0 ? Clear() : GoTo(1); }
  uint32_t Last() override { return get_Count() == 0 ? Clear() : GoTo(get_Count()); }
  uint32_t Next() override {
    if (mPosition == 0 || mPosition >= get_Count()) return 0;
    uint32_t const next = mBits->get_NextRecID(mRecID);
    if (next == 0) return 0;
    ++mPosition;
    return mRecID = next;
  }
  uint32_t Prev() override {
    if (mPosition <= 1 || mPosition > get_Count()) return 0;
    uint32_t const prev = mBits->get_PrevRecID(mRecID);
    if (prev == 0) return 0;
    --mPosition;
    return mRecID = prev;
  }
  void Append(uint32_t recID) override {
    mBits->AddRecordID(recID);
    mRecID = recID;
    mPosition = mBits->get_PositionOf(recID);
  }
  void RemoveAt(uint32_t position) override {
    uint32_t const recID = get_RecIDAt(position);
    if (recID == 0) return;
    mBits->DeleteRecordID(recID);
    SetPosition(position > get_Count() ? position - 1 : position);
  }
  void KeepRange(uint32_t from, uint32_t to) override {
    smart_ptr<ArraySet> all = mBits->get_RecIDs();
    smart_ptr<ArraySet> kept(new ArraySet(0));
    for (uint32_t p = from; from != 0 && p <= to && p <= all->get_Count(); ++p) kept->Append((*all)(p));
    uint32_t const position = mPosition;
    Replace(kept);
    SetPosition(std::min(position, get_Count()));
  }
  void Replace(smart_ptr<ArraySet> rows) override {
    uint32_t highest = 0;
    if (rows)
      for (uint32_t recID : *rows) highest = std::max(highest, recID);
    mBits->put_SelectionBits(rows ? smart_ptr<BitSet>(new BitSet(highest, *rows)) : smart_ptr<BitSet>());
    SetPosition(get_Count() == 0 ? 0 : 1);
  }
  smart_ptr<ArraySet> get_Items() const override { return mBits->get_RecIDs(); }
  bool get_KeepsOrder() const override { return false; }
  ArraySet const* get_List() const override { return nullptr; }

 private:
  uint32_t Clear() {
    mPosition = 0;
    return mRecID = 0;
  }
  void SetPosition(uint32_t position) {
    mPosition = position;
    mRecID = get_RecIDAt(position);
    if (mRecID == 0) mPosition = 0;
  }

  smart_ptr<TableStorage_BitSet> mBits;
  uint32_t mPosition = 0;
  uint32_t mRecID = 0;
};

}  // namespace

std::unique_ptr<IndirectRows> IndirectRows::Over(smart_ptr<I_Storage> const& storage) {
  if (auto* list = dynamic_cast<TableStorage_ArraySet*>(storage.get()))
    return std::make_unique<ListRows>(smart_ptr<TableStorage_ArraySet>(list));
  if (auto* bits = dynamic_cast<TableStorage_BitSet*>(storage.get()))
    return std::make_unique<BitRows>(smart_ptr<TableStorage_BitSet>(bits));
  return nullptr;
}

}  // namespace tqr
