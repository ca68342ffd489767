#include "zkernel/sql/functions/conditional/case_functions.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/conditional/conditional_functions.h"
#include "zkernel/sql/functions/conditional/evaluation_forms.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

using conditional::AmountForm;
using conditional::ArrayForm;
using conditional::BytesForm;
using conditional::CharsForm;
using conditional::DoubleForm;
using conditional::IntegerFormOf;
using conditional::LLongForm;
using conditional::LongForm;
using conditional::ReadChosen;
using conditional::StringForm;
using conditional::VariantForm;

namespace {

constexpr uint32_t kClauseRoom = 10;

void PrintTree(I_OStream& stream, I_ENode* node) {
  if (node == nullptr) return;
  if (auto* printable = static_cast<I_Node*>(node->QueryInterface(I_Node::kInterfaceId)))
    printable->Print(stream);
}

template <class Array>
void DumpItems(I_OStream& stream, Array const* array) {
  if (array == nullptr) return;
  for (uint32_t i = 1; i <= array->get_Count(); ++i) {
    I_ENode* const item = array->get_ItemAt(i).get();
    if (item == nullptr) {
      stream.put("ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n");
      continue;
    }
    PrintTree(stream, item);
  }
}

}  // namespace

void DumpNodeArray(I_OStream& stream, ArrayOfENodes const* array) {
  DumpItems(stream, array);
}

void DumpNodeArray(I_OStream& stream, ArrayOfPredicates const* array) {
  DumpItems(stream, array);
}

void ClonePredArray(NodeCloneRegistries& registries, ArrayOfPredicates const* source,
                    smart_ptr<ArrayOfPredicates>& destination) {
  if (source == nullptr) return;
  StClonePass pass(registries);
  if (I_Unknown* known = registries.get_General().Find(source)) {
    auto* shared = dynamic_cast<ArrayOfPredicates*>(known);
    if (shared == nullptr)
      TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a predicate array's clone is of another class");
    destination = smart_ptr<ArrayOfPredicates>(shared);
    return;
  }
  uint32_t const count = source->get_Count();
  smart_ptr<ArrayOfPredicates> copy(new ArrayOfPredicates(std::max(count, 1u)));
  // Registered before the items, as an item's clone may reach the array again.
  registries.get_General().Register(source, copy.get());
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<ENode_Pred> item;
    registries.CloneENode<ENode_Pred>(item, source->get_ItemAt(i).get());
    copy->AddItem(std::move(item));
  }
  destination = std::move(copy);
}

// ---- what both forms share

ENode_Func_Case::ENode_Func_Case() : mThens(new ArrayOfENodes(kClauseRoom)) {}

ENode_Func_Case::ENode_Func_Case(ENode_Func_Case const& other)
    : I_Unknown(other), ENode_Func(other), ByteResults(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneENodeArray(other.mThens.get(), mThens);
  if (!mThens) mThens = smart_ptr<ArrayOfENodes>(new ArrayOfENodes(kClauseRoom));
  registries.CloneNode(mElse, other.mElse.get());
}

ENode_Func_Case::~ENode_Func_Case() = default;

void ENode_Func_Case::AddThen(smart_ptr<I_ENode> result) {
  mThens->AddItem(std::move(result));
}

I_ENode* ENode_Func_Case::get_Then(uint32_t position) const {
  if (position == 0 || position > mThens->get_Count()) return nullptr;
  return mThens->get_ItemAt(position).get();
}

void ENode_Func_Case::put_Then(uint32_t position, smart_ptr<I_ENode> result) {
  if (position != 0 && position <= mThens->get_Count()) mThens->get_ItemAt(position) = std::move(result);
}

void ENode_Func_Case::ForEachOperand(std::function<void(I_ENode&)> const& visit) const {
  if (I_ENode* const value = get_Switch()) visit(*value);
  uint32_t const clauses = std::max(get_WhenCount(), get_ThenCount());
  for (uint32_t i = 1; i <= clauses; ++i) {
    if (I_ENode* const when = get_When(i)) visit(*when);
    if (I_ENode* const then = get_Then(i)) visit(*then);
  }
  if (mElse) visit(*mElse);
}

// ---- evaluation

template <class Form>
auto ENode_Func_Case::Evaluate(Form const& form) {
  I_ENode* const branch = FindBranch(form.mRecord);
  return ReadChosen(form, branch, mIsNull);
}

int32_t ENode_Func_Case::get_Long(uint32_t record) {
  return Evaluate(LongForm{record});
}
int64_t ENode_Func_Case::get_LLong(uint32_t record) {
  return Evaluate(IntegerFormOf(*this, record, mHeldUnsigned));
}
double ENode_Func_Case::get_Double(uint32_t record) {
  return Evaluate(DoubleForm{record});
}
int64_t ENode_Func_Case::get_Amount(uint32_t record) {
  return Evaluate(AmountForm{record});
}
char16_t* ENode_Func_Case::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return Evaluate(CharsForm{record, buffer, capacity});
}
String ENode_Func_Case::get_String(uint32_t record, int32_t maxLength) {
  return Evaluate(StringForm{record, maxLength});
}
smart_ptr<I_Value> ENode_Func_Case::get_Array(uint32_t record) {
  return Evaluate(ArrayForm{record});
}
smart_ptr<I_Value> ENode_Func_Case::get_Variant(uint32_t record) {
  return Evaluate(VariantForm{record});
}
uint8_t const* ENode_Func_Case::get_Bytes(uint32_t record) {
  if (!get_HoldsRawBytes()) return nullptr;
  return KeepBytes(Evaluate(BytesForm{record, this}));
}

// ---- lengths and type

void ENode_Func_Case::InitStringKind() {
  mStringKind = kStringKind_Fixed;
  // The chosen result's bytes are as long as they are.
  if (get_HoldsRawBytes()) {
    mStringKind = kStringKind_Variable;
    return;
  }
  auto results = [this](I_ENode& node) {
    if (node.get_StringKind() == kStringKind_Variable) mStringKind = kStringKind_Variable;
  };
  for (uint32_t i = 1; i <= get_ThenCount(); ++i)
    if (I_ENode* then = get_Then(i)) results(*then);
  if (mElse) results(*mElse);
}

int32_t ENode_Func_Case::CalcStringLength(uint32_t record) {
  if (get_HoldsRawBytes()) {
    get_Bytes(record);
    return get_KeptCount();
  }
  int32_t longest = 0;
  for (uint32_t i = 1; i <= get_ThenCount(); ++i)
    if (I_ENode* then = get_Then(i)) longest = std::max(longest, then->get_MaxStringLength(record));
  if (mElse) longest = std::max(longest, mElse->get_MaxStringLength(record));
  return longest;
}

std::vector<I_ENode*> ENode_Func_Case::Results() const {
  std::vector<I_ENode*> results;
  for (uint32_t i = 1; i <= get_ThenCount(); ++i) results.push_back(get_Then(i));
  results.push_back(mElse.get());
  return results;
}

I_ENode::ResultType ENode_Func_Case::CalcResultType() {
  if (MakesVariant(Results())) {
    mResultType = kResult_VARIANT;
    return mResultType;
  }
  // A NULL branch has no type of its own: the first branch that has one
  // gives the CASE its type.
  mResultType = kResult_NULL;
  for (uint32_t i = 1; i <= get_ThenCount() && mResultType == kResult_NULL; ++i)
    if (I_ENode* then = get_Then(i)) mResultType = then->get_ResultType();
  if (mResultType == kResult_NULL && mElse) mResultType = mElse->get_ResultType();
  return mResultType;
}

I_ENode const* ENode_Func_Case::FirstArrayResult() const {
  for (uint32_t i = 1; i <= get_ThenCount(); ++i)
    if (I_ENode const* then = get_Then(i); then && then->get_ResultType() == kResult_ARRAY) return then;
  return mElse && mElse->get_ResultType() == kResult_ARRAY ? mElse.get() : nullptr;
}

I_ENode::ResultType ENode_Func_Case::get_ElementResultType() const {
  I_ENode const* array = FirstArrayResult();
  return array ? array->get_ElementResultType() : ENode_Func::get_ElementResultType();
}

uint32_t ENode_Func_Case::get_ElementCount() const {
  I_ENode const* array = FirstArrayResult();
  return array ? array->get_ElementCount() : ENode_Func::get_ElementCount();
}

uint32_t ENode_Func_Case::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) {
  if (get_HoldsRawBytes()) return ByteStorageType(length);
  return ENode_Func::get_StorageValueType(length, properties);
}

uint32_t ENode_Func_Case::get_ValueType() const {
  if (get_HoldsRawBytes()) return ByteStorageType(nullptr);
  if (get_ResultType() == kResult_VARIANT) return mValueType;
  // Unsigned when a branch is, whichever it is, unless a branch may be
  // negative, which keeps the result signed.
  bool anyUnsigned = false;
  auto const branch = [&anyUnsigned](I_ENode const* result) {
    if (!result) return true;
    anyUnsigned = anyUnsigned || IsUnsigned64(*result);
    return HoldsNoNegative(*result);
  };
  for (uint32_t i = 1; i <= get_ThenCount(); ++i)
    if (!branch(get_Then(i))) return mValueType;
  if (!branch(mElse.get())) return mValueType;
  return anyUnsigned ? kTypeULLong : mValueType;
}

smart_ptr<I_Type> ENode_Func_Case::get_UserType() const {
  if (get_ResultType() != kResult_ENUM) return ENode_Func::get_UserType();
  std::vector<I_ENode const*> results;
  for (uint32_t i = 1; i <= get_ThenCount(); ++i) results.push_back(get_Then(i));
  results.push_back(mElse.get());
  return SharedEnumeration(results);
}

// ---- questions over every operand

int32_t ENode_Func_Case::get_Stability() const {
  int32_t lowest = kStability_Constant;
  ForEachOperand([&lowest](I_ENode& node) { lowest = std::min(lowest, node.get_Stability()); });
  return lowest;
}

bool ENode_Func_Case::get_HasFieldReference() const {
  bool found = false;
  ForEachOperand([&found](I_ENode& node) { found = found || node.get_HasFieldReference(); });
  return found;
}

bool ENode_Func_Case::get_HasAggregate() const {
  bool found = false;
  ForEachOperand([&found](I_ENode& node) { found = found || node.get_HasAggregate(); });
  return found;
}

bool ENode_Func_Case::get_HasWindowFunction() const {
  bool found = false;
  ForEachOperand([&found](I_ENode& node) { found = found || node.get_HasWindowFunction(); });
  return found;
}

bool ENode_Func_Case::get_IsDirty() const {
  bool found = false;
  ForEachOperand([&found](I_ENode& node) { found = found || node.get_IsDirty(); });
  return found;
}

bool ENode_Func_Case::UsesField(I_Field const* field) const {
  bool found = false;
  ForEachOperand([&found, field](I_ENode& node) { found = found || node.UsesField(field); });
  return found;
}

JoinIndex ENode_Func_Case::get_JoinIndex() const {
  JoinIndex combined;  // no table
  ForEachOperand([&combined](I_ENode& node) {
    if (combined.mKind == JoinIndex::kSeveralTables) return;
    JoinIndex const one = node.get_JoinIndex();
    if (one.mKind == JoinIndex::kSeveralTables ||
        (one.mKind == JoinIndex::kOneTable && combined.mKind == JoinIndex::kOneTable &&
         combined.mPosition != one.mPosition)) {
      combined = {JoinIndex::kSeveralTables, 0};
      return;
    }
    if (one.mKind == JoinIndex::kOneTable) combined = one;
  });
  return combined;
}

smart_ptr<I_Table> ENode_Func_Case::get_Table() const {
  // The one table the varying operands read; none when they read none or several.
  smart_ptr<I_Table> table;
  bool several = false;
  ForEachOperand([&](I_ENode& node) {
    if (several || node.get_Stability() == kStability_Constant) return;
    smart_ptr<I_Table> const other = node.get_Table();
    if (!other) return;
    if (table && table.get() != other.get()) several = true;
    table = other;
  });
  return several ? nullptr : table;
}

I_Field* ENode_Func_Case::FindField() {
  I_Field* common = nullptr;
  bool several = false;
  ForEachOperand([&](I_ENode& node) {
    if (several || node.get_Stability() == kStability_Constant) return;
    I_Field* const field = node.FindField();
    if (field == nullptr) return;
    if (common != nullptr && common != field) several = true;
    common = field;
  });
  mCommonField = several ? nullptr : common;
  return mCommonField;
}

I_Localizable* ENode_Func_Case::get_Localizable() {
  if (mLocalizable) return mLocalizable;
  std::vector<I_ENode*> results;
  for (uint32_t i = 1; i <= get_ThenCount(); ++i)
    if (I_ENode* const then = get_Then(i)) results.push_back(then);
  if (mElse) results.push_back(mElse.get());
  I_Localizable* found = nullptr;
  bool varying = false;
  for (I_ENode* result : results) {
    bool const constant = result->get_Stability() == kStability_Constant;
    if (constant && (found || varying)) continue;
    I_Localizable* const own = result->get_Localizable();
    if (!own) continue;
    if (!found || (!constant && !varying)) {
      found = own;
      varying = !constant;
    } else if (!SameCollation(*found, *own)) {
      return nullptr;
    }
  }
  mLocalizable = found;
  return mLocalizable;
}

// ---- notifications handed to every operand

void ENode_Func_Case::put_ValueSource(void* source) {
  ForEachOperand([source](I_ENode& node) { node.put_ValueSource(source); });
}
void ENode_Func_Case::put_ValueLoaded(bool loaded) {
  ForEachOperand([loaded](I_ENode& node) { node.put_ValueLoaded(loaded); });
}
void ENode_Func_Case::BindJoinRow(std::span<uint32_t const> row) {
  ForEachOperand([row](I_ENode& node) { node.BindJoinRow(row); });
}
void ENode_Func_Case::ComputeAggregate(void* first, void* second) {
  ForEachOperand([first, second](I_ENode& node) { node.ComputeAggregate(first, second); });
}
std::unique_ptr<LockConflict> ENode_Func_Case::LockRecords(smart_ptr<I_Set> set, ELockKind kind,
                                                           uint32_t owner) {
  std::vector<I_ENode*> locked;
  std::unique_ptr<LockConflict> conflict;
  ForEachOperand([&](I_ENode& node) {
    if (conflict) return;
    conflict = node.LockRecords(set, kind, owner);
    if (!conflict) locked.push_back(&node);
  });
  if (conflict)
    for (auto it = locked.rbegin(); it != locked.rend(); ++it) (*it)->UnlockRecords(set, owner);
  return conflict;
}

bool ENode_Func_Case::UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) {
  bool all = true;
  ForEachOperand([&](I_ENode& node) { all = node.UnlockRecords(set, owner) && all; });
  return all;
}

void ENode_Func_Case::put_RecordSet(I_Set* set) {
  ForEachOperand([set](I_ENode& node) { node.put_RecordSet(set); });
}
void ENode_Func_Case::put_RecordSet2(I_Set* set) {
  ForEachOperand([set](I_ENode& node) { node.put_RecordSet2(set); });
}
void ENode_Func_Case::put_TableRecordSet(I_Table* table, I_Set* set) {
  ForEachOperand([table, set](I_ENode& node) { node.put_TableRecordSet(table, set); });
}
void ENode_Func_Case::put_TableRecordSet2(I_Table* table, I_Set* set) {
  ForEachOperand([table, set](I_ENode& node) { node.put_TableRecordSet2(table, set); });
}
void ENode_Func_Case::CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) {
  ForEachOperand([&sequences](I_ENode& node) { node.CollectSequences(sequences); });
}
void ENode_Func_Case::Reset() {
  ForEachOperand([](I_ENode& node) { node.Reset(); });
}
bool ENode_Func_Case::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  bool covered = true;
  ForEachOperand([&](I_ENode& node) { covered = covered && node.IsCoveredByFields(fields); });
  return covered;
}
void ENode_Func_Case::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  ForEachOperand([&fields](I_ENode& node) { node.CollectFields(fields); });
}

String ENode_Func_Case::get_TextBelowStability(int32_t level) {
  String text;
  ForEachOperand([&text, level](I_ENode& node) {
    if (text.isEmpty()) text = node.get_TextBelowStability(level);
  });
  return text;
}

// ---- printing

void ENode_Func_Case::PrintJoinIndex(I_OStream& stream) {
  ENode_Func::PrintJoinIndex(stream);
  stream.IndentRight();
  if (get_HasSwitch()) {
    PrintNodeText(stream, "Switch");
    stream.IndentRight();
    PrintTree(stream, get_Switch());
    stream.IndentLeft();
  }
  PrintNodeText(stream, "When_Array");
  stream.IndentRight();
  DumpWhens(stream);
  stream.IndentLeft();
  PrintNodeText(stream, "Then_Array");
  stream.IndentRight();
  DumpNodeArray(stream, mThens.get());
  stream.IndentLeft();
  PrintNodeText(stream, "Else");
  stream.IndentRight();
  PrintTree(stream, mElse.get());
  stream.IndentLeft();
  stream.IndentLeft();
}

// ---- preprocessing

void ENode_Func_Case::PreprocessInPlace(smart_ptr<I_ENode>& node, Environment* environment) {
  if (!node) return;
  if (smart_ptr<I_ENode> replacement = node->Preprocess_alg(environment)) node = std::move(replacement);
}

void ENode_Func_Case::CheckAgrees(ResultType expected, ResultType type, char const* position) const {
  if (type == kResult_NULL || type == expected) return;
  throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mName, position);
}

void ENode_Func_Case::TakeBranchType(ResultType type, char const* position) {
  if (mResultType == kResult_NULL)
    mResultType = type;
  else
    CheckAgrees(mResultType, type, position);
}

void ENode_Func_Case::PreprocessClauses(Environment* environment,
                                        std::function<void(uint32_t)> const& preprocessWhen) {
  uint32_t const whens = get_WhenCount();
  if (whens != get_ThenCount())
    throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, mName, "when clauses MUST BE equal to then clauses");
  if (whens == 0) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, mName);
  for (uint32_t i = 1; i <= whens; ++i) {
    preprocessWhen(i);
    PreprocessInPlace(mThens->get_ItemAt(i), environment);
  }
  PreprocessInPlace(mElse, environment);
  std::vector<I_ENode*> const results = Results();
  if (MakesVariant(results)) {
    mResultType = kResult_VARIANT;
  } else {
    mResultType = kResult_NULL;
    for (uint32_t i = 1; i <= whens; ++i) {
      I_ENode* const then = get_Then(i);
      TakeBranchType(then ? then->get_ResultType() : kResult_NULL, std::to_string(i).c_str());
    }
    if (mElse) TakeBranchType(mElse->get_ResultType(), "Else");
  }
  SettleByteResults(results);
  FindField();
  get_Localizable();
  if (!mLocalizable && environment && environment->get_Database()) {
    // Borrowed like every cached locale: the database outlives its statements.
    mLocalizable = static_cast<I_Localizable*>(
        environment->get_Database()->QueryInterface(static_cast<uint32_t>(kIID_Localizable)));
  }
}

// ---- simple CASE

ENode_Func_SimpleCase::ENode_Func_SimpleCase() : mWhens(new ArrayOfENodes(kClauseRoom)) {
  Describe("SimpleCase", kFuncCat_FlowControl, 3, kUnlimitedArgs,
           u"CASE value \n\tWHEN [compare-value]  THEN result \n\t[WHEN [compare-value] THEN result ...] "
           u"\n\t[ELSE result] \nEND ",
           u"Returns the result where value=compare-value. If there was no matching result value, the result "
           u"after ELSE is returned, or NULL if there is no ELSE part.");
}

ENode_Func_SimpleCase::ENode_Func_SimpleCase(ENode_Func_SimpleCase const& other)
    : I_Unknown(other), ENode_Func_Case(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneNode(mSwitch, other.mSwitch.get());
  registries.CloneENodeArray(other.mWhens.get(), mWhens);
  if (!mWhens) mWhens = smart_ptr<ArrayOfENodes>(new ArrayOfENodes(kClauseRoom));
}

smart_ptr<I_Node> ENode_Func_SimpleCase::Clone() const {
  // One pass over the base's operands and this class's, so that a node they
  // share stays shared in the copy.
  StClonePass pass(GetNodeCloneRegistries());
  return smart_ptr<I_Node>(new ENode_Func_SimpleCase(*this));
}

void ENode_Func_SimpleCase::AddClause(smart_ptr<I_ENode> when, smart_ptr<I_ENode> then) {
  mWhens->AddItem(std::move(when));
  AddThen(std::move(then));
}

I_ENode* ENode_Func_SimpleCase::get_When(uint32_t position) const {
  if (position == 0 || position > mWhens->get_Count()) return nullptr;
  return mWhens->get_ItemAt(position).get();
}

void ENode_Func_SimpleCase::put_When(uint32_t position, smart_ptr<I_ENode> when) {
  if (position != 0 && position <= mWhens->get_Count()) mWhens->get_ItemAt(position) = std::move(when);
}

void ENode_Func_SimpleCase::DumpWhens(I_OStream& stream) const {
  DumpNodeArray(stream, mWhens.get());
}

smart_ptr<I_ENode> ENode_Func_SimpleCase::Preprocess_alg(Environment* environment) {
  PreprocessInPlace(mSwitch, environment);
  ResultType const switchType = mSwitch ? mSwitch->get_ResultType() : kResult_NULL;
  PreprocessClauses(environment, [&](uint32_t i) {
    smart_ptr<I_ENode>& when = mWhens->get_ItemAt(i);
    PreprocessInPlace(when, environment);
    ResultType const type = when ? when->get_ResultType() : kResult_NULL;
    if (switchType != kResult_ENUM) CheckAgrees(switchType, type, std::to_string(i).c_str());
  });
  return nullptr;
}

I_ENode* ENode_Func_SimpleCase::FindBranch(uint32_t record) {
  if (mSwitch) {
    for (uint32_t i = 1; i <= mWhens->get_Count() && i <= get_ThenCount(); ++i) {
      I_ENode* const when = get_When(i);
      if (when == nullptr) continue;
      bool matches = false;
      switch (when->get_ResultType()) {
        case kResult_NULL:
        case kResult_INT:
        case kResult_DATETIME:
        case kResult_DATE:
        case kResult_TIME: {
          int64_t const value = mSwitch->get_LLong(record);
          bool const valueNull = mSwitch->get_IsNull();
          int64_t const compared = when->get_LLong(record);
          matches = !valueNull && !when->get_IsNull() && SameInteger(value, *mSwitch, compared, *when);
          break;
        }
        case kResult_MONEY: {
          // On the amounts: two of them above about 9.0e11 can be one double.
          int64_t const value = AmountOf(*mSwitch, record);
          bool const valueNull = mSwitch->get_IsNull();
          int64_t const compared = AmountOf(*when, record);
          matches = !valueNull && !when->get_IsNull() && value == compared;
          break;
        }
        case kResult_DOUBLE: {
          double const value = mSwitch->get_Double(record);
          bool const valueNull = mSwitch->get_IsNull();
          double const compared = when->get_Double(record);
          matches = !valueNull && !when->get_IsNull() && value == compared;
          break;
        }
        case kResult_STRING: {
          if (HoldsRawBytes(*mSwitch) && HoldsRawBytes(*when)) {
            ByteRun const value = ReadResultBytes(*mSwitch, record, 0);
            ByteRun const compared = ReadResultBytes(*when, record, 1);
            matches = !value.mIsNull && !compared.mIsNull && CompareRawBytes(value, compared) == 0;
            break;
          }
          String const value = mSwitch->get_String(record, -1);
          bool const valueNull = mSwitch->get_IsNull();
          String const compared = when->get_String(record, -1);
          matches = !valueNull && !when->get_IsNull() && value == compared;
          break;
        }
        default:
          break;
      }
      if (matches) return get_Then(i);
    }
  }
  return mElse.get();
}

// ---- searched CASE

ENode_Func_SearchedCase::ENode_Func_SearchedCase() : mWhens(new ArrayOfPredicates(kClauseRoom)) {
  Describe("SearchedCase", kFuncCat_Service, 2, kUnlimitedArgs,
           u"CASE \n\tWHEN [condition] THEN result \n\t[WHEN [condition] THEN result ...] \n\t[ELSE result] "
           u"\nEND",
           u"Returns the result for the first condition that is true. If there was no matching result value, "
           u"the result after ELSE is returned, or NULL if there is no ELSE part.");
}

ENode_Func_SearchedCase::ENode_Func_SearchedCase(ENode_Func_SearchedCase const& other)
    : I_Unknown(other), ENode_Func_Case(other) {
  ClonePredArray(GetNodeCloneRegistries(), other.mWhens.get(), mWhens);
  if (!mWhens) mWhens = smart_ptr<ArrayOfPredicates>(new ArrayOfPredicates(kClauseRoom));
}

smart_ptr<I_Node> ENode_Func_SearchedCase::Clone() const {
  StClonePass pass(GetNodeCloneRegistries());
  return smart_ptr<I_Node>(new ENode_Func_SearchedCase(*this));
}

void ENode_Func_SearchedCase::AddClause(smart_ptr<ENode_Pred> when, smart_ptr<I_ENode> then) {
  mWhens->AddItem(std::move(when));
  AddThen(std::move(then));
}

I_ENode* ENode_Func_SearchedCase::get_When(uint32_t position) const {
  if (position == 0 || position > mWhens->get_Count()) return nullptr;
  return mWhens->get_ItemAt(position).get();
}

void ENode_Func_SearchedCase::DumpWhens(I_OStream& stream) const {
  DumpNodeArray(stream, mWhens.get());
}

smart_ptr<I_ENode> ENode_Func_SearchedCase::Preprocess_alg(Environment* environment) {
  PreprocessClauses(environment, [&](uint32_t i) {
    smart_ptr<ENode_Pred>& when = mWhens->get_ItemAt(i);
    if (!when) return;
    smart_ptr<I_ENode> replacement = when->Preprocess_alg(environment);
    if (!replacement) return;
    auto* predicate = dynamic_cast<ENode_Pred*>(replacement.get());
    if (predicate == nullptr)
      throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mName, std::to_string(i).c_str());
    when = smart_ptr<ENode_Pred>(predicate);
  });
  return nullptr;
}

I_ENode* ENode_Func_SearchedCase::FindBranch(uint32_t record) {
  for (uint32_t i = 1; i <= mWhens->get_Count() && i <= get_ThenCount(); ++i) {
    ENode_Pred* const when = mWhens->get_ItemAt(i).get();
    if (when != nullptr && when->get_LLong(record) != 0) return get_Then(i);
  }
  return mElse.get();
}

}  // namespace tqr
