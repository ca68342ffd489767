#include "zkernel/sql/functions/base/enode_func.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/startup/kernel_globals.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {

namespace {

using RT = I_ENode::ResultType;

// The NULL node of a missing argument.
class ENode_NullArgument final : public ENode {
 public:
  ENode_NullArgument() : ENode(kENode_Plain) { mIsNull = true; }
  smart_ptr<I_Node> Clone() const override { return new ENode_NullArgument(*this); }

 private:
  ENode_NullArgument(ENode_NullArgument const&) = default;
};

smart_ptr<I_ENode> OrNullArgument(smart_ptr<I_ENode> node) {
  return node ? std::move(node) : MakeNullArgument();
}

// One locale is not yet one collation: a strength set on one column alone
// makes its texts compare otherwise.
bool SameLocale(I_Localizable* first, I_Localizable* second) {
  if (first == second) return true;
  return first != nullptr && second != nullptr && SameCollation(*first, *second);
}

smart_ptr<I_Value> NullableValue(uint32_t type) {
  return smart_ptr<I_Value>(internal::CreateValue(type, internal::kValueNullable));
}

}  // namespace

I_ENode::ResultType PromoteResultType(RT current, RT argument) {
  // The kernel's table of combined operand kinds is the promotion table.
  return static_cast<RT>(CombineOperandKinds(current, argument));
}

smart_ptr<I_ENode> MakeNullArgument() {
  return smart_ptr<I_ENode>(new ENode_NullArgument());
}

// ---- construction

ENode_Func::ENode_Func() : ENode(kENode_Function) {}

ENode_Func::ENode_Func(smart_ptr<I_ENode> arg1) : ENode(kENode_Function) {
  mArgs[0] = OrNullArgument(std::move(arg1));
  mArgCount = mArgCapacity = 1;
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2) : ENode(kENode_Function) {
  mArgs[0] = OrNullArgument(std::move(arg1));
  mArgs[1] = OrNullArgument(std::move(arg2));
  mArgCount = mArgCapacity = 2;
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3)
    : ENode(kENode_Function) {
  mArgs[0] = OrNullArgument(std::move(arg1));
  mArgs[1] = OrNullArgument(std::move(arg2));
  mArgs[2] = OrNullArgument(std::move(arg3));
  mArgCount = mArgCapacity = 3;
}

ENode_Func::ENode_Func(smart_ptr<ArrayOfENodes> arguments) : ENode(kENode_Function) {
  TakeArgumentList(arguments.get());
}

ENode_Func::ENode_Func(ENode_Func const& other)
    : I_Unknown(other),
      ENode(other),
      I_FuncNode(),
      mArgCount(other.mArgCount),
      mArgCapacity(other.mArgCount),
      mName(other.mName),
      mCategory(other.mCategory),
      mExpectedArgCount(other.mExpectedArgCount),
      mArgsText(other.mArgsText),
      mHelpText(other.mHelpText),
      mOwnedTexts(other.mOwnedTexts ? std::make_unique<OwnedTexts>(*other.mOwnedTexts) : nullptr),
      mItemType(other.mItemType),
      mItemCount(other.mItemCount),
      mResultTypeComputed(other.mResultTypeComputed) {
  // A name of the original's own texts is read from the copy of them.
  if (other.mOwnedTexts && other.mName == other.mOwnedTexts->mName.c_str())
    mName = mOwnedTexts->mName.c_str();
  if (mArgCount == 0) return;
  if (mArgCount > kInlineArgs) {
    mHeapArgs = std::make_unique<smart_ptr<I_ENode>[]>(mArgCount);
    mArgs = mHeapArgs.get();
  }
  // One pass for all arguments, so that an argument given twice is cloned once.
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  for (uint16_t i = 0; i < mArgCount; ++i) registries.CloneNode(mArgs[i], other.mArgs[i].get());
}

ENode_Func::~ENode_Func() = default;

INTERFACE_ITEM const* ENode_Func::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Node::kInterfaceId, FaceOffset<I_Node>(this)},
                                          {I_ENode::kInterfaceId, FaceOffset<I_ENode>(this)},
                                          {0, 0}};
  return kTable;
}

void ENode_Func::Describe(char const* displayName, int32_t category, uint16_t minArgs, uint16_t maxArgs,
                          char16_t const* params, char16_t const* help) {
  mName = displayName ? displayName : "";
  mCategory = category;
  mExpectedArgCount = PackArgCounts(minArgs, maxArgs);
  mArgsText = params;
  mHelpText = help;
  if (mOwnedTexts) {
    mOwnedTexts->mArgsDescription = String(params);
    mOwnedTexts->mFuncDescription = String(help);
  }
}

void ENode_Func::PutOwnedName(std::string name) {
  OwnedTexts& texts = get_OwnedTexts();
  texts.mName = std::move(name);
  mName = texts.mName.c_str();
}

ENode_Func::OwnedTexts& ENode_Func::get_OwnedTexts() {
  if (!mOwnedTexts) {
    mOwnedTexts = std::make_unique<OwnedTexts>();
    mOwnedTexts->mArgsDescription = String(mArgsText);
    mOwnedTexts->mFuncDescription = String(mHelpText);
  }
  return *mOwnedTexts;
}

String ENode_Func::get_ArgsDescription() const {
  return mOwnedTexts ? mOwnedTexts->mArgsDescription : String(mArgsText);
}

String ENode_Func::get_FuncDescription() const {
  return mOwnedTexts ? mOwnedTexts->mFuncDescription : String(mHelpText);
}

String ENode_Func::get_ExtraText() const {
  return mOwnedTexts ? mOwnedTexts->mExtraText : String();
}

void ENode_Func::CheckArgCount(uint32_t count) const {
  CheckArgumentCount(mName, get_ExpectedArgCountMin(), get_ExpectedArgCountMax(), count);
}

// ---- arguments

I_ENode* ENode_Func::get_Arg(uint32_t position) const {
  if (position == 0 || position > mArgCount) return nullptr;
  return mArgs[position - 1].get();
}

void ENode_Func::GrowArgs() {
  ResizeArgs(mArgCount == 0 ? 3u : std::min<uint32_t>(2u * mArgCount, kUnlimitedArgs));
}

void ENode_Func::ResizeArgs(uint32_t capacity) {
  if (capacity > kInlineArgs) {
    auto grown = std::make_unique<smart_ptr<I_ENode>[]>(capacity);
    for (uint16_t i = 0; i < mArgCount; ++i) grown[i] = std::move(mArgs[i]);
    mHeapArgs = std::move(grown);
    mArgs = mHeapArgs.get();
  } else if (mArgs != mInlineArgs) {
    for (uint16_t i = 0; i < mArgCount; ++i) mInlineArgs[i] = std::move(mArgs[i]);
    mArgs = mInlineArgs;
    mHeapArgs = nullptr;
  }
  mArgCapacity = static_cast<uint16_t>(capacity);
}

void ENode_Func::AddArgument(smart_ptr<I_ENode> node) {
  // The count is 16 bits wide: one more would wrap it and lose the arguments.
  if (mArgCount == kUnlimitedArgs)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mName, std::to_string(kUnlimitedArgs).c_str());
  if (mArgCount == mArgCapacity) GrowArgs();
  mArgs[mArgCount] = OrNullArgument(std::move(node));
  ++mArgCount;
}

void ENode_Func::put_Arg(uint32_t position, smart_ptr<I_ENode> node) {
  if (position == 0) return;
  if (position > mArgCount) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a function argument past the last one");
  mArgs[position - 1] = OrNullArgument(std::move(node));
}

void ENode_Func::RemoveArgAt(uint32_t position) {
  if (position == 0 || position > mArgCount) return;
  for (uint32_t i = position; i < mArgCount; ++i) mArgs[i - 1] = std::move(mArgs[i]);
  mArgs[mArgCount - 1] = nullptr;
  --mArgCount;
}

uint32_t ENode_Func::IndexOfArg(I_ENode const* node) const {
  for (uint32_t i = 0; i < mArgCount; ++i)
    if (mArgs[i].get() == node) return i + 1;
  return 0;
}

void ENode_Func::RemoveArg(I_ENode const* node) {
  if (uint32_t const position = IndexOfArg(node)) RemoveArgAt(position);
}

void ENode_Func::TakeArguments(ArrayOfENodes const* arguments) {
  uint32_t const count = arguments ? arguments->get_Count() : 0;
  // The new list is made whole before the old one goes: the two may share
  // arguments, and the old ones may hold the array.
  smart_ptr<I_ENode> taken[kInlineArgs];
  std::unique_ptr<smart_ptr<I_ENode>[]> heap;
  if (count > kInlineArgs) heap = std::make_unique<smart_ptr<I_ENode>[]>(count);
  smart_ptr<I_ENode>* const target = heap ? heap.get() : taken;
  for (uint32_t i = 0; i < count; ++i) target[i] = OrNullArgument(arguments->get_ItemAt(i + 1));
  for (uint16_t i = 0; i < kInlineArgs; ++i) mInlineArgs[i] = std::move(taken[i]);
  mHeapArgs = std::move(heap);
  mArgs = mHeapArgs ? mHeapArgs.get() : mInlineArgs;
  mArgCount = mArgCapacity = static_cast<uint16_t>(count);
}

void ENode_Func::SetArguments(smart_ptr<FuncArguments> arguments) {
  CheckArgCount(arguments ? arguments->get_Count() : 0);
  TakeArgumentList(arguments.get());
}

void ENode_Func::TakeArgumentList(ArrayOfENodes const* arguments) {
  if (arguments && arguments->get_Count() > kUnlimitedArgs)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mName, std::to_string(kUnlimitedArgs).c_str());
  TakeArguments(arguments);
}

// ---- description

FuncInfo ENode_Func::get_Description() const {
  FuncInfo description;
  description.mName = mName;
  description.mCategory = static_cast<uint32_t>(mCategory);
  description.mResultTypeName = get_ExtraText();
  description.mHelp = get_FuncDescription();
  description.mMinArgs = get_ExpectedArgCountMin();
  description.mMaxArgs = get_ExpectedArgCountMax();
  description.mParams = get_ArgsDescription();
  return description;
}

void ENode_Func::put_Description(FuncInfo const& description) {
  PutOwnedName(description.mName);
  mCategory = static_cast<int32_t>(description.mCategory);
  OwnedTexts& texts = get_OwnedTexts();
  texts.mExtraText = description.mResultTypeName;
  texts.mFuncDescription = description.mHelp;
  mExpectedArgCount = PackArgCounts(description.mMinArgs, description.mMaxArgs);
  texts.mArgsDescription = description.mParams;
}

String ENode_Func::get_Name() const {
  return mOwnedTexts && !mOwnedTexts->mOriginName.isEmpty() ? mOwnedTexts->mOriginName : String(mName);
}

void ENode_Func::put_Name(String const& name) {
  get_OwnedTexts().mOriginName = name;
  PutOwnedName(name.isEmpty() ? std::string() : std::string(name.getBufferUtf8()));
}

void ENode_Func::put_ElementType(ResultType type, uint32_t count) {
  mItemType = type;
  mItemCount = count;
}

// ---- types and tree questions

I_ENode::ResultType ENode_Func::get_ResultType() const {
  if (mResultType != kResult_NULL) return mResultType;
  // The cache is the node's own business: computing it changes no value.
  auto* self = const_cast<ENode_Func*>(this);
  ResultType const type = self->CalcResultType();
  if (mResultType != kResult_NULL) self->mResultTypeComputed = true;
  return type;
}

I_ENode::ResultType ENode_Func::CalcResultType() {
  ResultType type = kResult_NULL;
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) type = PromoteResultType(type, mArgs[i]->get_ResultType());
  mResultType = type;
  return type;
}

int32_t ENode_Func::get_Stability() const {
  return StabilityOfArguments(*this);
}

JoinIndex ENode_Func::get_JoinIndex() const {
  return JoinIndexOfArguments(*this);
}

bool ENode_Func::get_HasFieldReference() const {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_HasFieldReference()) return true;
  return false;
}

bool ENode_Func::get_HasAggregate() const {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_HasAggregate()) return true;
  return false;
}

bool ENode_Func::get_HasWindowFunction() const {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_HasWindowFunction()) return true;
  return false;
}

bool ENode_Func::get_IsDirty() const {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_IsDirty()) return true;
  return false;
}

bool ENode_Func::UsesField(I_Field const* field) const {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->UsesField(field)) return true;
  return false;
}

smart_ptr<I_Table> ENode_Func::get_Table() const {
  if (mArgCount == 0) return nullptr;
  smart_ptr<I_Table> table = mArgs[0] ? mArgs[0]->get_Table() : nullptr;
  for (uint16_t i = 1; i < mArgCount; ++i) {
    if (!mArgs[i]) continue;
    smart_ptr<I_Table> const other = mArgs[i]->get_Table();
    if (other) {
      if (mArgs[i]->get_Stability() != kStability_Constant) table = nullptr;
    } else if (table) {
      table = nullptr;
    }
  }
  return table;
}

void ENode_Func::ComputeAggregate(void* first, void* second) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->ComputeAggregate(first, second);
}

std::unique_ptr<LockConflict> ENode_Func::LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) {
  for (uint16_t i = 0; i < mArgCount; ++i) {
    if (!mArgs[i]) continue;
    std::unique_ptr<LockConflict> conflict = mArgs[i]->LockRecords(set, kind, owner);
    if (!conflict) continue;
    for (uint16_t j = i; j-- > 0;)
      if (mArgs[j]) mArgs[j]->UnlockRecords(set, owner);
    return conflict;
  }
  return nullptr;
}

bool ENode_Func::UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) {
  bool all = true;
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) all = mArgs[i]->UnlockRecords(set, owner) && all;
  return all;
}

void ENode_Func::put_RecordSet(I_Set* set) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->put_RecordSet(set);
}

void ENode_Func::put_RecordSet2(I_Set* set) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->put_RecordSet2(set);
}

void ENode_Func::put_TableRecordSet(I_Table* table, I_Set* set) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->put_TableRecordSet(table, set);
}

void ENode_Func::put_TableRecordSet2(I_Table* table, I_Set* set) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->put_TableRecordSet2(table, set);
}

void ENode_Func::CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->CollectSequences(sequences);
}

void ENode_Func::Reset() {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->Reset();
}

bool ENode_Func::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && !mArgs[i]->IsCoveredByFields(fields)) return false;
  return true;
}

void ENode_Func::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) mArgs[i]->CollectFields(fields);
}

I_Field* ENode_Func::FindField() {
  uint16_t first = 0;
  while (first < mArgCount && (!mArgs[first] || mArgs[first]->get_Stability() == kStability_Constant))
    ++first;
  if (first == mArgCount) return mCommonField;
  mCommonField = mArgs[first]->FindField();
  for (uint16_t i = first + 1; i < mArgCount; ++i) {
    if (!mArgs[i] || mArgs[i]->get_Stability() == kStability_Constant) continue;
    I_Field* const field = mArgs[i]->FindField();
    if (field != nullptr && field != mCommonField) mCommonField = nullptr;
  }
  return mCommonField;
}

I_Localizable* ENode_Func::get_Localizable() {
  if (mLocalizable) return mLocalizable;
  uint16_t i = 0;
  for (; i < mArgCount && !mLocalizable; ++i)
    if (mArgs[i]) mLocalizable = mArgs[i]->get_Localizable();
  for (; i < mArgCount && mLocalizable; ++i) {
    if (!mArgs[i] || mArgs[i]->get_Stability() == kStability_Constant) continue;
    // An argument without a collation of its own (an outer reference, a
    // subquery's value) takes the one found, as a constant does.
    I_Localizable* own = mArgs[i]->get_Localizable();
    if (own && !SameLocale(mLocalizable, own)) mLocalizable = nullptr;
  }
  return mLocalizable;
}

// ---- preprocessing

smart_ptr<I_ENode> ENode_Func::Preprocess_alg(Environment* environment) {
  CheckArgCount(mArgCount);
  for (uint16_t i = 0; i < mArgCount; ++i) {
    if (!mArgs[i]) continue;
    if (smart_ptr<I_ENode> replacement = mArgs[i]->Preprocess_alg(environment))
      mArgs[i] = std::move(replacement);
  }
  // A type asked before the names were bound (a column read as an unknown)
  // would stay wrong: the bound arguments decide it again.
  if (mResultTypeComputed) {
    mResultType = kResult_NULL;
    mResultTypeComputed = false;
  }
  FindField();
  get_Localizable();
  if (!mLocalizable && environment && environment->get_Database()) {
    // Borrowed like every cached locale: the database outlives its statements.
    mLocalizable = static_cast<I_Localizable*>(
        environment->get_Database()->QueryInterface(static_cast<uint32_t>(kIID_Localizable)));
  }
  return nullptr;
}

// ---- printing

void ENode_Func::PrintJoinIndex(I_OStream& stream) {
  JoinIndex const index = get_JoinIndex();
  stream.WriteIndent();
  stream.put(mName);
  stream.put(" {join_index = ");
  switch (index.mKind) {
    case JoinIndex::kOneTable:
      stream.put("(Kind::SingleTable) ");
      break;
    case JoinIndex::kSeveralTables:
      stream.put("(Kind::MultiTable) ");
      break;
    default:
      stream.put("(Kind::NoTable) ");
      break;
  }
  stream.put(index.mPosition);
  stream.put("}\n");
}

void ENode_Func::Print(I_OStream& stream) {
  PrintJoinIndex(stream);
  stream.IndentRight();
  for (uint16_t i = 0; i < mArgCount; ++i) {
    if (!mArgs[i]) continue;
    if (auto* node = static_cast<I_Node*>(mArgs[i]->QueryInterface(I_Node::kInterfaceId)))
      node->Print(stream);
  }
  stream.IndentLeft();
}

String ENode_Func::get_TextBelowStability(int32_t level) {
  if (get_Stability() >= level) return String();
  String text = mOwnedTexts && !mOwnedTexts->mOriginName.isEmpty() ? mOwnedTexts->mOriginName : String(mName);
  for (uint16_t i = 0; i < mArgCount; ++i) {
    if (!mArgs[i]) continue;
    String const inner = mArgs[i]->get_TextBelowStability(level);
    if (inner.isEmpty()) continue;
    text += String(u"::");
    text += inner;
    break;
  }
  return text;
}

// ---- the value

smart_ptr<I_Value> ENode_Func::get_Value() {
  switch (get_ResultType()) {
    case kResult_INT: {
      int64_t const number = get_LLong(0);
      smart_ptr<I_Value> value = NullableValue(kTypeLLong);
      if (mIsNull) {
        value->put_IsNull(true);
      } else {
        value->put_LLong(number);
        value->put_IsNull(false);
      }
      return value;
    }
    case kResult_DOUBLE: {
      double const number = get_Double(0);
      smart_ptr<I_Value> value = NullableValue(kTypeDouble);
      if (mIsNull) {
        value->put_IsNull(true);
      } else {
        value->put_Double(number);
        value->put_IsNull(false);
      }
      return value;
    }
    case kResult_MONEY: {
      // The amount as it is computed: a double holds none above about 9.0e11.
      int64_t const amount = AmountOf(*this, 0);
      smart_ptr<I_Value> value = NullableValue(kTypeMoney);
      if (mIsNull) {
        value->put_IsNull(true);
      } else {
        PutAmount(*value, amount);
        value->put_IsNull(false);
      }
      return value;
    }
    case kResult_STRING: {
      String const text = get_String(0, -1);
      smart_ptr<I_Value> value(
          internal::CreateValue_String(internal::kValueNullable, text.length(), smart_ptr<I_Localizable>()));
      if (mIsNull) {
        value->put_IsNull(true);
      } else {
        value->put_String(text);
        value->put_IsNull(false);
      }
      return value;
    }
    case kResult_DATETIME: {
      uint64_t const packed = static_cast<uint64_t>(get_LLong(0));
      smart_ptr<I_Value> value = NullableValue(kTypeDateTime);
      if (mIsNull) {
        value->put_IsNull(true);
        return value;
      }
      DateEncoded const date{static_cast<int32_t>(packed >> 32)};
      TimeEncoded const time{static_cast<uint32_t>(packed)};
      auto* face = static_cast<I_ValueDateTime*>(value->QueryInterface(kIID_ValueDateTime));
      face->put_DateTime(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()),
                         static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                         static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
      value->put_IsNull(false);
      return value;
    }
    case kResult_DATE: {
      int32_t const packed = get_Long(0);
      smart_ptr<I_Value> value = NullableValue(kTypeDate);
      if (mIsNull) {
        value->put_IsNull(true);
        return value;
      }
      DateEncoded const date{packed};
      auto* face = static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate));
      face->put_Date(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
      value->put_IsNull(false);
      return value;
    }
    case kResult_TIME: {
      uint32_t const packed = static_cast<uint32_t>(get_Long(0));
      smart_ptr<I_Value> value = NullableValue(kTypeTime);
      if (mIsNull) {
        value->put_IsNull(true);
        return value;
      }
      TimeEncoded const time{packed};
      auto* face = static_cast<I_ValueTime*>(value->QueryInterface(kIID_ValueTime));
      face->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                     static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
      value->put_IsNull(false);
      return value;
    }
    case kResult_ARRAY: {
      smart_ptr<I_Value> value = get_Array(0);
      if (mIsNull || !value) {
        value = NullableValue(kTypeArray);
        value->put_IsNull(true);
      }
      return value;
    }
    case kResult_VARIANT: {
      smart_ptr<I_Value> value = get_Variant(0);
      if (mIsNull || !value) {
        value = NullableValue(kTypeVariant);
        value->put_IsNull(true);
      }
      return value;
    }
    default:
      return nullptr;
  }
}

// ---- makers

void FillFuncNode(ENode_Func& node, ENodeMakeRequest& request) {
  if (request.mDescription) node.put_Description(*request.mDescription);
  // Made by name, the node takes its arguments later, from the catalogue.
  if (request.mOperands.empty()) return;
  smart_ptr<ArrayOfENodes> operands(new ArrayOfENodes(static_cast<uint32_t>(request.mOperands.size())));
  for (smart_ptr<I_ENode>& operand : request.mOperands) operands->AddItem(std::move(operand));
  request.mOperands.clear();
  node.SetArguments(std::move(operands));
}

// ---- folding

void ENode_Func::FlattenArgs() {
  FlattenKey const key = get_FlattenKey();
  if (key.mFamily == kFlatten_None || key.mCode == 0) return;
  smart_ptr<ArrayOfENodes> flat(new ArrayOfENodes(mArgCount));
  for (uint16_t i = 0; i < mArgCount; ++i) {
    auto* nested = dynamic_cast<ENode_Func*>(mArgs[i].get());
    FlattenKey const inner = nested ? nested->get_FlattenKey() : FlattenKey{};
    if (nested && inner.mFamily == key.mFamily && inner.mCode == key.mCode) {
      for (uint16_t j = 0; j < nested->mArgCount; ++j) flat->AddItem(nested->mArgs[j]);
    } else {
      flat->AddItem(mArgs[i]);
    }
  }
  if (flat->get_Count() == mArgCount) return;
  if (flat->get_Count() > kUnlimitedArgs)
    throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mName, std::to_string(kUnlimitedArgs).c_str());
  // The spliced nodes keep the counts their own operator accepted, so only
  // the width of the count limits them.
  TakeArguments(flat.get());
}

smart_ptr<I_ENode> ENode_Func::IntegerConstant() {
  if (IsUnsigned64(*this)) return new ENode_ULLong(static_cast<uint64_t>(get_LLong(0)));
  return new ENode_Int(get_LLong(0));
}

void ENode_Func::MergeConstArgs() {
  ResultType const type = get_ResultType();
  if (type != kResult_INT && type != kResult_DOUBLE && type != kResult_MONEY && type != kResult_STRING)
    return;
  std::vector<uint16_t> varying;  // 1-based, last first
  for (uint16_t i = mArgCount; i >= 1; --i)
    if (mArgs[i - 1] && mArgs[i - 1]->get_Stability() != kStability_Constant) varying.push_back(i);
  if (varying.size() == mArgCount) return;
  smart_ptr<ArrayOfENodes> merged(new ArrayOfENodes(static_cast<uint32_t>(varying.size()) + 1));
  // Taken out first, so that evaluating this node reads only the constants.
  for (uint16_t position : varying) {
    merged->AddItem(mArgs[position - 1]);
    RemoveArgAt(position);
  }
  smart_ptr<I_ENode> constant;
  switch (type) {
    case kResult_INT:
      constant = IntegerConstant();
      break;
    case kResult_STRING:
      constant = new ENode_Str(get_String(0, -1));
      break;
    default:
      constant = new ENode_Double(get_Double(0));
      break;
  }
  if (mIsNull) constant->SetNull();
  merged->AddItem(constant);
  TakeArguments(merged.get());
}

}  // namespace tqr
