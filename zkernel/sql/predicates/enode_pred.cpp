#include "zkernel/sql/predicates/enode_pred.h"

#include <utility>

namespace tqr {

namespace {

bool IsNullLiteral(I_ENode const* node) {
  return node != nullptr && node->get_SpecialKind() == kSpecial_NullLiteral;
}

}  // namespace

TruthValue TruthOf(I_ENode& node, uint32_t record) {
  // All 64 bits: a 32-bit read would take 4294967296 for zero.
  int64_t const value = node.get_LLong(record);
  if (node.get_IsNull()) return kTruth_Unknown;
  return value != 0 ? kTruth_True : kTruth_False;
}

ENode_Pred::ENode_Pred() {
  Preset();
}
ENode_Pred::ENode_Pred(smart_ptr<I_ENode> arg1) : ENode_Func_Int(std::move(arg1)) {
  Preset();
}
ENode_Pred::ENode_Pred(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func_Int(std::move(arg1), std::move(arg2)) {
  Preset();
}
ENode_Pred::ENode_Pred(DescribedByClass, smart_ptr<I_ENode>&& arg1, smart_ptr<I_ENode>&& arg2)
    : ENode_Func_Int(std::move(arg1), std::move(arg2)) {}
ENode_Pred::ENode_Pred(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3)
    : ENode_Func_Int(std::move(arg1), std::move(arg2), std::move(arg3)) {
  Preset();
}
ENode_Pred::ENode_Pred(smart_ptr<ArrayOfENodes> arguments) : ENode_Func_Int(std::move(arguments)) {
  Preset();
}

void ENode_Pred::Preset() {
  Describe("PREDICATE", kFuncCat_Predicates, 0, kUnlimitedArgs, u"[arg1 [, ... , argN]]", u"");
}

int32_t ENode_Pred::get_Long(uint32_t) {
  return Null(int32_t{0});
}

int64_t ENode_Pred::get_LLong(uint32_t record) {
  return get_Long(record);
}

bool ENode_Pred::HasNullLiteral() const {
  if (GetPredicateKind() == kPred_Equal) return IsNullLiteral(get_Arg(1)) != IsNullLiteral(get_Arg(2));
  for (uint32_t i = 1; i <= get_ArgCount(); ++i)
    if (IsNullLiteral(get_Arg(i))) return true;
  return false;
}

smart_ptr<I_Unknown> ENode_Pred::MakePlanNode(PlanContext*, smart_ptr<I_Unknown>) {
  return nullptr;
}

}  // namespace tqr
