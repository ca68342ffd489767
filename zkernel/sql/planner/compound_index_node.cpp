#include "zkernel/sql/planner/compound_index_node.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

constexpr uint32_t kMaxCompoundPart = 127;
constexpr int kCompoundAttempts = 3;

struct Candidate {
  I_Index* index;
  Index_Imp* imp;
  Table* table;
  std::vector<PNode*> operands;
};

// The key template of the index with every part taken from its operand.
smart_ptr<I_Value> BuildCompoundKey(Index_Imp& index, std::vector<PNode*> const& operands) {
  I_Value* model = index.get_Value();
  if (!model) return nullptr;
  smart_ptr<I_Value> key = model->Clone(false);
  auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  if (!compound || compound->get_SubValueCount() != operands.size()) return nullptr;
  for (uint16_t i = 1; i <= compound->get_SubValueCount(); ++i) {
    smart_ptr<I_Value> part = compound->get_SubValue(i);
    smart_ptr<I_Value> constant = operands[i - 1]->get_Value();
    if (!part || !constant) return nullptr;
    part->Assign(*constant);
    // The index holds a NaN equal to another, but no value equals a NaN:
    // the equalities answer alone.
    if (part->get_Category() == VALUE_CATEGORY::Real && !part->get_IsNull() && std::isnan(part->get_Double()))
      return nullptr;
  }
  return key;
}

}  // namespace

PNode_CompoundIndex::PNode_CompoundIndex(PlanContext* context, smart_ptr<Table> table,
                                         smart_ptr<I_Index> index, smart_ptr<I_Value> key)
    : PNode(context), mTable(std::move(table)), mIndex(std::move(index)), mKey(std::move(key)) {}

PNode_CompoundIndex::~PNode_CompoundIndex() = default;

bool PNode_CompoundIndex::get_IsUnique() const {
  return mIndex && mIndex->get_IsUniqueIndex();
}

smart_ptr<BitSet> PNode_CompoundIndex::FindWithRetry(uint32_t size) {
  auto* index = dynamic_cast<Index_Imp*>(mIndex.get());
  if (!index || !mKey) return nullptr;
  for (int attempt = 1;; ++attempt) {
    try {
      smart_ptr<BitSet> found = index->FindAsBitSet(*mKey, size);
      if (found) mTable->get_Statistics()->Increment(Table_Statistics::kFindCompoundIndexed);
      return found;
    } catch (xIndexError const&) {
      // A damaged index is rebuilt from the records; the rebuild's own
      // failure leaves from here.
      mTable->ReindexCompoundIndex(mIndex.get());
      if (attempt >= kCompoundAttempts) throw;
    }
  }
}

PNode_CompoundIndex_FindAsBitSet::PNode_CompoundIndex_FindAsBitSet(PlanContext* context,
                                                                   smart_ptr<Table> table,
                                                                   smart_ptr<I_Index> index,
                                                                   smart_ptr<I_Value> key)
    : PNode_CompoundIndex(context, std::move(table), std::move(index), std::move(key)) {}

void PNode_CompoundIndex_FindAsBitSet::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_CompoundIndex_FindAsBitSet");
}

smart_ptr<I_RowSet> PNode_CompoundIndex_FindAsBitSet::Find(I_RowSet const* selection, Node_Explain* explain) {
  auto* index = dynamic_cast<Index_Imp*>(mIndex.get());
  smart_ptr<Node_Explain> entry =
      Node_Explain::AddEntry(explain, u"CompoundIndex", index ? index->get_Name() : String());
  smart_ptr<BitSet> found = FindWithRetry(mTable->get_PhysicalRecordCount());
  smart_ptr<I_RowSet> result = AsRowSet(smart_ptr<I_Set>(found.get()));
  RestrictTo(result, selection);
  if (result && result->get_IsEmpty()) result = nullptr;
  if (entry) {
    String action(u"CompoundIndex::FindAsBitSet(");
    action += mKey ? mKey->get_String(-1) : String();
    action += u")";
    entry->mUsesIndex = true;
    entry->mRows = result ? result->get_Count() : 0;
    entry->mHasRows = true;
    entry->Finish(action);
  }
  return result;
}

uint32_t AddCompoundIndexNodes(PlanContext* context, std::vector<smart_ptr<PNode>>& operands) {
  std::vector<Candidate> candidates;
  for (smart_ptr<PNode> const& operand : operands) {
    if (!operand || !operand->get_IsActive()) continue;
    smart_ptr<I_FieldEx> field = operand->get_Field();
    smart_ptr<I_Value> value = operand->get_Value();
    if (!field || !value) continue;
    auto* table = dynamic_cast<Table*>(field->get_TablePtr());
    if (!table || field->get_MaxLength() > kMaxCompoundPart || value->get_Length() > kMaxCompoundPart)
      continue;
    I_Field const* named = static_cast<I_Field*>(field.get());
    // A transient index belongs to the temporary link that made it, which
    // alone searches it; searched here, its file was found not open.
    for (uint32_t c = 1; c <= table->get_OwnCompoundIndexCount(); ++c) {
      smart_ptr<I_Index> index = table->get_CompoundIndex(c);
      auto* imp = dynamic_cast<Index_Imp*>(index.get());
      if (!imp) continue;
      for (uint32_t i = 1; i <= imp->get_FieldCount(); ++i) {
        if (imp->get_Field(i) != named) continue;
        auto entry = std::find_if(candidates.begin(), candidates.end(),
                                  [&](Candidate const& candidate) { return candidate.index == index.get(); });
        if (entry == candidates.end()) {
          candidates.push_back(
              Candidate{index.get(), imp, table, std::vector<PNode*>(imp->get_FieldCount())});
          entry = candidates.end() - 1;
        }
        // The first equality on a field wins its slot.
        if (!entry->operands[i - 1]) entry->operands[i - 1] = operand.get();
      }
    }
  }
  uint32_t added = 0;
  for (Candidate const& candidate : candidates) {
    bool const full = std::all_of(candidate.operands.begin(), candidate.operands.end(),
                                  [](PNode const* slot) { return slot != nullptr; });
    if (!full) continue;
    smart_ptr<I_Value> key = BuildCompoundKey(*candidate.imp, candidate.operands);
    if (!key) continue;
    for (PNode* covered : candidate.operands) covered->put_IsActive(false);
    operands.emplace_back(new PNode_CompoundIndex_FindAsBitSet(context, smart_ptr<Table>(candidate.table),
                                                               smart_ptr<I_Index>(candidate.index), key));
    ++added;
  }
  return added;
}

}  // namespace tqr
