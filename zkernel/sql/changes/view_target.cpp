#include "zkernel/sql/changes/view_target.h"

#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {

std::unique_ptr<ViewTarget> ViewTarget::Find(SqlEnvironment& environment, String const& name,
                                             uint16_t event) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) return nullptr;
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  FindTableAndView(*database, name, table, view);
  if (!view) return nullptr;
  return std::make_unique<ViewTarget>(std::move(view), event, name);
}

ViewTarget::ViewTarget(smart_ptr<I_View> view, uint16_t event, String targetName)
    : mView(std::move(view)), mEvent(event), mTargetName(std::move(targetName)) {}

ViewTarget::~ViewTarget() = default;

String const& ViewTarget::get_Name() const {
  return mView->get_Name();
}

void ViewTarget::TakeTrigger() {
  // Asked at every run, not when the statement is prepared: a routine or
  // another trigger may write through the view before its INSTEAD OF
  // trigger exists, as a dump loads them, and the trigger that runs is the
  // one the view has then.
  mTrigger = nullptr;
  smart_ptr<I_Trigger> trigger = mView->get_Trigger(mEvent);
  auto* own = dynamic_cast<Trigger*>(trigger.get());
  // One lent already is the view's, firing: lending it again is refused.
  if (!trigger || (trigger->get_TriggeredTime() != kTriggeredTime_InsteadOf && !(own && own->get_IsLent())))
    throw xViewError(ERR_VIEW_READONLY, mTargetName.c_str());
  // Only the engine's own triggers can be lent to a table.
  if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Data change through a view");
  // A disabled trigger does not run: the change would reach the temporary
  // table alone and report rows the view never lost or gained.
  if (!own->get_Enabled()) throw xViewError(ERR_VIEW_READONLY, mTargetName.c_str());
  mTrigger = std::move(trigger);
}

smart_ptr<Table> ViewTarget::Materialize(SqlEnvironment& environment, bool rows, Node_Explain* explain) {
  TakeTrigger();
  if (!mDerived) {
    // A change that reads only the columns (an INSERT) makes no row of the
    // view: none can fail it.
    StRestoreValue<bool> const noSelection(environment.mNoSelection, environment.mNoSelection || !rows);
    mDerived = MakeViewTable(environment, *mView);
    // Its query is tried for them: what its functions change is taken back.
    mDerived->put_ServesThisRun(rows);
    mTable = mDerived->Open(environment);
  } else if (rows) {
    mDerived->Refresh(explain);
  }
  if (!mTable) return nullptr;
  if (!rows) {
    StGlobalEngineLock lock;
    mTable->DeleteAllRecords(nullptr);
  }
  return mTable;
}

void ViewTarget::Lend() {
  if (!mTable || !mTrigger) return;
  static_cast<Trigger*>(mTrigger.get())->LendTo(*mTable);
}

void ViewTarget::GiveBack() {
  if (mTrigger) static_cast<Trigger*>(mTrigger.get())->GiveBack();
}

}  // namespace tqr::zsql
