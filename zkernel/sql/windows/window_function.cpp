#include "zkernel/sql/windows/window_function.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/aggregates/extension_aggregate.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/numeric/numeric_parse.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr::zsql {
namespace {

Value_money AmountAsMoney(int64_t amount) {
  Value_money money;
  PutAmount(money, amount);
  return money;
}

double BitsToDouble(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Counts the steps of a compute for the cancellation check every 1,024.
void CheckWindowStep(uint64_t& steps) {
  if ((++steps & 0x3FF) == 0) CheckCancellation();
}

bool ReadsAsDateOrTime(I_ENode::ResultType kind) {
  return kind == I_ENode::kResult_DATE || kind == I_ENode::kResult_TIME || kind == I_ENode::kResult_DATETIME;
}

// The value kept in the store: a binary's or a variant's bytes one unit each.
String StoredTextOf(I_Value const& value) {
  if (value.get_Category() != VALUE_CATEGORY::Binary && value.get_Category() != VALUE_CATEGORY::Variant)
    return value.get_String(-1);
  std::u16string units(value.begin(), value.end());
  for (char16_t& unit : units) unit = static_cast<uint8_t>(unit);
  return String(units.data(), static_cast<int>(units.size()));
}

}  // namespace

// ---- the base

ENode_WindowFunc_Base::ENode_WindowFunc_Base(ENode_WindowFunc_Base const& other)
    : I_Unknown(other), ENode_Func(other), mDistinct(other.mDistinct), mWindowName(other.mWindowName) {
  // A named window is bound again when the copy is prepared.
  if (!mWindowName.isEmpty())
    mWindow = new Node_WindowSpec(mWindowName);
  else if (Node_WindowSpec const* spec = other.mWindow.get())
    GetNodeCloneRegistries().CloneParsedNode(mWindow, spec);
  if (mWindow && mDistinct && !mWindow->mDistinctFunction) mWindow->mDistinctFunction = this;
}

ENode_WindowFunc_Base::~ENode_WindowFunc_Base() {
  if (mWindow && mWindow->mDistinctFunction == this) mWindow->mDistinctFunction = nullptr;
}

void ENode_WindowFunc_Base::put_WindowSpec(smart_ptr<Node_WindowSpec> spec) {
  mWindowName = spec ? spec->mName : String();
  BindDefinition(std::move(spec));
}

void ENode_WindowFunc_Base::BindDefinition(smart_ptr<Node_WindowSpec> spec) {
  if (mWindow && mWindow->mDistinctFunction == this) mWindow->mDistinctFunction = nullptr;
  mWindow = std::move(spec);
  if (mWindow && mDistinct) {
    mWindow->mHasDistinctFunction = true;
    if (!mWindow->mDistinctFunction) mWindow->mDistinctFunction = this;
  }
  mStore.reset();
  mGeneration = 0;
}

uint32_t ENode_WindowFunc_Base::Prepare(uint32_t record, uint64_t& bits) {
  bits = 0;
  mIsNull = true;
  if (!mWindow || !mWindow->get_IsArranged())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window functions outside the select list");
  WindowRows const& rows = mWindow->get_Rows();
  if (mGeneration != rows.mGeneration) {
    mStore.reset();
    mFailure = nullptr;
    mGeneration = rows.mGeneration;
    // The store becomes the node's only once every row is written.
    try {
      auto store = std::make_unique<WindowResultStore>(rows.get_Count(), mWindow->get_ResultTable());
      ComputeWindow(rows, *store);
      mStore = std::move(store);
    } catch (...) {
      mFailure = std::current_exception();
      throw;
    }
  }
  if (mFailure) std::rethrow_exception(mFailure);
  uint32_t row = 0;
  if (record == 0 && mBound && rows.mJoinRows)
    row = rows.PositionOfJoined(mBoundRecords);
  else
    row = rows.PositionOf(record != 0 ? record : mWindow->get_ResultTable()->get_RecID());
  if (row == 0 || !mStore->Read(row, bits)) return 0;
  mIsNull = false;
  return row;
}

void ENode_WindowFunc_Base::BindJoinRow(std::span<uint32_t const> row) {
  mBoundRecords.assign(row.begin(), row.end());
  mBound = true;
  ENode_Func::BindJoinRow(row);
}

int64_t ENode_WindowFunc_Base::get_LLong(uint32_t record) {
  uint64_t bits = 0;
  if (Prepare(record, bits) == 0) return 0;
  switch (mStore->get_Kind()) {
    case WindowResultStore::kULong:
      return static_cast<uint32_t>(bits);
    case WindowResultStore::kDouble:
      return numparse::SaturateToInt64(BitsToDouble(bits));
    case WindowResultStore::kAmount:
      return RoundedAmount(static_cast<int64_t>(bits));
    case WindowResultStore::kString:
      return mStore->ReadText(bits).parseLLong();
    default:
      return static_cast<int64_t>(bits);
  }
}

int32_t ENode_WindowFunc_Base::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

double ENode_WindowFunc_Base::get_Double(uint32_t record) {
  uint64_t bits = 0;
  if (Prepare(record, bits) == 0) return 0;
  switch (mStore->get_Kind()) {
    case WindowResultStore::kULong:
      return static_cast<double>(static_cast<uint32_t>(bits));
    case WindowResultStore::kULLong:
      return static_cast<double>(bits);
    case WindowResultStore::kDouble:
      return BitsToDouble(bits);
    case WindowResultStore::kAmount:
      return AmountAsMoney(static_cast<int64_t>(bits)).get_Double();
    case WindowResultStore::kString:
      return mStore->ReadText(bits).parseDouble();
    default:
      return static_cast<double>(static_cast<int64_t>(bits));
  }
}

String ENode_WindowFunc_Base::get_String(uint32_t record, int32_t maxLength) {
  uint64_t bits = 0;
  if (Prepare(record, bits) == 0) return String();
  String text;
  switch (mStore->get_Kind()) {
    case WindowResultStore::kULong:
      text.setLLong(static_cast<uint32_t>(bits));
      break;
    case WindowResultStore::kULLong:
      text.setULLong(bits);
      break;
    case WindowResultStore::kDouble:
      text.setDouble(BitsToDouble(bits));
      break;
    case WindowResultStore::kAmount:
      text = AmountAsMoney(static_cast<int64_t>(bits)).get_String(-1);
      break;
    case WindowResultStore::kString:
      text = mStore->ReadText(bits);
      break;
    default:
      // An enumeration's item, kept as its number, reads as its name; a date
      // or a time, kept as its number, by the database's format.
      if (ReadsAsDateOrTime(get_ResultType())) {
        if (smart_ptr<I_Value> const value = MakeValueByNodeKind(*this, record)) text = value->get_String(-1);
      } else if (smart_ptr<I_Type_Enumerated> const items = EnumerationOf(*this))
        text = items->get_IdentAsString(static_cast<uint16_t>(bits));
      else
        text.setLLong(static_cast<int64_t>(bits));
      break;
  }
  if (maxLength >= 0 && text.length() > maxLength) text.truncate(maxLength);
  return text;
}

int64_t ENode_WindowFunc_Base::get_Amount(uint32_t record) {
  uint64_t bits = 0;
  if (Prepare(record, bits) == 0) return 0;
  if (mStore->get_Kind() == WindowResultStore::kAmount) return static_cast<int64_t>(bits);
  double const number = get_Double(record);
  return mIsNull ? 0 : AmountOfDouble(number);
}

char16_t* ENode_WindowFunc_Base::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(text.view(), buffer, capacity);
}

int32_t ENode_WindowFunc_Base::CalcStringLength(uint32_t record) {
  return get_String(record, -1).length();
}

int32_t ENode_WindowFunc_Base::get_MaxStringLength(uint32_t record) {
  if (get_ResultType() != kResult_STRING) return ENode_Func::get_MaxStringLength(record);
  return CalcStringLength(record);
}

uint32_t ENode_WindowFunc_Base::get_StorageValueType(uint32_t* length,
                                                     smart_ptr<PropertyContainer>* properties) {
  // A text's length is known only once computed: the column takes any.
  if (get_ResultType() == kResult_STRING) return kTypeText;
  // The base keeps an unsigned 64-bit result in a column of its own kind.
  return ENode_Func::get_StorageValueType(length, properties);
}

smart_ptr<I_Value> ENode_WindowFunc_Base::get_Value() {
  return MakeValueByNodeKind(*this, 0);
}

// ---- ranking

namespace {

char const* RankingName(int32_t code) {
  switch (code) {
    case ENode_WindowFunc_Ranking::kRowNumber:
      return "ROW_NUMBER()";
    case ENode_WindowFunc_Ranking::kRank:
      return "RANK()";
    case ENode_WindowFunc_Ranking::kDenseRank:
      return "DENSE_RANK()";
    case ENode_WindowFunc_Ranking::kPercentRank:
      return "PERCENT_RANK()";
    default:
      return "CUME_DIST()";
  }
}

}  // namespace

ENode_WindowFunc_Ranking::ENode_WindowFunc_Ranking(int32_t code) : mCode(code) {
  Describe(RankingName(code), kFuncCat_Window, 0, 0, u"", u"");
}

I_ENode::ResultType ENode_WindowFunc_Ranking::CalcResultType() {
  mResultType = mCode == kPercentRank || mCode == kCumeDist ? kResult_DOUBLE : kResult_INT;
  return mResultType;
}

void ENode_WindowFunc_Ranking::ComputeWindow(WindowRows const& rows, WindowResultStore& store) {
  const uint32_t count = rows.get_Count();
  uint32_t partitionStart = 1;
  uint32_t partitionEnd = 1;
  uint32_t peerStart = 1;
  uint32_t peerEnd = 1;
  int64_t dense = 0;
  uint64_t steps = 0;
  for (uint32_t p = 1; p <= count; ++p) {
    CheckWindowStep(steps);
    const uint8_t starts = rows.mStarts[p - 1];
    if (starts & WindowRows::kPartitionStart) {
      partitionStart = p;
      partitionEnd = rows.EndOf(p, WindowRows::kPartitionStart);
      dense = 0;
    }
    if (starts & WindowRows::kPeerStart) {
      peerStart = p;
      peerEnd = rows.EndOf(p, WindowRows::kPeerStart);
      ++dense;
    }
    const auto size = static_cast<double>(partitionEnd - partitionStart);
    const int64_t rank = peerStart - partitionStart + 1;
    switch (mCode) {
      case kRowNumber:
        store.PutLLong(p, p - partitionStart + 1);
        break;
      case kRank:
        store.PutLLong(p, rank);
        break;
      case kDenseRank:
        store.PutLLong(p, dense);
        break;
      case kPercentRank:
        store.PutDouble(p, size <= 1 ? 0.0 : static_cast<double>(rank - 1) / (size - 1));
        break;
      default:
        store.PutDouble(p, static_cast<double>(peerEnd - partitionStart) / size);
        break;
    }
  }
}

// ---- aggregates over windows

namespace {

// How the window form of a built-in aggregate describes itself, which in
// places differs from the aggregate's own description ("COUNT( * )",
// "AVG()", "RegrAvgx").
struct WindowAggregateDescription {
  int32_t mKind;
  char const* mName;
  uint16_t mMinArgs;
  uint16_t mMaxArgs;
  char16_t const* mParameters;
};

constexpr WindowAggregateDescription kWindowAggregateDescriptions[] = {
    {kAggr_Count, "COUNT( fldName )", 1, 2, u"arg1 [, arg2]"},
    {kAggr_CountStar, "COUNT( * )", 0, 1, u"[arg1]"},
    {kAggr_Avg, "AVG()", 1, 1, u""},
    {kAggr_Max, "MAX", 1, 3, u"arg1, arg2 [, arg3]"},
    {kAggr_Min, "MIN", 1, 3, u"arg1, arg2 [, arg3]"},
    {kAggr_Sum, "SUM", 1, 1, u""},
    {kAggr_GroupConcat, "GROUP_CONCAT", 1, kUnlimitedArgs, u"arg1 [, ... , argN]"},
    {kAggr_StdDevPop, "STDDEV_POP", 1, 1, u"arg1"},
    {kAggr_StdDevSamp, "STDDEV_SAMP", 1, 1, u"arg1"},
    {kAggr_VarPop, "VAR_POP", 1, 1, u"arg1"},
    {kAggr_VarSamp, "VAR_SAMP", 1, 1, u"arg1"},
    {kAggr_Corr, "CORR", 2, 2, u"arg1, arg2"},
    {kAggr_CovarPop, "COVAR_POP", 2, 2, u"arg1, arg2"},
    {kAggr_CovarSamp, "COVAR_SAMP", 2, 2, u"arg1, arg2"},
    {kAggr_RegrAvgX, "RegrAvgx", 2, 2, u"y, x"},
    {kAggr_RegrAvgY, "RegrAvgy", 2, 2, u"y, x"},
    {kAggr_RegrCount, "Regr_Count", 2, 2, u"y, x"},
    {kAggr_RegrIntercept, "RegrIntercept", 2, 2, u"y, x"},
    {kAggr_RegrR2, "RegrR2", 2, 2, u"y, x"},
    {kAggr_RegrSlope, "RegrSlope", 2, 2, u"y, x"},
    {kAggr_RegrSxx, "RegrSxx", 2, 2, u"y, x"},
    {kAggr_RegrSxy, "RegrSxy", 2, 2, u"y, x"},
    {kAggr_RegrSyy, "RegrSyy", 2, 2, u"y, x"},
    {kAggr_BitAnd, "BitAnd", 1, 1, u"arg1"},
    {kAggr_BitOr, "BitOr", 1, 1, u"arg1"},
    {kAggr_BitXor, "BitXor", 1, 1, u"arg1"},
    {kAggr_First, "FIRST", 1, 1, u"arg1"},
    {kAggr_Last, "LAST", 1, 1, u"arg1"},
};

}  // namespace

ENode_WindowFunc_Aggregate::ENode_WindowFunc_Aggregate(smart_ptr<ENode_AgrFunc_Base> aggregate)
    : mAggregate(std::move(aggregate)) {
  mDistinct = mAggregate->get_Distinct();
  // User and extension aggregates keep the description their aggregate has.
  if (mAggregate->get_Kind() != kAggr_UserDefined)
    for (WindowAggregateDescription const& d : kWindowAggregateDescriptions)
      if (d.mKind == mAggregate->get_Kind()) {
        Describe(d.mName, kFuncCat_Aggregation, d.mMinArgs, d.mMaxArgs, d.mParameters, u"");
        return;
      }
  Describe(mAggregate->get_DisplayName(), kFuncCat_Aggregation, 0, kUnlimitedArgs, u"", u"");
  // An extension aggregate's name lives in its node's own texts, not in the
  // program: the window node, and each copy of it, keeps a copy.
  PutOwnedName(mAggregate->get_DisplayName());
}

ENode_WindowFunc_Aggregate::ENode_WindowFunc_Aggregate(ENode_WindowFunc_Aggregate const& other)
    : I_Unknown(other), ENode_WindowFunc_Base(other) {
  GetNodeCloneRegistries().CloneENode(mAggregate, other.mAggregate.get());
}

smart_ptr<I_ENode> ENode_WindowFunc_Aggregate::Preprocess_alg(Environment* environment) {
  if (smart_ptr<I_ENode> replacement = mAggregate->Preprocess(environment))
    if (auto* aggregate = dynamic_cast<ENode_AgrFunc_Base*>(replacement.get())) mAggregate = aggregate;
  mResultType = kResult_NULL;
  // The store keeps integers, doubles and texts: no array is read back
  // from them.
  if (mAggregate->get_ResultType() == kResult_ARRAY)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An array result of a window aggregate");
  // An extension's result of another kind would read back as NULL on every
  // row.
  if (dynamic_cast<ENode_ExtUDF_Aggr*>(mAggregate.get())) switch (mAggregate->get_ResultType()) {
      case kResult_DATETIME:
      case kResult_DATE:
      case kResult_TIME:
      case kResult_POINTER:
      case kResult_ARRAY:
      case kResult_VARIANT:
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This result type of a window extension aggregate");
      default:
        break;
    }
  return nullptr;
}

I_ENode::ResultType ENode_WindowFunc_Aggregate::CalcResultType() {
  mResultType = mAggregate->get_ResultType();
  return mResultType;
}

I_ENode* ENode_WindowFunc_Aggregate::get_DistinctArgument() const {
  if (!mDistinct || mAggregate->get_Kind() == kAggr_First || mAggregate->get_Kind() == kAggr_Last)
    return nullptr;
  return mAggregate->get_Arg(1);
}

uint32_t ENode_WindowFunc_Aggregate::get_ValueType() const {
  return mAggregate->get_ValueType();
}

smart_ptr<I_Type> ENode_WindowFunc_Aggregate::get_UserType() const {
  return mAggregate->get_UserType();
}

void ENode_WindowFunc_Aggregate::Print(I_OStream& stream) {
  stream.WriteIndent();
  stream.put("Window of\n");
  stream.IndentRight();
  mAggregate->Print(stream);
  stream.IndentLeft();
}

void ENode_WindowFunc_Aggregate::ComputeRange(WindowRows const& rows, uint32_t first, uint32_t stop) {
  AggregateGroup group;
  if (stop > first) group.mRecords = std::span<uint32_t const>(rows.mKeys.data() + (first - 1), stop - first);
  group.mRowCount = group.mRecords.size();
  group.mTable = rows.mBaseTable;
  group.mJoinRows = rows.mJoinRows.get();
  mAggregate->ComputeAggregate(&group, nullptr);
}

void ENode_WindowFunc_Aggregate::Write(WindowResultStore& store, uint32_t row) {
  I_Value const* value = mAggregate->get_Result();
  if (!value || value->get_IsNull()) {
    store.SetNull(row);
    return;
  }
  NoteVariantForm(*value);
  switch (value->get_Category()) {
    // An item is kept as its number, which the window's column reads; kept as
    // its name it read back as 0.
    case VALUE_CATEGORY::Enum:
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
      store.PutLLong(row, value->get_LLong());
      return;
    case VALUE_CATEGORY::UInteger:
      store.PutULLong(row, value->get_ULLong());
      return;
    case VALUE_CATEGORY::Real:
      store.PutDouble(row, value->get_Double());
      return;
    case VALUE_CATEGORY::Money:
      store.PutAmount(row, AmountInValue(*value));
      return;
    default:
      store.PutText(row, store.AddText(StoredTextOf(*value)));
      return;
  }
}

bool ENode_WindowFunc_Aggregate::ReadBytes(uint32_t record) {
  mBytes.clear();
  String const units = ENode_WindowFunc_Base::get_String(record, -1);
  if (mIsNull) return false;
  mBytes.reserve(static_cast<size_t>(units.length()));
  for (char16_t unit : units.view()) mBytes.push_back(static_cast<uint8_t>(unit));
  return true;
}

void ENode_WindowFunc_Aggregate::NoteVariantForm(I_Value const& value) {
  if (value.get_Category() == VALUE_CATEGORY::Variant && !mVariantForm) mVariantForm = value.Clone(false);
}

smart_ptr<I_Value> ENode_WindowFunc_Aggregate::ReadVariant(uint32_t record) {
  if (!ReadBytes(record)) return nullptr;
  if (!mVariantForm) throw xInternalError(ERR_INTERNAL_ERROR, "A window variant kept as a text");
  smart_ptr<I_Value> variant = mVariantForm->Clone(false);
  auto* bytes = static_cast<I_ValueBinary*>(variant->QueryInterface(kIID_ValueBinary));
  if (!bytes) throw xInternalError(ERR_INTERNAL_ERROR, "A window variant without bytes");
  bytes->put_Data(mBytes.data(), static_cast<uint32_t>(mBytes.size()));
  variant->put_IsNull(false);
  return variant;
}

smart_ptr<I_Value> ENode_WindowFunc_Aggregate::ReadHeld(uint32_t record) {
  smart_ptr<I_Value> const variant = ReadVariant(record);
  smart_ptr<I_Value> value = variant ? HeldValueOf(*variant) : nullptr;
  if (value) return value;
  mIsNull = true;
  return nullptr;
}

int64_t ENode_WindowFunc_Aggregate::get_LLong(uint32_t record) {
  if (!GivesVariants()) return ENode_WindowFunc_Base::get_LLong(record);
  smart_ptr<I_Value> const value = ReadHeld(record);
  return value ? value->get_LLong() : 0;
}

double ENode_WindowFunc_Aggregate::get_Double(uint32_t record) {
  if (!GivesVariants()) return ENode_WindowFunc_Base::get_Double(record);
  smart_ptr<I_Value> const value = ReadHeld(record);
  return value ? value->get_Double() : 0.0;
}

uint8_t const* ENode_WindowFunc_Aggregate::get_Bytes(uint32_t record) {
  static constexpr uint8_t kNoBytes = 0;
  if (!KeepsBytes()) return nullptr;
  // Asked while the statement is prepared: no row has bytes yet.
  Node_WindowSpec const* window = get_WindowSpec();
  if (!window || !window->get_IsArranged()) return &kNoBytes;
  return ReadBytes(record) && !mBytes.empty() ? mBytes.data() : &kNoBytes;
}

String ENode_WindowFunc_Aggregate::get_String(uint32_t record, int32_t maxLength) {
  if (GivesVariants()) {
    smart_ptr<I_Value> const value = ReadHeld(record);
    return value ? ColumnTextOf(*value, maxLength) : String();
  }
  if (!KeepsBytes()) return ENode_WindowFunc_Base::get_String(record, maxLength);
  if (!ReadBytes(record)) return String();
  Value_varbinary_null const bytes(mBytes.data(), mBytes.data() + mBytes.size());
  String text = bytes.get_String(-1);
  if (maxLength >= 0 && text.length() > maxLength) text.truncate(maxLength);
  return text;
}

char16_t* ENode_WindowFunc_Aggregate::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  if (!KeepsBytes()) return ENode_WindowFunc_Base::CopyString(record, buffer, capacity);
  String const text = get_String(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(text.view(), buffer, capacity);
}

int32_t ENode_WindowFunc_Aggregate::CalcStringLength(uint32_t record) {
  if (!KeepsBytes()) return ENode_WindowFunc_Base::CalcStringLength(record);
  return ReadBytes(record) ? static_cast<int32_t>(mBytes.size()) : 0;
}

uint32_t ENode_WindowFunc_Aggregate::get_StorageValueType(uint32_t* length,
                                                          smart_ptr<PropertyContainer>* properties) {
  if (KeepsBytes()) return mAggregate->get_StorageValueType(length, properties);
  return ENode_WindowFunc_Base::get_StorageValueType(length, properties);
}

smart_ptr<I_Value> ENode_WindowFunc_Aggregate::get_Value() {
  // A variant's value is the variant, not made from what the node reads,
  // which asks for the value again.
  if (GivesVariants()) return ReadVariant(0);
  if (KeepsBytes()) return MakeValueFromNode(*this, 0);
  return ENode_WindowFunc_Base::get_Value();
}

void ENode_WindowFunc_Aggregate::ComputeWindow(WindowRows const& rows, WindowResultStore& store) {
  Node_WindowFrame const* frame = get_WindowSpec()->mFrame.get();
  mVariantForm = nullptr;
  const uint32_t count = rows.get_Count();
  uint64_t steps = 0;
  for (uint32_t first = 1; first <= count;) {
    const uint32_t end = rows.EndOf(first, WindowRows::kPartitionStart);
    if (!frame) {
      // One value for the partition: a text is kept once for all its rows.
      CheckWindowStep(steps);
      ComputeRange(rows, first, end);
      I_Value const* value = mAggregate->get_Result();
      const bool text = value && !value->get_IsNull() &&
                        (value->get_Category() == VALUE_CATEGORY::String ||
                         value->get_Category() == VALUE_CATEGORY::Binary ||
                         value->get_Category() == VALUE_CATEGORY::Variant);
      if (text) NoteVariantForm(*value);
      const uint64_t reference = text ? store.AddText(StoredTextOf(*value)) : 0;
      for (uint32_t p = first; p < end; ++p)
        if (text)
          store.PutText(p, reference);
        else
          Write(store, p);
    } else if (frame->mStartKind == kFrameBound_UnboundedPreceding &&
               mAggregate->StartRunning(rows.mJoinRows.get())) {
      // A frame that starts with the partition only grows: each row adds the
      // rows its frame gained and finishes again.
      uint32_t fed = first;
      for (uint32_t p = first; p < end; ++p) {
        CheckWindowStep(steps);
        int64_t start = 0;
        int64_t stop = 0;
        frame->FrameOf(p, first, end, start, stop);
        for (; fed < stop; ++fed) {
          CheckWindowStep(steps);
          mAggregate->AddRunning(rows.mKeys[fed - 1]);
        }
        mAggregate->FinishRunning();
        Write(store, p);
      }
    } else if (frame->mEndKind == kFrameBound_UnboundedFollowing &&
               mAggregate->StartRunning(rows.mJoinRows.get(), true)) {
      // A frame that ends with the partition grows towards its start from the
      // last row on, for the aggregates that the order of rows does not change.
      uint32_t fed = end;
      for (uint32_t p = end; p-- > first;) {
        CheckWindowStep(steps);
        int64_t start = 0;
        int64_t stop = 0;
        frame->FrameOf(p, first, end, start, stop);
        for (; fed > start; --fed) {
          CheckWindowStep(steps);
          mAggregate->AddRunning(rows.mKeys[fed - 2]);
        }
        mAggregate->FinishRunning();
        Write(store, p);
      }
    } else {
      for (uint32_t p = first; p < end; ++p) {
        CheckWindowStep(steps);
        int64_t start = 0;
        int64_t stop = 0;
        frame->FrameOf(p, first, end, start, stop);
        if (stop < start) stop = start;
        ComputeRange(rows, static_cast<uint32_t>(start), static_cast<uint32_t>(stop));
        Write(store, p);
      }
    }
    first = end;
  }
}

// ---- creators

smart_ptr<I_ENode> MakeRankingNode(int32_t code) {
  if (code < ENode_WindowFunc_Ranking::kRowNumber || code > ENode_WindowFunc_Ranking::kCumeDist)
    return nullptr;
  return smart_ptr<I_ENode>(new ENode_WindowFunc_Ranking(code));
}

smart_ptr<I_ENode> MakeWindowAggregate(smart_ptr<I_ENode> node) {
  auto* aggregate = dynamic_cast<ENode_AgrFunc_Base*>(node.get());
  if (!aggregate) return nullptr;
  switch (aggregate->get_Kind()) {
    case kAggr_Grouping:
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window function GROUPING");
    case kAggr_First:
      if (aggregate->get_HasOrderBy())
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "OrderBy in window First");
      break;
    case kAggr_Last:
      if (aggregate->get_HasOrderBy())
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "OrderBy in window Last");
      break;
    case kAggr_GroupConcat:
      if (aggregate->get_HasOrderBy())
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "OrderBy in window Group_Concat");
      break;
    default:
      break;
  }
  return smart_ptr<I_ENode>(new ENode_WindowFunc_Aggregate(smart_ptr<ENode_AgrFunc_Base>(aggregate)));
}

void BindWindowToFunction(smart_ptr<I_ENode> const& function, smart_ptr<Node_WindowSpec> spec) {
  if (auto* window = dynamic_cast<ENode_WindowFunc_Base*>(function.get()))
    window->put_WindowSpec(std::move(spec));
}

}  // namespace tqr::zsql
