#include "zkernel/sql/functions/conditional/conditional_functions.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/functions/conditional/evaluation_forms.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/foundation/errors/exception.h"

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

// ---- the common part

namespace {

I_ENode const* FirstArrayArgument(ENode_Func const& node) {
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i)
    if (I_ENode const* argument = node.get_Arg(i);
        argument && argument->get_ResultType() == I_ENode::kResult_ARRAY)
      return argument;
  return nullptr;
}

}  // namespace

bool MakesVariant(std::span<I_ENode* const> results) {
  // The others are asked for bytes only beside a VARIANT: the question may
  // read a result.
  if (std::none_of(results.begin(), results.end(), [](I_ENode* result) {
        return result && result->get_ResultType() == I_ENode::kResult_VARIANT;
      }))
    return false;
  for (I_ENode* result : results) {
    if (!result || result->get_ResultType() == I_ENode::kResult_NULL) continue;
    if (HoldsRawBytes(*result)) return false;
    switch (result->get_ResultType()) {
      case I_ENode::kResult_VARIANT:
      case I_ENode::kResult_STRING:
      case I_ENode::kResult_INT:
      case I_ENode::kResult_DOUBLE:
      case I_ENode::kResult_DATETIME:
      case I_ENode::kResult_DATE:
      case I_ENode::kResult_TIME:
      case I_ENode::kResult_MONEY:
        break;
      default:
        return false;
    }
  }
  return true;
}

smart_ptr<I_Type> SharedEnumeration(std::span<I_ENode const* const> results) {
  smart_ptr<I_Type> shared;
  for (I_ENode const* result : results) {
    if (!result || result->get_ResultType() == I_ENode::kResult_NULL) continue;
    if (result->get_ResultType() != I_ENode::kResult_ENUM) return nullptr;
    smart_ptr<I_Type> type = result->get_UserType();
    if (!type || (shared && shared.get() != type.get())) return nullptr;
    shared = std::move(type);
  }
  return shared;
}

smart_ptr<I_Type_Enumerated> EnumerationBesideTexts(ENode_Func const& node) {
  std::vector<I_ENode const*> items;
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i)
    if (I_ENode const* argument = node.get_Arg(i);
        argument && argument->get_ResultType() != I_ENode::kResult_STRING)
      items.push_back(argument);
  smart_ptr<I_Type> const shared = SharedEnumeration(items);
  if (!shared) return nullptr;
  return smart_ptr<I_Type_Enumerated>(
      static_cast<I_Type_Enumerated*>(shared->QueryInterface(I_Type_Enumerated::kInterfaceId)));
}

smart_ptr<I_Type> ENode_Func_Conditional::get_UserType() const {
  if (get_ResultType() != kResult_ENUM) return ENode_Func::get_UserType();
  std::vector<I_ENode const*> results;
  for (uint32_t i = get_FirstResult(); i <= get_LastResult() && i <= get_ArgCount(); ++i)
    results.push_back(get_Arg(i));
  return SharedEnumeration(results);
}

I_ENode::ResultType ENode_Func_Conditional::get_ElementResultType() const {
  I_ENode const* array = FirstArrayArgument(*this);
  return array ? array->get_ElementResultType() : ENode_Func::get_ElementResultType();
}

uint32_t ENode_Func_Conditional::get_ElementCount() const {
  I_ENode const* array = FirstArrayArgument(*this);
  return array ? array->get_ElementCount() : ENode_Func::get_ElementCount();
}

smart_ptr<I_ENode> ENode_Func_Conditional::Preprocess_alg(Environment* environment) {
  ENode_Func::Preprocess_alg(environment);
  std::vector<I_ENode*> results;
  for (uint32_t i = get_FirstResult(); i <= get_LastResult() && i <= get_ArgCount(); ++i)
    results.push_back(get_Arg(i));
  SettleByteResults(results);
  return nullptr;
}

uint8_t const* ENode_Func_Conditional::get_Bytes(uint32_t record) {
  if (!get_HoldsRawBytes()) return nullptr;
  ByteRun const run = ReadBytes(record);
  mIsNull = run.mIsNull;
  return KeepBytes(run);
}

uint32_t ENode_Func_Conditional::get_StorageValueType(uint32_t* length,
                                                      smart_ptr<PropertyContainer>* properties) {
  if (get_HoldsRawBytes()) return ByteStorageType(length);
  return ENode_Func::get_StorageValueType(length, properties);
}

void ENode_Func_Conditional::InitStringKind() {
  mStringKind = kStringKind_Fixed;
  // The chosen result's bytes are as long as they are.
  if (get_HoldsRawBytes()) {
    mStringKind = kStringKind_Variable;
    return;
  }
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_StringKind() == kStringKind_Variable) mStringKind = kStringKind_Variable;
}

int32_t ENode_Func_Conditional::CalcStringLength(uint32_t record) {
  if (get_HoldsRawBytes()) {
    get_Bytes(record);
    return get_KeptCount();
  }
  int32_t longest = 0;
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) longest = std::max(longest, mArgs[i]->get_MaxStringLength(record));
  return longest;
}

I_ENode::ResultType ENode_Func_Conditional::FirstArgumentType() {
  mResultType = kResult_NULL;
  for (uint16_t i = 0; i < mArgCount && mResultType == kResult_NULL; ++i)
    if (mArgs[i]) mResultType = mArgs[i]->get_ResultType();
  return mResultType;
}

void ENode_Func_Conditional::CheckAgrees(ResultType type, char const* position) const {
  if (type == kResult_NULL || mResultType == kResult_ENUM || type == mResultType) return;
  throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mName, position);
}

void RefuseItemsBesideVariant(std::span<I_ENode* const> results) {
  bool item = false;
  bool variant = false;
  for (I_ENode const* result : results) {
    I_ENode::ResultType const type = result ? result->get_ResultType() : I_ENode::kResult_NULL;
    item = item || type == I_ENode::kResult_ENUM;
    variant = variant || type == I_ENode::kResult_VARIANT;
  }
  if (item && variant) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Enum-type value as Variant");
}

void ENode_Func_Conditional::RefuseItemsBesideVariant() const {
  std::vector<I_ENode*> results;
  for (uint32_t i = get_FirstResult(); i <= get_LastResult() && i <= get_ArgCount(); ++i)
    results.push_back(get_Arg(i));
  tqr::RefuseItemsBesideVariant(results);
}

// ---- IF

ENode_Func_If::ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue,
                             smart_ptr<I_ENode> otherwise)
    : ENode_Func_Conditional(std::move(condition), std::move(whenTrue), std::move(otherwise)) {
  Describe("IF", kFuncCat_FlowControl, 3, 3, u"expr1,expr2,expr3",
           u"if (TRUE, expr1, expr2) => expr1;\tif (FALSE, expr1, expr2) => expr2");
}

smart_ptr<I_Node> ENode_Func_If::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_If(*this));
}

I_ENode* ENode_Func_If::Branch(uint32_t record, bool byLong) {
  I_ENode* const condition = get_Arg(1);
  if (condition == nullptr) return get_Arg(3);
  bool chosen = false;
  if (byLong) {
    chosen = condition->get_Long(record) != 0;
  } else {
    int64_t const truth = condition->get_LLong(record);
    chosen = !condition->get_IsNull() && truth != 0;
  }
  return get_Arg(chosen ? 2 : 3);
}

int32_t ENode_Func_If::get_Long(uint32_t record) {
  return ReadChosen(LongForm{record}, Branch(record, true), mIsNull);
}
uint32_t ENode_Func_If::get_ValueType() const {
  if (get_HoldsRawBytes()) return ByteStorageType(nullptr);
  if (get_ResultType() == kResult_VARIANT) return mValueType;
  I_ENode const* whenTrue = get_Arg(2);
  I_ENode const* otherwise = get_Arg(3);
  bool const anyUnsigned = (whenTrue && IsUnsigned64(*whenTrue)) || (otherwise && IsUnsigned64(*otherwise));
  bool const noNegative =
      (!whenTrue || HoldsNoNegative(*whenTrue)) && (!otherwise || HoldsNoNegative(*otherwise));
  return anyUnsigned && noNegative ? kTypeULLong : mValueType;
}

I_ENode::ResultType ENode_Func_If::CalcResultType() {
  I_ENode const* const branches[] = {get_Arg(2), get_Arg(3)};
  if (!SharedEnumeration(branches)) return ENode_Func_Conditional::CalcResultType();
  mResultType = kResult_ENUM;
  return mResultType;
}

smart_ptr<I_ENode> ENode_Func_If::Preprocess_alg(Environment* environment) {
  ENode_Func_Conditional::Preprocess_alg(environment);
  RefuseItemsBesideVariant();
  return nullptr;
}

int64_t ENode_Func_If::get_LLong(uint32_t record) {
  return ReadChosen(IntegerFormOf(*this, record, mHeldUnsigned), Branch(record, false), mIsNull);
}
double ENode_Func_If::get_Double(uint32_t record) {
  return ReadChosen(DoubleForm{record}, Branch(record, false), mIsNull);
}
int64_t ENode_Func_If::get_Amount(uint32_t record) {
  return ReadChosen(AmountForm{record}, Branch(record, false), mIsNull);
}
char16_t* ENode_Func_If::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return ReadChosen(CharsForm{record, buffer, capacity}, Branch(record, false), mIsNull);
}
String ENode_Func_If::get_String(uint32_t record, int32_t maxLength) {
  return ReadChosen(StringForm{record, maxLength}, Branch(record, false), mIsNull);
}
smart_ptr<I_Value> ENode_Func_If::get_Array(uint32_t record) {
  return ReadChosen(ArrayForm{record}, Branch(record, false), mIsNull);
}
smart_ptr<I_Value> ENode_Func_If::get_Variant(uint32_t record) {
  return ReadChosen(VariantForm{record}, Branch(record, false), mIsNull);
}
ByteRun ENode_Func_If::ReadBytes(uint32_t record) {
  return ReadChosen(BytesForm{record, this}, Branch(record, false), mIsNull);
}

// ---- IFNULL

ENode_Func_IfNull::ENode_Func_IfNull() {
  DescribeIfNull();
}

ENode_Func_IfNull::ENode_Func_IfNull(smart_ptr<I_ENode> value, smart_ptr<I_ENode> replacement)
    : ENode_Func_Conditional(std::move(value), std::move(replacement)) {
  DescribeIfNull();
}

void ENode_Func_IfNull::DescribeIfNull() {
  Describe("IFNULL", kFuncCat_Service, 2, 2, u"expr1,expr2",
           u"If expr1 is not NULL, IFNULL() returns expr1, else it returns expr2. IFNULL() returns a numeric "
           u"or string value, depending on the context in which it is used.");
}

smart_ptr<I_Node> ENode_Func_IfNull::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_IfNull(*this));
}

template <class Form>
auto ENode_Func_IfNull::Evaluate(Form const& form) {
  auto value = ReadChosen(form, get_Arg(1), mIsNull);
  if (!mIsNull) return value;
  return ReadChosen(form, get_Arg(2), mIsNull);
}

int32_t ENode_Func_IfNull::get_Long(uint32_t record) {
  return Evaluate(LongForm{record});
}
int64_t ENode_Func_IfNull::get_LLong(uint32_t record) {
  return Evaluate(IntegerFormOf(*this, record, mHeldUnsigned));
}
double ENode_Func_IfNull::get_Double(uint32_t record) {
  return Evaluate(DoubleForm{record});
}
int64_t ENode_Func_IfNull::get_Amount(uint32_t record) {
  return Evaluate(AmountForm{record});
}
char16_t* ENode_Func_IfNull::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return Evaluate(CharsForm{record, buffer, capacity});
}
String ENode_Func_IfNull::get_String(uint32_t record, int32_t maxLength) {
  return Evaluate(StringForm{record, maxLength});
}
smart_ptr<I_Value> ENode_Func_IfNull::get_Array(uint32_t record) {
  return Evaluate(ArrayForm{record});
}
smart_ptr<I_Value> ENode_Func_IfNull::get_Variant(uint32_t record) {
  return Evaluate(VariantForm{record});
}
ByteRun ENode_Func_IfNull::ReadBytes(uint32_t record) {
  return Evaluate(BytesForm{record, this});
}
smart_ptr<I_ENode> ENode_Func_IfNull::Preprocess_alg(Environment* environment) {
  ENode_Func_Conditional::Preprocess_alg(environment);
  RefuseItemsBesideVariant();
  return nullptr;
}

uint32_t ENode_Func_IfNull::get_ValueType() const {
  return get_HoldsRawBytes() ? ByteStorageType(nullptr) : ReturnedArgsValueType(*this, 2);
}

// ---- NULLIF

ENode_Func_NullIf::ENode_Func_NullIf(smart_ptr<I_ENode> value, smart_ptr<I_ENode> compared)
    : ENode_Func_Conditional(std::move(value), std::move(compared)) {
  Describe("NullIF", kFuncCat_Service, 2, 2, u"arg_condition, arg_value_on_true", u"");
}

ENode_Func_NullIf::ENode_Func_NullIf(ENode_Func_NullIf const& other)
    : I_Unknown(other), ENode_Func_Conditional(other) {}

smart_ptr<I_Node> ENode_Func_NullIf::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_NullIf(*this));
}

I_ENode::ResultType ENode_Func_NullIf::CalcResultType() {
  return FirstArgumentType();
}

smart_ptr<I_ENode> ENode_Func_NullIf::Preprocess_alg(Environment* environment) {
  ENode_Func_Conditional::Preprocess_alg(environment);
  CalcResultType();
  CheckAgrees(mArgs[1]->get_ResultType(), "2");
  return nullptr;
}

bool ENode_Func_NullIf::ComparesItems() const {
  I_ENode const* const first = get_Arg(1);
  I_ENode const* const second = get_Arg(2);
  return first && second && first->get_ResultType() == kResult_ENUM &&
         second->get_ResultType() == kResult_STRING;
}

bool ENode_Func_NullIf::SameItemOrNull(uint32_t record) {
  I_ENode& first = *get_Arg(1);
  I_ENode& second = *get_Arg(2);
  bool unknown = false;
  CmpOperands const operands{first, second, record, true, nullptr};
  return CmpEnum(first, second).Order(operands, unknown) == kOrder_Equal || unknown;
}

bool ENode_Func_NullIf::ComparesBytes() {
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  return first && second && get_HoldsRawBytes() && HoldsRawBytes(*second);
}

bool ENode_Func_NullIf::SameBytesOrNull(uint32_t record) {
  ByteRun const value = ReadResultBytes(*get_Arg(1), record, 0);
  if (value.mIsNull) return true;
  ByteRun const compared = ReadResultBytes(*get_Arg(2), record, 1);
  return compared.mIsNull || CompareRawBytes(value, compared) == 0;
}

namespace {

// Whether the values two variants hold are equal as `=` tells them, texts by
// code units as NULLIF compares texts; values `=` cannot compare differ: of
// two variants it compares only numbers, amounts and texts, and dates and
// times with each other, so that a date beside a text is no date-time error.
bool SameHeldValues(smart_ptr<I_Value> value, smart_ptr<I_Value> compared) {
  smart_ptr<I_ENode> const left = MakeConstNodeFromValue(std::move(value));
  smart_ptr<I_ENode> const right = MakeConstNodeFromValue(std::move(compared));
  I_ENode::ResultType const leftType = left->get_ResultType();
  I_ENode::ResultType const rightType = right->get_ResultType();
  CmpKind const kind = GetCmpKind(leftType, rightType);
  if (kind == kCmp_Str) return left->get_String(0, -1) == right->get_String(0, -1);
  if (MeetsDates(leftType, rightType) ? !ComparesHeldDates(leftType, rightType)
                                      : kind != kCmp_Int && kind != kCmp_Double && kind != kCmp_Money)
    return false;
  smart_ptr<I_ENode> const equal = MakeCmpPredicate(left, right, kPred_Equal, true);
  if (!equal) return false;
  bool const same = equal->get_Long(0) != 0;
  return same && !equal->get_IsNull();
}

}  // namespace

smart_ptr<I_Value> ENode_Func_NullIf::get_Variant(uint32_t record) {
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  if (first == nullptr || second == nullptr) return Null(smart_ptr<I_Value>());
  smart_ptr<I_Value> value = MakeVariantFromNode(*first, record);
  smart_ptr<I_Value> compared = MakeVariantFromNode(*second, record);
  if (!value || !compared || SameHeldValues(value, compared)) return Null(smart_ptr<I_Value>());
  mIsNull = false;
  return value;
}

smart_ptr<I_Value> ENode_Func_NullIf::HeldResult(uint32_t record) {
  smart_ptr<I_Value> const variant = get_Variant(record);
  auto const* held =
      variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
  smart_ptr<I_Value> value = held ? held->get_VariantValue() : nullptr;
  if (!value || value->get_IsNull()) return Null(smart_ptr<I_Value>());
  mIsNull = false;
  return value;
}

template <class Form>
auto ENode_Func_NullIf::Evaluate(Form const& form) {
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  if (first == nullptr || second == nullptr) return Null(Form::Nothing());
  if (ComparesItems() || ComparesBytes()) {
    if (ComparesItems() ? SameItemOrNull(form.mRecord) : SameBytesOrNull(form.mRecord))
      return Null(Form::Nothing());
    auto const value = form.Read(*first);
    if (first->get_IsNull()) return Null(Form::Nothing());
    mIsNull = false;
    return value;
  }
  auto const value = form.Read(*first);
  bool const firstNull = first->get_IsNull();
  auto const compared = form.Read(*second);
  if (firstNull || second->get_IsNull() || value == compared) return Null(Form::Nothing());
  mIsNull = false;
  return value;
}

int32_t ENode_Func_NullIf::get_Long(uint32_t record) {
  if (mResultType == kResult_VARIANT) {
    smart_ptr<I_Value> const held = HeldResult(record);
    return held ? held->get_Long() : 0;
  }
  return Evaluate(LongForm{record});
}
int64_t ENode_Func_NullIf::get_LLong(uint32_t record) {
  if (mResultType == kResult_VARIANT) {
    smart_ptr<I_Value> const held = HeldResult(record);
    return held ? held->get_LLong() : 0;
  }
  // By number, not by bits; and the compared value is never returned, so an
  // unsigned one above 2^63 beside a signed first argument is no overflow.
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  if (first == nullptr || second == nullptr) return Null(int64_t{0});
  if (ComparesItems() || ComparesBytes()) return Evaluate(LLongForm{record, !IsUnsigned64(*this)});
  int64_t const value = LLongForm{record, !IsUnsigned64(*this)}.Read(*first);
  bool const firstNull = first->get_IsNull();
  int64_t const compared = second->get_LLong(record);
  if (firstNull || second->get_IsNull() || SameInteger(value, *first, compared, *second))
    return Null(int64_t{0});
  mIsNull = false;
  return value;
}
double ENode_Func_NullIf::get_Double(uint32_t record) {
  if (mResultType == kResult_VARIANT) {
    smart_ptr<I_Value> const held = HeldResult(record);
    return held ? held->get_Double() : 0.0;
  }
  // Integers are told equal by number: read as doubles, two 64-bit numbers
  // apart by less than the reals' step beyond 2^53 were one, so that
  // NULLIF(9223372036854775807, 9223372036854775806) >= 0.0 was NULL.
  if (get_ResultType() == kResult_INT) {
    int64_t const value = get_LLong(record);
    if (mIsNull) return 0.0;
    return IsUnsigned64(*this) ? static_cast<double>(static_cast<uint64_t>(value))
                               : static_cast<double>(value);
  }
  return Evaluate(DoubleForm{record});
}
int64_t ENode_Func_NullIf::get_Amount(uint32_t record) {
  // The compared argument is MONEY too (or NULL), compared on its amount.
  return Evaluate(AmountForm{record});
}
String ENode_Func_NullIf::get_String(uint32_t record, int32_t maxLength) {
  if (mResultType == kResult_VARIANT) {
    smart_ptr<I_Value> const held = HeldResult(record);
    if (!held) return String();
    return ColumnTextOf(*held, maxLength);
  }
  return Evaluate(StringForm{record, maxLength});
}

char16_t* ENode_Func_NullIf::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  if (first == nullptr || second == nullptr) return Null<char16_t*>(nullptr);
  if (mResultType == kResult_VARIANT) {
    String const text = get_String(record, capacity);
    if (mIsNull || buffer == nullptr || capacity < 0) return nullptr;
    int32_t const count = std::min(text.length(), capacity);
    std::copy_n(text.c_str(), count, buffer);
    buffer[count] = 0;
    return buffer + count;
  }
  if (ComparesItems() || ComparesBytes()) return Evaluate(CharsForm{record, buffer, capacity});
  // Each text is read whole into a buffer of its own, so that the two can be
  // compared before anything reaches the caller's buffer.
  auto readWhole = [record](I_ENode& node, std::vector<char16_t>& text) -> char16_t* {
    size_t const room = static_cast<size_t>(std::max(node.get_MaxStringLength(record), 0)) + 1;
    if (text.size() < room) text.resize(room);
    char16_t* const end = node.CopyString(record, text.data(), static_cast<int32_t>(room - 1));
    if (end != nullptr) *end = 0;
    return end;
  };
  char16_t* const firstEnd = readWhole(*first, mFirstText);
  bool const firstNull = first->get_IsNull() || firstEnd == nullptr;
  char16_t* const secondEnd = readWhole(*second, mSecondText);
  bool const secondNull = second->get_IsNull() || secondEnd == nullptr;
  if (firstNull || secondNull) return Null<char16_t*>(nullptr);
  std::u16string_view const a(mFirstText.data(), static_cast<size_t>(firstEnd - mFirstText.data()));
  std::u16string_view const b(mSecondText.data(), static_cast<size_t>(secondEnd - mSecondText.data()));
  if (a == b) return Null<char16_t*>(nullptr);
  mIsNull = false;
  if (buffer == nullptr || capacity < 0) return nullptr;
  size_t const count = std::min(a.size(), static_cast<size_t>(capacity));
  std::copy_n(a.data(), count, buffer);
  buffer[count] = 0;
  return buffer + count;
}

uint32_t ENode_Func_NullIf::get_ValueType() const {
  return get_HoldsRawBytes() ? ByteStorageType(nullptr) : ReturnedArgsValueType(*this, 1);
}

ByteRun ENode_Func_NullIf::ReadBytes(uint32_t record) {
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  if (first == nullptr || second == nullptr) return BytesForm::Nothing();
  if (ComparesBytes()) {
    // The bytes compared are the ones given: read again, a correlated
    // subquery would run again.
    ByteRun const value = ReadResultBytes(*first, record, 0);
    if (value.mIsNull) return BytesForm::Nothing();
    ByteRun const compared = ReadResultBytes(*second, record, 1);
    if (compared.mIsNull || CompareRawBytes(value, compared) == 0) return BytesForm::Nothing();
    return value;
  }
  // Beside a text the text forms decide, as `=` compares the two.
  CopyString(record, nullptr, -1);
  if (mIsNull) return BytesForm::Nothing();
  return ReadChosen(BytesForm{record, this}, first, mIsNull);
}

smart_ptr<I_Value> ENode_Func_NullIf::get_Array(uint32_t record) {
  I_ENode* const first = get_Arg(1);
  I_ENode* const second = get_Arg(2);
  if (first == nullptr || second == nullptr) return Null(smart_ptr<I_Value>());
  bool unknown = false;
  CmpOperands const operands{*first, *second, record, true, nullptr};
  if (CmpArray(*first, *second).Order(operands, unknown) == kOrder_Equal || unknown)
    return Null(smart_ptr<I_Value>());
  smart_ptr<I_Value> value = first->get_Array(record);
  mIsNull = first->get_IsNull();
  return value;
}

// ---- COALESCE

ENode_Func_Coalesce::ENode_Func_Coalesce(smart_ptr<ArrayOfENodes> arguments) {
  Describe("Coalesce", kFuncCat_Service, 2, kUnlimitedArgs, u"arg1, arg2 [, ... , argN]", u"");
  TakeArgumentList(arguments.get());
}

smart_ptr<I_Node> ENode_Func_Coalesce::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Coalesce(*this));
}

bool ENode_Func_Coalesce::MakesVariant() const {
  std::vector<I_ENode*> results;
  for (uint16_t i = 0; i < mArgCount; ++i) results.push_back(mArgs[i].get());
  return tqr::MakesVariant(results);
}

I_ENode::ResultType ENode_Func_Coalesce::CalcResultType() {
  if (!MakesVariant()) return FirstArgumentType();
  mResultType = kResult_VARIANT;
  return mResultType;
}

smart_ptr<I_ENode> ENode_Func_Coalesce::Preprocess_alg(Environment* environment) {
  ENode_Func_Conditional::Preprocess_alg(environment);
  CalcResultType();
  if (mResultType == kResult_VARIANT && MakesVariant()) return nullptr;
  for (uint16_t i = 1; i < mArgCount; ++i)
    CheckAgrees(mArgs[i]->get_ResultType(), std::to_string(i + 1).c_str());
  // An ENUM result takes any later type, and a VARIANT would be read as an item.
  RefuseItemsBesideVariant();
  if (mResultType == kResult_ENUM) {
    if (HasTextColumn())
      mResultType = kResult_STRING;
    else
      TakeTextsAsItems();
  }
  return nullptr;
}

bool ENode_Func_Coalesce::HasTextColumn() const {
  for (uint16_t i = 1; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_ResultType() == kResult_STRING &&
        mArgs[i]->get_Stability() != kStability_Constant)
      return true;
  return false;
}

void ENode_Func_Coalesce::TakeTextsAsItems() {
  smart_ptr<I_Type_Enumerated> const enumeration = EnumerationBesideTexts(*this);
  if (!enumeration) return;
  for (uint16_t i = 0; i < mArgCount; ++i) {
    I_ENode* const text = mArgs[i].get();
    if (!text || text->get_ResultType() != kResult_STRING || text->get_Stability() != kStability_Constant)
      continue;
    uint32_t const item = GetEnumOperand(*text, enumeration.get(), 0);
    if (text->get_IsNull()) continue;
    mArgs[i] = smart_ptr<I_ENode>(new ENode_Enum(enumeration, static_cast<uint16_t>(item)));
  }
}

template <class Form>
auto ENode_Func_Coalesce::Evaluate(Form const& form) {
  for (uint32_t i = 1; i <= mArgCount; ++i) {
    auto value = ReadChosen(form, get_Arg(i), mIsNull);
    if (!mIsNull) return value;
  }
  return Null(Form::Nothing());
}

int32_t ENode_Func_Coalesce::get_Long(uint32_t record) {
  return Evaluate(LongForm{record});
}
int64_t ENode_Func_Coalesce::get_LLong(uint32_t record) {
  return Evaluate(IntegerFormOf(*this, record, mHeldUnsigned));
}
double ENode_Func_Coalesce::get_Double(uint32_t record) {
  return Evaluate(DoubleForm{record});
}
int64_t ENode_Func_Coalesce::get_Amount(uint32_t record) {
  return Evaluate(AmountForm{record});
}
char16_t* ENode_Func_Coalesce::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return Evaluate(CharsForm{record, buffer, capacity});
}
String ENode_Func_Coalesce::get_String(uint32_t record, int32_t maxLength) {
  return Evaluate(StringForm{record, maxLength});
}
smart_ptr<I_Value> ENode_Func_Coalesce::get_Array(uint32_t record) {
  return Evaluate(ArrayForm{record});
}
smart_ptr<I_Value> ENode_Func_Coalesce::get_Variant(uint32_t record) {
  return Evaluate(VariantForm{record});
}
ByteRun ENode_Func_Coalesce::ReadBytes(uint32_t record) {
  return Evaluate(BytesForm{record, this});
}
uint32_t ENode_Func_Coalesce::get_ValueType() const {
  return get_HoldsRawBytes() ? ByteStorageType(nullptr) : ReturnedArgsValueType(*this, get_ArgCount());
}

}  // namespace tqr
