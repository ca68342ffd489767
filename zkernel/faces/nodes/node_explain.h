// One entry of the EXPLAIN tree of a statement run: what was done for which
// subject, how long it took, whether an index served it and how many rows it
// scanned and gave; the entries of its steps are its children. The statement
// layer and the search planner fill the entries while the statement runs; the
// tree is printed afterwards, one line per entry, children one level deeper:
//   [indent]["FOR " subject " "]["[" kind "] "][" DO " action " : "]
//   [" USES INDEX = " TRUE|FALSE " : "]["ROWS TO SCAN = " n " : "]
//   "TIME = " (end - start) "ms : "["ROWS = " n] line feed
// A step opens its entry when it starts (AddEntry, AddTimedEntry: the start
// time is stamped then) and stamps the end time and its action when it ends;
// an entry whose end was never stamped shows 0 ms.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zkernel/faces/nodes/node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Node_Explain final : public Node {
 public:
  Node_Explain();

  // A new empty entry appended to the children.
  smart_ptr<Node_Explain> AddChild();
  // A new child of `parent` with the kind and the subject (the name of what
  // the step works on), its start time stamped now; null for a null parent.
  static smart_ptr<Node_Explain> AddEntry(Node_Explain* parent, String const& kind, String const& name);
  // The same with texts that are made only for an entry that is made: most
  // statements run without EXPLAIN, and each text costs an allocation.
  static smart_ptr<Node_Explain> AddEntry(Node_Explain* parent, char16_t const* kind, String const& name) {
    return parent ? AddEntry(parent, String(kind), name) : nullptr;
  }
  static smart_ptr<Node_Explain> AddEntry(Node_Explain* parent, char16_t const* kind, char16_t const* name) {
    return parent ? AddEntry(parent, String(kind), String(name)) : nullptr;
  }
  // The same without texts, for a step that knows them only at its end.
  static smart_ptr<Node_Explain> AddTimedEntry(Node_Explain* parent);

  void put_Action(String const& action) { mAction = action; }
  // The step has ended: the end time is stamped now and the action set.
  void Finish(String const& action);

  void Print(I_OStream& stream) override;
  // The texts, times, counts and flags; the children through the clone
  // registries, so that a child reached twice is cloned once.
  smart_ptr<I_Node> Clone() const override;

  uint32_t get_ChildCount() const { return static_cast<uint32_t>(mChildren.size()); }
  // 1-based; null past the end.
  Node_Explain* get_Child(uint32_t position) const;

  String mSubject;
  String mKind;
  String mAction;
  uint64_t mStartTime = 0;  // milliseconds
  uint64_t mEndTime = 0;
  bool mUsesIndex = false;
  uint32_t mRowsToScan = 0;
  uint32_t mRows = 0;
  bool mHasRows = false;
  bool mHasIndex = false;
  bool mHasScan = false;

 private:
  Node_Explain(Node_Explain const& other);

  std::vector<smart_ptr<Node_Explain>> mChildren;
};

// An entry that a step opens when it starts and finishes with its action
// however the step ends; nothing at all without a parent.
class StExplainStep {
 public:
  StExplainStep(Node_Explain* parent, String const& kind, String const& name, String action)
      : mEntry(Node_Explain::AddEntry(parent, kind, name)), mAction(std::move(action)) {}
  ~StExplainStep() {
    if (mEntry) mEntry->Finish(mAction);
  }
  StExplainStep(StExplainStep const&) = delete;
  StExplainStep& operator=(StExplainStep const&) = delete;

  // The entry, the parent of the step's own steps; null without a parent.
  Node_Explain* get() const { return mEntry.get(); }

 private:
  smart_ptr<Node_Explain> mEntry;
  String mAction;
};

}  // namespace tqr
