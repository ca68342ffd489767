// Stands for a formula that reads the same records of another table (as a
// path through a link does): it locks and unlocks them there, or throws when
// the flag it is given is set.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace test {

class ReadsTable final : public ENode {
 public:
  explicit ReadsTable(I_TableEx* table, bool const* fails = nullptr)
      : ENode(kENode_Function), mTable(table), mFails(fails) {
    mResultType = kResult_INT;
    mValueType = kTypeLLong;
  }
  ReadsTable(ReadsTable const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ReadsTable(*this)); }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  int64_t get_LLong(uint32_t) override {
    mIsNull = false;
    return 0;
  }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override {
    if (mFails && *mFails) throw xInternalError(ERR_INTERNAL_ERROR, u"formula");
    return mTable->LockRecords(set.get(), kind, owner);
  }
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override {
    return mTable->UnlockRecords(set.get(), owner);
  }

 private:
  I_TableEx* mTable;
  bool const* mFails;
};

}  // namespace test
}  // namespace tqr
