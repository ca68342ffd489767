// A view's INSTEAD OF trigger lent to the view's temporary table for one
// data change, and given back.
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

void Trigger::LendTo(I_TableEx& table) {
  if (mLentTo || mTime != kTriggeredTime_InsteadOf)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Data change through a view inside its own trigger");
  // The body is compiled again against the table's fields, and so again
  // when it is given back.
  Uncompile();
  mLentTo = smart_ptr<I_TableEx>(&table);
  mTime = kTriggeredTime_Before;
  try {
    table.AddTrigger(smart_ptr<I_Trigger>(this));
  } catch (...) {
    mTime = kTriggeredTime_InsteadOf;
    mLentTo = nullptr;
    throw;
  }
}

void Trigger::GiveBack() {
  if (!mLentTo) return;
  // The table may hold the last reference but the caller's.
  smart_ptr<I_Trigger> const keep(this);
  smart_ptr<I_TableEx> const table = std::move(mLentTo);
  mLentTo = nullptr;
  table->RemoveTrigger(this);
  mTime = kTriggeredTime_InsteadOf;
  // The body compiled against the table goes; what it uses stays used
  // (the table lent is not among it), as a table's trigger keeps it.
  ForgetBody();
}

}  // namespace tqr::zsql
