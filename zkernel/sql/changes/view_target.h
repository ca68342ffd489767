// The target of INSERT, UPDATE or DELETE that is a view. The statement runs
// on the view's rows copied into a temporary table (its columns only for
// INSERT), with the view's INSTEAD OF trigger of the event lent to that
// table as its BEFORE trigger for the run: the trigger fires for every
// record the statement adds, changes or removes there, and is the view's
// INSTEAD OF trigger again on every way out, errors included. The table
// lives as long as the statement node and is filled again for every run.
#pragma once

#include <memory>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class DerivedTable;
class SqlEnvironment;
class Trigger;

class ViewTarget {
 public:
  // Null when the name is no view.
  static std::unique_ptr<ViewTarget> Find(SqlEnvironment& environment, String const& name, uint16_t event);

  // `event`: the statement's, whose INSTEAD OF trigger runs the change;
  // `targetName`: the view as the statement names it.
  ViewTarget(smart_ptr<I_View> view, uint16_t event, String targetName);
  ~ViewTarget();
  ViewTarget(ViewTarget const&) = delete;
  ViewTarget& operator=(ViewTarget const&) = delete;

  // The temporary table with the view's rows of this run, or, without
  // `rows`, with none. A view without an enabled INSTEAD OF trigger of the
  // event is read only: xViewError ERR_VIEW_READONLY with the name.
  smart_ptr<Table> Materialize(SqlEnvironment& environment, bool rows, Node_Explain* explain);

  // Runs the change with the trigger lent to the temporary table.
  template <class Change>
  void RunLent(Change&& change) {
    Lend();
    try {
      change();
    } catch (...) {
      GiveBack();
      throw;
    }
    GiveBack();
  }

  String const& get_Name() const;

 private:
  void TakeTrigger();
  void Lend();
  void GiveBack();

  smart_ptr<I_View> mView;
  uint16_t mEvent;
  smart_ptr<I_Trigger> mTrigger;
  std::shared_ptr<DerivedTable> mDerived;
  smart_ptr<Table> mTable;
  String mTargetName;
};

}  // namespace tqr::zsql
