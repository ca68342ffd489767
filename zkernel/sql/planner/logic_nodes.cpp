#include "zkernel/sql/planner/logic_nodes.h"

#include <optional>
#include <utility>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/planner/compound_index_node.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/planner/scan_node.h"
#include "zkernel/sql/planner/single_field.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

bool IsEmpty(I_RowSet const* set) {
  return !set || set->get_IsEmpty();
}

// selection ∩ found as a new set; `found` itself without a selection.
smart_ptr<I_RowSet> WithinSelection(I_RowSet const* selection, smart_ptr<I_RowSet> found) {
  if (!selection || !found) return found;
  smart_ptr<I_RowSet> both = selection->Intersection(smart_ptr<const I_RowSet>(found.get()));
  return IsEmpty(both.get()) ? nullptr : both;
}

}  // namespace

// ---- the base

PNode_Pred::PNode_Pred(PlanContext* context) : PNode(context) {
  mOperands.reserve(2);
}

PNode_Pred::~PNode_Pred() = default;

void PNode_Pred::Print(I_OStream& stream) {
  PrintSelf(stream);
  stream.IndentRight();
  for (smart_ptr<PNode> const& operand : mOperands) operand->Print(stream);
  stream.IndentLeft();
}

void PNode_Pred::AddOperand(smart_ptr<PNode> operand) {
  if (!operand) return;
  if (mOperands.size() == mOperands.capacity())
    mOperands.reserve(mOperands.empty() ? 10 : mOperands.capacity() * 2);
  mOperands.push_back(std::move(operand));
}

template <class Test>
uint32_t PNode_Pred::Partition(uint32_t count, Test test) {
  if (count == 0) return 0;
  uint32_t lo = 0;
  uint32_t hi = count - 1;
  for (;;) {
    while (test(*mOperands[lo])) {
      if (++lo == count) return lo;
    }
    while (!test(*mOperands[hi])) {
      if (hi == 0 || --hi < lo) return lo;
    }
    std::swap(mOperands[lo], mOperands[hi]);
  }
}

void PNode_Pred::SortOperands() {
  if (mOperands.size() < 2) return;
  mIndexedCount = Partition(get_OperandCount(), [](PNode const& node) { return node.get_IsIndexed(); });
  if (mIndexedCount > 1) Partition(mIndexedCount, [](PNode const& node) { return node.get_IsUnique(); });
}

// ---- AND

void PNode_Pred_And::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Pred_And");
}

smart_ptr<I_RowSet> PNode_Pred_And::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, u"Predicate", u"AND");
  // Equalities that cover a compound index become one search of it, once:
  // they stay switched off for the plan's life.
  AddCompoundIndexNodes(get_Context(), mOperands);
  const uint32_t count = get_OperandCount();
  SortOperands();
  const uint32_t indexed = mIndexedCount;
  smart_ptr<I_RowSet> working;
  if (indexed > 0) {
    smart_ptr<I_RowSet> found = FindIndexed(entry.get());
    if (!found) return nullptr;
    if (indexed == count) return WithinSelection(selection, std::move(found));
    working = WithinSelection(selection, std::move(found));
    if (!working) return nullptr;
  } else {
    working = CopyOf(selection);
  }
  smart_ptr<I_RowSet> result = FindNonIndexed(std::move(working), entry.get());
  FinishEntry(entry.get(), String(), result.get());
  return result;
}

smart_ptr<I_RowSet> PNode_Pred_And::FindIndexed(Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> found;
  for (uint32_t i = 0; i < mIndexedCount; ++i) {
    PNode& operand = *mOperands[i];
    if (!operand.get_IsActive()) continue;
    smart_ptr<I_RowSet> part = operand.Find(nullptr, entry.get());
    if (IsEmpty(part.get())) return nullptr;
    if (!found)
      found = std::move(part);
    else
      found->IntersectionInPlace(smart_ptr<const I_RowSet>(part.get()));
    if (found->get_IsEmpty()) return nullptr;
  }
  FinishEntry(entry.get(), u"AND Indexed operands", found.get());
  return found;
}

smart_ptr<I_RowSet> PNode_Pred_And::FindNonIndexed(smart_ptr<I_RowSet> working, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> result = working;
  const uint32_t count = get_OperandCount();
  // The last operand reads only what every earlier one accepted, and its
  // answer is this node's: it may stop where this node's caller stops.
  uint32_t const wanted = get_Context()->RecordsWantedOf(this);
  uint32_t last = count;
  while (last > mIndexedCount && !mOperands[last - 1]->get_IsActive()) --last;
  for (uint32_t i = mIndexedCount; i < count; ++i) {
    PNode& operand = *mOperands[i];
    if (!operand.get_IsActive()) continue;
    std::optional<StRecordsWanted> handed;
    if (wanted != 0 && i + 1 == last) handed.emplace(*get_Context(), &operand, wanted);
    result = operand.Find(working.get(), entry.get());
    if (IsEmpty(result.get())) {
      result = nullptr;
      break;
    }
    if (i + 1 < count) {
      // The next operands read only what every earlier one accepted. The
      // answer is this node's own, so narrowing the working set through it
      // changes nobody else's set.
      if (!working)
        working = result;
      else
        working->IntersectionInPlace(smart_ptr<const I_RowSet>(result.get()));
    }
  }
  FinishEntry(entry.get(), u"AND Non-Indexed operands", result.get());
  return result;
}

// ---- OR

void PNode_Pred_Or::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Pred_Or");
}

smart_ptr<I_RowSet> PNode_Pred_Or::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, u"Predicate", u"OR");
  const uint32_t count = get_OperandCount();
  SortOperands();
  const uint32_t indexed = mIndexedCount;
  smart_ptr<I_RowSet> working;
  smart_ptr<I_RowSet> found;
  if (indexed > 0) {
    smart_ptr<I_RowSet> any = FindIndexed(entry.get());
    if (indexed == count) {
      found = WithinSelection(selection, std::move(any));
      FinishEntry(entry.get(), String(), found.get());
      return found;
    }
    if (!selection) {
      if (any) {
        working = AllRecords(*get_PlanTable());
        if (working) working->DifferenceInPlace(smart_ptr<const I_RowSet>(any.get()));
        found = std::move(any);
        if (IsEmpty(working.get())) {
          FinishEntry(entry.get(), String(), found.get());
          return found;
        }
      }
    } else if (!any) {
      working = CopyOf(selection);
    } else {
      working = selection->Difference(smart_ptr<const I_RowSet>(any.get()));
      found = WithinSelection(selection, std::move(any));
      if (IsEmpty(working.get())) {
        FinishEntry(entry.get(), String(), found.get());
        return found;
      }
    }
  } else {
    working = CopyOf(selection);
  }
  FindNonIndexed(std::move(working), found, entry.get());
  if (IsEmpty(found.get())) found = nullptr;
  FinishEntry(entry.get(), String(), found.get());
  return found;
}

smart_ptr<I_RowSet> PNode_Pred_Or::FindIndexed(Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_RowSet> found;
  for (uint32_t i = 0; i < mIndexedCount; ++i) {
    smart_ptr<I_RowSet> part = mOperands[i]->Find(nullptr, entry.get());
    if (IsEmpty(part.get())) continue;
    if (!found)
      found = std::move(part);
    else
      found->UnionInPlace(smart_ptr<const I_RowSet>(part.get()));
  }
  FinishEntry(entry.get(), u"OR Indexed operands", found.get());
  return found;
}

void PNode_Pred_Or::FindNonIndexed(smart_ptr<I_RowSet> working, smart_ptr<I_RowSet>& found,
                                   Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  MergeScans();
  const uint32_t count = get_OperandCount();
  for (uint32_t i = mIndexedCount; i < count; ++i) {
    smart_ptr<I_RowSet> part = mOperands[i]->Find(working.get(), entry.get());
    if (IsEmpty(part.get())) continue;
    // The accumulated answer is a set of its own: the working set loses the
    // records found, and the two must never be one object.
    if (!found)
      found = part->Clone(true);
    else
      found->UnionInPlace(smart_ptr<const I_RowSet>(part.get()));
    if (i + 1 < count) {
      if (!working) {
        working = AllRecords(*get_PlanTable());
        if (!working) break;
      }
      working->DifferenceInPlace(smart_ptr<const I_RowSet>(part.get()));
      if (working->get_IsEmpty()) break;
    }
  }
  FinishEntry(entry.get(), u"OR Non-Indexed operands", found.get());
}

void PNode_Pred_Or::MergeScans() {
  for (uint32_t i = mIndexedCount; i < mOperands.size(); ++i) {
    auto* first = dynamic_cast<PNode_Scan*>(mOperands[i].get());
    if (!first) continue;
    I_Field* key = first->get_Expression() ? SingleFieldOf(*first->get_Expression()) : nullptr;
    smart_ptr<ArrayOfENodes> merged(new ArrayOfENodes());
    merged->AddItem(smart_ptr<I_ENode>(first->get_Expression()));
    for (uint32_t j = i + 1; j < mOperands.size();) {
      auto* later = dynamic_cast<PNode_Scan*>(mOperands[j].get());
      I_Field* laterKey =
          later && later->get_Expression() ? SingleFieldOf(*later->get_Expression()) : nullptr;
      if (!later || laterKey != key || !later->get_Expression() || !first->get_Expression() ||
          later->get_Kind() != first->get_Kind()) {
        ++j;
        continue;
      }
      merged->AddItem(smart_ptr<I_ENode>(later->get_Expression()));
      mOperands.erase(mOperands.begin() + j);
    }
    if (merged->get_Count() >= 2)
      first->put_Expression(smart_ptr<I_ENode>(new ENode_Pred_Or(std::move(merged))));
  }
}

}  // namespace tqr
