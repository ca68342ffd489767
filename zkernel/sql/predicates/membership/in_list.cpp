#include "zkernel/sql/predicates/membership/in_list.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"
#include "zkernel/sql/predicates/table_rebind.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

bool IsConstant(I_ENode const* node) {
  return node->get_Stability() == kStability_Constant;
}

bool IsSameField(I_ENode* a, I_ENode* b) {
  if (a->get_NodeType() != kENode_FieldRef || b->get_NodeType() != kENode_FieldRef) return false;
  I_Field* const field = a->FindField();
  return field != nullptr && field == b->FindField();
}

// Both constant, not NULL and equal in the kind. An enumeration's names are
// read at evaluation only: one that names no item fails there, as `=` does.
bool AreEqualConstants(I_ENode* a, I_ENode* b, PairKind const& kind) {
  if (kind.mKind == ValueKind::kNone || kind.mKind == ValueKind::kEnum || !IsConstant(a) || !IsConstant(b))
    return false;
  KindValue const x = ReadInKind(*a, 0, kind);
  KindValue const y = ReadInKind(*b, 0, kind);
  return !x.mIsNull && !y.mIsNull && CompareInKind(x, y, kind.mKind) == 0;
}

bool IsBefore(KindValue const& a, KindValue const& b, ValueKind kind) {
  return CompareInKind(a, b, kind) < 0;
}

// A value of the run, sorted in its kind, equal to the tested value; a NaN
// equals nothing.
bool IsAmongSorted(std::vector<KindValue> const& values, KindValue const& tested, ValueKind kind) {
  auto const at =
      std::lower_bound(values.begin(), values.end(), tested,
                       [kind](KindValue const& a, KindValue const& b) { return IsBefore(a, b, kind); });
  return at != values.end() && CompareInKind(*at, tested, kind) == 0;
}

}  // namespace

ENode_Pred_In::ENode_Pred_In(smart_ptr<I_ENode> left, smart_ptr<ArrayOfENodes> items, bool isNot)
    : mLeft(std::move(left)), mIsNot(isNot) {
  Describe("IN", kFuncCat_Predicates, 1, kUnlimitedArgs, u"arg1 [, ... , argN]", u"");
  TakeArgumentList(items.get());
  if (!mLeft) mLeft = MakeNullArgument();
}

ENode_Pred_In::ENode_Pred_In(ENode_Pred_In const& other)
    : I_Unknown(other), ENode_Pred(other), mIsNot(other.mIsNot) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneNode(mLeft, other.mLeft.get());
  if (!mLeft) mLeft = MakeNullArgument();
}

// ---- the tree's questions and notifications, the tested expression first

int32_t ENode_Pred_In::get_Stability() const {
  return std::min(mLeft->get_Stability(), ENode_Pred::get_Stability());
}

bool ENode_Pred_In::get_HasFieldReference() const {
  return mLeft->get_HasFieldReference() || ENode_Pred::get_HasFieldReference();
}

bool ENode_Pred_In::get_HasAggregate() const {
  return mLeft->get_HasAggregate() || ENode_Pred::get_HasAggregate();
}

bool ENode_Pred_In::get_HasWindowFunction() const {
  return mLeft->get_HasWindowFunction() || ENode_Pred::get_HasWindowFunction();
}

JoinIndex ENode_Pred_In::get_JoinIndex() const {
  JoinIndex const left = mLeft->get_JoinIndex();
  JoinIndex const items = ENode_Pred::get_JoinIndex();
  if (left.mKind == JoinIndex::kNoTable) return items;
  if (items.mKind == JoinIndex::kNoTable) return left;
  if (left.mKind == JoinIndex::kOneTable && items.mKind == JoinIndex::kOneTable &&
      left.mPosition == items.mPosition)
    return left;
  return JoinIndex{JoinIndex::kSeveralTables, 0};
}

bool ENode_Pred_In::get_IsDirty() const {
  return mLeft->get_IsDirty() || ENode_Pred::get_IsDirty();
}

bool ENode_Pred_In::UsesField(I_Field const* field) const {
  return mLeft->UsesField(field) || ENode_Pred::UsesField(field);
}

void ENode_Pred_In::put_ValueSource(void* source) {
  mLeft->put_ValueSource(source);
  ENode_Pred::put_ValueSource(source);
}

void ENode_Pred_In::put_ValueLoaded(bool loaded) {
  mLeft->put_ValueLoaded(loaded);
  ENode_Pred::put_ValueLoaded(loaded);
}

void ENode_Pred_In::ComputeAggregate(void* first, void* second) {
  mLeft->ComputeAggregate(first, second);
  ENode_Pred::ComputeAggregate(first, second);
}

void ENode_Pred_In::put_RecordSet(I_Set* set) {
  mLeft->put_RecordSet(set);
  ENode_Pred::put_RecordSet(set);
}

void ENode_Pred_In::put_RecordSet2(I_Set* set) {
  mLeft->put_RecordSet2(set);
  ENode_Pred::put_RecordSet2(set);
}

void ENode_Pred_In::put_TableRecordSet(I_Table* table, I_Set* set) {
  mLeft->put_TableRecordSet(table, set);
  ENode_Pred::put_TableRecordSet(table, set);
}

void ENode_Pred_In::put_TableRecordSet2(I_Table* table, I_Set* set) {
  mLeft->put_TableRecordSet2(table, set);
  ENode_Pred::put_TableRecordSet2(table, set);
}

void ENode_Pred_In::BindJoinRow(std::span<uint32_t const> row) {
  mLeft->BindJoinRow(row);
  ENode_Pred::BindJoinRow(row);
}

void ENode_Pred_In::put_StorageSlot(uint32_t slot) {
  mLeft->put_StorageSlot(slot);
  ENode_Pred::put_StorageSlot(slot);
}

void ENode_Pred_In::CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) {
  mLeft->CollectSequences(sequences);
  ENode_Pred::CollectSequences(sequences);
}

void ENode_Pred_In::Reset() {
  mLeft->Reset();
  ENode_Pred::Reset();
}

bool ENode_Pred_In::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  return mLeft->IsCoveredByFields(fields) && ENode_Pred::IsCoveredByFields(fields);
}

void ENode_Pred_In::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  mLeft->CollectFields(fields);
  ENode_Pred::CollectFields(fields);
}

// ---- the value

ValueKind ENode_Pred_In::CompareKind() const {
  if (get_ArgCount() == 0) return ValueKind::kNone;
  I_ENode::ResultType const first = get_Arg(1)->get_ResultType();
  std::vector<I_ENode*> operands{mLeft.get()};
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) operands.push_back(get_Arg(i));
  // Dates, times and date-times, and texts beside them, compare as `=`
  // compares them.
  if (ValueKind const calendar = CalendarKind(operands); calendar != ValueKind::kNone) return calendar;
  // A date item beside a number compares by its encoding.
  if (first == I_ENode::kResult_DATE || first == I_ENode::kResult_TIME || first == I_ENode::kResult_DATETIME)
    return ValueKind::kInteger;
  ValueKind kind = ValueKindOf(first);
  // Bytes when the tested value and every item hold raw bytes.
  if (kind == ValueKind::kString) return BytesKind(kind, operands);
  if (kind != ValueKind::kInteger) return RefuseBytesAsNumbers(kind, operands);
  kind = WidenKind(kind, mLeft->get_ResultType());
  for (uint32_t i = 2; i <= get_ArgCount() && kind == ValueKind::kInteger; ++i)
    kind = WidenKind(kind, get_Arg(i)->get_ResultType());
  return RefuseBytesAsNumbers(kind, operands);
}

PairKind ENode_Pred_In::ItemKind(PairOperand& left, I_ENode& item, std::optional<ValueKind>& whole,
                                 uint32_t const* record) const {
  PairKind kind = PairKindOf(left, item, record);
  if (kind.mKind != ValueKind::kNone) return kind;
  if (!whole) whole = CompareKind();
  kind.mKind = *whole;
  return kind;
}

ENode_Pred_In::ConstantItems const& ENode_Pred_In::ConstantList() {
  if (!mConstants || mConstants->mLeft.get() != mLeft.get() ||
      mConstants->mLeftType != mLeft->get_ResultType())
    mConstants = ReadConstantItems();
  return *mConstants;
}

std::unique_ptr<ENode_Pred_In::ConstantItems> ENode_Pred_In::ReadConstantItems() {
  auto items = std::make_unique<ConstantItems>();
  items->mLeft = mLeft;
  items->mLeftType = mLeft->get_ResultType();
  if (!HasSteadyKinds(*mLeft)) return items;
  for (uint32_t i = 1; i <= get_ArgCount(); ++i)
    if (!IsLiteralNode(*get_Arg(i))) {
      ReadSteadyKinds(*items);
      return items;
    }
  try {
    std::optional<ValueKind> whole;
    PairOperand tested(*mLeft);
    for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
      I_ENode& item = *get_Arg(i);
      PairKind const kind = ItemKind(tested, item, whole);
      if (kind.mKind == ValueKind::kNone) continue;
      KindValue value = ReadInKind(item, 0, kind);
      bool const alone = kind.mKind == ValueKind::kAmount && value.mReal;
      bool const exact = ComparesExactly(value);
      if (items->mRuns.empty() || !(items->mRuns.back().mKind == kind) || items->mRuns.back().mAlone ||
          alone || items->mRuns.back().mExact != exact)
        items->mRuns.push_back({kind, {}, alone, exact});
      // NULL matches nothing, nor does NaN.
      if (value.mIsNull || (kind.mKind == ValueKind::kDouble && std::isnan(value.mNumber.mDouble))) continue;
      items->mRuns.back().mValues.push_back(std::move(value));
    }
  } catch (xException const&) {
    // A pair that = refuses, or a name that no item of an enumeration has,
    // fails where a row reaches that item, not before: such a list is read
    // at each row, as it was written.
    items->mRuns.clear();
    return items;
  }
  for (ConstantRun& run : items->mRuns) {
    ValueKind const kind = run.mKind.mKind;
    std::sort(run.mValues.begin(), run.mValues.end(),
              [kind](KindValue const& a, KindValue const& b) { return IsBefore(a, b, kind); });
  }
  items->mUsable = true;
  return items;
}

void ENode_Pred_In::ReadSteadyKinds(ConstantItems& items) const {
  items.mSteadyKinds.resize(get_ArgCount());
  std::optional<ValueKind> whole;
  PairOperand tested(*mLeft);
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    I_ENode& item = *get_Arg(i);
    if (!HasSteadyKinds(item)) continue;
    try {
      PairKind kind = ItemKind(tested, item, whole);
      items.mSteadyKinds[i - 1] = {&item, item.get_ResultType(), std::move(kind)};
    } catch (xException const&) {
      // A pair that = refuses fails where a row reaches the item, as the
      // kind asked there fails.
    }
  }
}

PairKind const* ENode_Pred_In::SteadyKindOf(ConstantItems const& items, uint32_t position,
                                            I_ENode const& item) {
  if (position > items.mSteadyKinds.size()) return nullptr;
  SteadyKind const& steady = items.mSteadyKinds[position - 1];
  if (steady.mItem != &item || steady.mType != item.get_ResultType()) return nullptr;
  return &steady.mKind;
}

int32_t ENode_Pred_In::TestConstantItems(ConstantItems const& items, uint32_t record) {
  I_Collator* collator = nullptr;
  bool collatorAsked = false;
  for (ConstantRun const& run : items.mRuns) {
    KindValue const left = ReadInKind(*mLeft, record, run.mKind);
    if (left.mIsNull) return 0;
    if (run.mKind.mKind == ValueKind::kString && !collatorAsked) {
      collator = ColumnCollator();
      collatorAsked = true;
    }
    bool found = false;
    if (run.mKind.mKind == ValueKind::kString && collator) {
      // The collator's order is not the units' the run is sorted in.
      for (KindValue const& value : run.mValues)
        if (pzu_strcoll_ss(left.mString, value.mString, collator) == 0) {
          found = true;
          break;
        }
    } else {
      found = IsAmongSorted(run.mValues, left, run.mKind.mKind);
    }
    if (found) return mIsNot ? 0 : 1;
  }
  // No item that compares with the tested value: 0 in both forms.
  if (items.mRuns.empty()) return 0;
  return mIsNot ? 1 : 0;
}

int32_t ENode_Pred_In::ArrayMembership(uint32_t record) {
  CmpArray arrays(*mLeft, *mLeft);
  bool compared = false;
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    I_ENode& item = *get_Arg(i);
    if (item.get_ResultType() != kResult_ARRAY) continue;
    bool unknown = false;
    int32_t const order = arrays.Order(CmpOperands{*mLeft, item, record, true, nullptr}, unknown);
    if (unknown) {
      if (mLeft->get_IsNull()) return 0;
      continue;
    }
    if (order == kOrder_Equal) return mIsNot ? 0 : 1;
    compared = true;
  }
  if (!compared) return 0;
  return mIsNot ? 1 : 0;
}

int32_t ENode_Pred_In::get_Long(uint32_t record) {
  mIsNull = false;
  if (mLeft->get_ResultType() == kResult_ARRAY) return ArrayMembership(record);
  ConstantItems const& items = ConstantList();
  if (items.mUsable) return TestConstantItems(items, record);
  std::optional<ValueKind> whole;
  PairOperand tested(*mLeft, record);
  // The tested value is read once per kind in which an item meets it.
  KindValue left;
  PairKind leftKind;
  bool compared = false;
  I_Collator* collator = nullptr;
  bool collatorAsked = false;
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    I_ENode& item = *get_Arg(i);
    // Neither side of a steady kind is a VARIANT, which a held date needs.
    PairKind const* const steady = SteadyKindOf(items, i, item);
    if (!steady) {
      if (std::optional<HeldComparison> const held =
              CompareHeldDateBesideText(*mLeft, item, record, kPred_Equal)) {
        if (held->mIsNull) continue;
        if (held->mResult != 0) return mIsNot ? 0 : 1;
        compared = true;
        continue;
      }
    }
    PairKind const kind = steady ? *steady : ItemKind(tested, item, whole, &record);
    if (kind.mKind == ValueKind::kNone) continue;
    if (!compared || !(kind == leftKind)) {
      left = ReadInKind(*mLeft, record, kind);
      leftKind = kind;
      compared = true;
      if (left.mIsNull) return 0;
    }
    KindValue const value = ReadInKind(item, record, kind);
    if (value.mIsNull) continue;
    if (kind.mKind == ValueKind::kString && !collatorAsked) {
      collator = ColumnCollator();
      collatorAsked = true;
    }
    bool const equal = kind.mKind == ValueKind::kString && collator
                           ? pzu_strcoll_ss(left.mString, value.mString, collator) == 0
                           : CompareInKind(left, value, kind.mKind) == 0;
    if (equal) return mIsNot ? 0 : 1;
  }
  // No item that compares with the tested value: 0 in both forms.
  if (!compared) return 0;
  return mIsNot ? 1 : 0;
}

I_Collator* ENode_Pred_In::ColumnCollator() const {
  // The locale is the tested expression's, kept while every item is
  // constant, as a search of the column takes the items; the collator is
  // asked each time, since the column's strength may change between runs.
  if (!mLocalizable || !mLeft->get_HasFieldReference()) return nullptr;
  return mLocalizable->get_Collator();
}

// ---- preprocessing and the planner's questions

bool ENode_Pred_In::AllItemsConstant() const {
  for (uint32_t i = 1; i <= get_ArgCount(); ++i)
    if (!IsConstant(get_Arg(i))) return false;
  return true;
}

I_Field* ENode_Pred_In::FindField() {
  mCommonField = AllItemsConstant() ? mLeft->FindField() : nullptr;
  return mCommonField;
}

I_Localizable* ENode_Pred_In::get_Localizable() {
  if (!mLocalizable && AllItemsConstant()) mLocalizable = mLeft->get_Localizable();
  return mLocalizable;
}

smart_ptr<I_ENode> ENode_Pred_In::Preprocess_alg(Environment* environment) {
  mConstants.reset();
  ENode_Pred::Preprocess_alg(environment);
  if (smart_ptr<I_ENode> replacement = mLeft->Preprocess_alg(environment)) mLeft = std::move(replacement);
  // The base filled the caches before the tested expression was resolved.
  mLocalizable = nullptr;
  mConstants.reset();
  FindField();
  get_Localizable();
  return nullptr;
}

String ENode_Pred_In::get_TextBelowStability(int32_t level) {
  String text = mLeft->get_TextBelowStability(level);
  for (uint32_t i = 1; text.isEmpty() && i <= get_ArgCount(); ++i)
    text = get_Arg(i)->get_TextBelowStability(level);
  return text;
}

void ENode_Pred_In::PrintJoinIndex(I_OStream& stream) {
  ENode_Pred::PrintJoinIndex(stream);
  PrintNodeValue(stream, mIsNot ? 1 : 0, "mIsNot");
  PrintNodeText(stream, "[Left Expression]");
  auto* printable = static_cast<I_Node*>(mLeft->QueryInterface(I_Node::kInterfaceId));
  stream.IndentRight();
  if (printable)
    printable->Print(stream);
  else
    PrintNodeText(stream, "NUL");
  stream.IndentLeft();
}

bool ENode_Pred_In::RebindToTable(I_Table* table) {
  mConstants.reset();
  if (mLeft->get_NodeType() == kENode_Function) {
    RebindNodeToTable(table, mLeft.get(), mLeft.get());
  } else if (mLeft->get_NodeType() == kENode_FieldRef) {
    if (I_ENode* rebound = RebindFieldToTable(table, mLeft.get())) mLeft = smart_ptr<I_ENode>(rebound);
  }
  mCommonField = mLeft->FindField();
  return true;
}

// ---- the list's changes

void ENode_Pred_In::RemoveArg(I_ENode const* node) {
  mConstants.reset();
  ENode_Pred::RemoveArg(node);
}

void ENode_Pred_In::RemoveArgAt(uint32_t position) {
  mConstants.reset();
  ENode_Pred::RemoveArgAt(position);
}

void ENode_Pred_In::AddArgument(smart_ptr<I_ENode> node) {
  mConstants.reset();
  ENode_Pred::AddArgument(std::move(node));
}

void ENode_Pred_In::put_Arg(uint32_t position, smart_ptr<I_ENode> node) {
  mConstants.reset();
  ENode_Pred::put_Arg(position, std::move(node));
}

void ENode_Pred_In::SetArguments(smart_ptr<FuncArguments> arguments) {
  mConstants.reset();
  ENode_Pred::SetArguments(std::move(arguments));
}

// ---- folding

// Each replacement answers what the evaluation would, a NULL tested value
// included; the items compare in the kind the first item gives, as they do
// when evaluated.
smart_ptr<I_ENode> ENode_Pred_In::Simplify() {
  if (get_ArgCount() == 0) return nullptr;
  std::optional<ValueKind> whole;
  PairOperand tested(*mLeft);
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    I_ENode* const item = get_Arg(i);
    if (IsSameField(mLeft.get(), item)) {
      if (mIsNot) return new ENode_Int(0);
      smart_ptr<I_ENode> test = MakeIsNullPredicate(mLeft, true);
      smart_ptr<I_ENode> folded = test->Simplify();
      return folded ? folded : test;
    }
    if (AreEqualConstants(mLeft.get(), item, ItemKind(tested, *item, whole)))
      return new ENode_Int(mIsNot ? 0 : 1);
  }
  RemoveRepeatedItems(tested, whole);
  return nullptr;
}

// An item equal to an earlier one goes only where both meet the tested
// value in one kind: 1 and 1.0 both stay before an integer, which the second
// compares with as a real. Items of one kind that order among themselves
// are sorted by value, the first written of equal ones kept; those that do
// not (texts read as reals beside exact numbers) meet each other pairwise.
void ENode_Pred_In::RemoveRepeatedItems(PairOperand& tested, std::optional<ValueKind>& whole) {
  uint32_t const count = get_ArgCount();
  std::vector<bool> repeated(count, false);
  std::unordered_set<I_Field*> fields;
  struct KindItems {
    PairKind mKind;
    std::vector<uint32_t> mPositions;  // from 0, in list order
  };
  std::vector<KindItems> kinds;
  for (uint32_t i = 0; i < count; ++i) {
    I_ENode* const item = get_Arg(i + 1);
    if (item->get_NodeType() == kENode_FieldRef) {
      if (I_Field* const field = item->FindField(); field && !fields.insert(field).second) repeated[i] = true;
      continue;
    }
    PairKind kind = ItemKind(tested, *item, whole);
    if (kind.mKind == ValueKind::kNone || kind.mKind == ValueKind::kEnum || !IsConstant(item)) continue;
    auto const same =
        std::find_if(kinds.begin(), kinds.end(), [&](KindItems const& k) { return k.mKind == kind; });
    if (same == kinds.end())
      kinds.push_back({std::move(kind), {i}});
    else
      same->mPositions.push_back(i);
  }
  for (KindItems const& items : kinds) {
    if (items.mPositions.size() < 2) continue;
    ValueKind const kind = items.mKind.mKind;
    struct Read {
      uint32_t mPosition;
      KindValue mValue;
    };
    std::vector<Read> reads;
    // Exact numbers and those compared as doubles each order among
    // themselves, not mixed.
    auto const looseness = [kind](KindValue const& value) {
      if (kind == ValueKind::kDouble) return !ComparesExactly(value);
      return kind == ValueKind::kAmount && value.mReal;
    };
    bool ordered = true;
    for (uint32_t const position : items.mPositions) {
      KindValue value = ReadInKind(*get_Arg(position + 1), 0, items.mKind);
      // NULL equals nothing, nor does NaN.
      if (value.mIsNull || (kind == ValueKind::kDouble && std::isnan(value.mNumber.mDouble))) continue;
      ordered = ordered && (reads.empty() || looseness(value) == looseness(reads.front().mValue));
      reads.push_back({position, std::move(value)});
    }
    auto const equal = [kind](Read const& a, Read const& b) {
      return CompareInKind(a.mValue, b.mValue, kind) == 0;
    };
    if (ordered) {
      std::stable_sort(reads.begin(), reads.end(),
                       [kind](Read const& a, Read const& b) { return IsBefore(a.mValue, b.mValue, kind); });
      for (size_t i = 1; i < reads.size(); ++i)
        if (equal(reads[i - 1], reads[i])) repeated[reads[i].mPosition] = true;
      continue;
    }
    for (size_t i = 0; i < reads.size(); ++i) {
      if (repeated[reads[i].mPosition]) continue;
      for (size_t j = i + 1; j < reads.size(); ++j)
        if (!repeated[reads[j].mPosition] && equal(reads[i], reads[j])) repeated[reads[j].mPosition] = true;
    }
  }
  // One pass over the list, where removing each item would move the rest.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (repeated[i]) continue;
    if (kept != i) mArgs[kept] = std::move(mArgs[i]);
    ++kept;
  }
  if (kept == count) return;
  for (uint32_t i = kept; i < count; ++i) mArgs[i] = nullptr;
  mArgCount = static_cast<uint16_t>(kept);
  mConstants.reset();
}

}  // namespace tqr
