#include "zkernel/catalog/tables/expression_column.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

class NodeMethod final : public UnknownImpl<I_Method> {
 public:
  NodeMethod(smart_ptr<I_ENode> node, smart_ptr<TableStorage_Join_Array> rows)
      : mNode(std::move(node)), mRows(std::move(rows)), mEvaluation(mNode.get()) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Method::kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
    return kTable;
  }

  void CalculateValue(uint32_t recID, I_Value& value) override {
    std::vector<uint32_t> records;
    if (mRows) {
      records.assign(mRows->get_TableCount(), 0);
      if (recID >= 1 && recID <= mRows->get_RecordCount())
        for (uint32_t i = 0; i < records.size(); ++i) records[i] = mRows->get_RowItem(recID - 1, i);
    }
    // A volatile expression (a sequence's next value, a random number, a
    // subquery) is drawn once per record: the record read again shows what
    // it showed. A join row is known by its records, not by its number,
    // which LIMIT, OFFSET and DISTINCT change when they cut the rows.
    bool const keep = recID != 0 && mNode->get_Stability() == kStability_PerEvaluation;
    if (keep)
      if (smart_ptr<I_Value> const* drawn = FindDrawn(recID, records)) {
        // The value read into may have less room than the bytes drawn (the
        // column's own, a sorter's copy of it): it grows as the evaluation
        // grew, rather than keeping a cut of them.
        I_Value const& kept = **drawn;
        if (value.get_Type() == kTypeVarBinary && kept.get_Category() == VALUE_CATEGORY::Binary &&
            value.get_Allocated() < kept.get_Length())
          value.put_Allocated(kept.get_Length());
        AssignGrowing(value, kept);
        // An assignment of no bytes makes a binary value NULL.
        value.put_IsNull((*drawn)->get_IsNull());
        return;
      }
    put_IsEvaluating(true);
    try {
      if (mRows) {
        // The node's field references take the records of join row recID
        // and are read as loaded.
        mNode->BindJoinRow(records);
        mEvaluation.Into(value, 0);
        mNode->put_ValueLoaded(false);
      } else {
        mEvaluation.Into(value, recID);
      }
    } catch (...) {
      // The flag is only cleared here; the error itself goes on to the caller.
      put_IsEvaluating(false);
      throw;
    }
    put_IsEvaluating(false);
    if (!keep) return;
    if (mRows)
      mDrawnRows.emplace(std::move(records), value.Clone(true));
    else
      mDrawn.emplace(recID, value.Clone(true));
  }
  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  String const& get_Text() const override { return mText; }
  void put_Text(String const& text) override { mText = text; }
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override { return mNode->get_Stability(); }
  String get_DeterministicNodeText(int32_t) const override { return String(); }
  bool get_IsDirty() const override { return false; }
  void Recalculate() override {}
  void AttachToField(I_Field*) override {}
  I_ENode* get_Node() const { return mNode.get(); }

 private:
  smart_ptr<I_Value> const* FindDrawn(uint32_t recID, std::vector<uint32_t> const& records) const {
    if (mRows) {
      auto found = mDrawnRows.find(records);
      return found == mDrawnRows.end() ? nullptr : &found->second;
    }
    auto found = mDrawn.find(recID);
    return found == mDrawn.end() ? nullptr : &found->second;
  }

  smart_ptr<I_ENode> mNode;
  smart_ptr<TableStorage_Join_Array> mRows;
  NodeEvaluation mEvaluation;
  String mText;
  bool mEvaluating = false;
  std::unordered_map<uint32_t, smart_ptr<I_Value>> mDrawn;
  std::map<std::vector<uint32_t>, smart_ptr<I_Value>> mDrawnRows;
};

}  // namespace

smart_ptr<I_Method> MakeNodeMethod(smart_ptr<I_ENode> node) {
  return smart_ptr<I_Method>(new NodeMethod(std::move(node), nullptr));
}

smart_ptr<I_Method> MakeJoinRowMethod(smart_ptr<I_ENode> node, smart_ptr<TableStorage_Join_Array> rows) {
  return smart_ptr<I_Method>(new NodeMethod(std::move(node), std::move(rows)));
}

I_ENode* get_MethodNode(I_Method* method) {
  if (auto* node = dynamic_cast<NodeMethod*>(method)) return node->get_Node();
  if (auto* formula = dynamic_cast<Method_SQL*>(method)) return formula->get_Expression();
  return nullptr;
}

}  // namespace tqr
