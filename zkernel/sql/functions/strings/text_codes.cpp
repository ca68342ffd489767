#include "zkernel/sql/functions/strings/text_codes.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/conditional/conditional_functions.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

constexpr uint32_t kVariantType = 38;
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Two digits per byte into `target`.
void WriteHex(uint8_t const* bytes, size_t count, char16_t* target) {
  for (size_t i = 0; i < count; ++i) {
    target[2 * i] = kHexDigits[bytes[i] >> 4];
    target[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
  }
}

// Whether GREATEST compares values of the type by their texts. An
// enumeration's items compare by number, in the type's order, as `<`
// compares them, not by their names.
bool IsText(I_ENode::ResultType type) {
  return type != I_ENode::kResult_INT && type != I_ENode::kResult_DOUBLE && type != I_ENode::kResult_MONEY &&
         type != I_ENode::kResult_DATE && type != I_ENode::kResult_TIME &&
         type != I_ENode::kResult_DATETIME && type != I_ENode::kResult_POINTER &&
         type != I_ENode::kResult_ENUM && type != I_ENode::kResult_NULL;
}

}  // namespace

// ---- CHR

ENode_Func_CHR::ENode_Func_CHR() {
  Describe("CHR", kFuncCat_String, 1, 1, u"X", u"Returns symbol for X code.");
}

bool ENode_Func_CHR::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  int64_t const code = Arg(1).get_LLong(record);
  if (Arg(1).get_IsNull()) return false;
  // Only code points name characters; a surrogate half is none.
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  if (code < 0x10000) {
    mUnits[0] = static_cast<char16_t>(code);
    result = std::u16string_view(mUnits, 1);
  } else {
    uint32_t const rest = static_cast<uint32_t>(code) - 0x10000;
    mUnits[0] = static_cast<char16_t>(0xD800 + (rest >> 10));
    mUnits[1] = static_cast<char16_t>(0xDC00 + (rest & 0x3FF));
    result = std::u16string_view(mUnits, 2);
  }
  return true;
}

// ---- HEX

ENode_Func_HEX::ENode_Func_HEX() {
  Describe("HEX", kFuncCat_String, 1, 1, u"Number", u"Returns string representation of hex number.");
}

smart_ptr<I_ENode> ENode_Func_HEX::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replacement = StringFunctionNode::Preprocess_alg(environment);
  RefuseArgumentsOfBytes(*this);
  return replacement;
}

bool ENode_Func_HEX::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  uint64_t value = static_cast<uint64_t>(Arg(1).get_LLong(record));
  if (Arg(1).get_IsNull()) return false;
  char16_t digits[16];
  int count = 0;
  do {
    digits[count++] = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  mUnits[0] = u'0';
  mUnits[1] = u'x';
  for (int i = 0; i < count; ++i) mUnits[2 + i] = digits[count - 1 - i];
  result = std::u16string_view(mUnits, static_cast<size_t>(count) + 2);
  return true;
}

// ---- RAWTOHEX

ENode_Func_RAWTOHEX::ENode_Func_RAWTOHEX() {
  Describe("RAWTOHEX", kFuncCat_String, 1, 1, u"Str",
           u"Returns the string representing the string str in the HEX form (LE byte order).");
}

int32_t ENode_Func_RAWTOHEX::CalcStringLength(uint32_t record) {
  if (mArgCount == 0) return 0;
  // Four digits a unit pass the 32-bit length of a long argument: the bound stops at
  // the largest, since the text itself is refused before it grows that long.
  int64_t const digits = 4 * int64_t{std::max(Arg(1).get_MaxStringLength(record), 0)};
  return static_cast<int32_t>(std::min<int64_t>(digits, std::numeric_limits<int32_t>::max()));
}

bool ENode_Func_RAWTOHEX::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  I_ENode& argument = Arg(1);
  int32_t held = 0;
  if (uint8_t const* const bytes = ReadHeldBytes(argument, record, held)) {
    if (argument.get_IsNull()) return false;
    auto const count = static_cast<size_t>(held);
    WriteHex(bytes, count, mResult.Reserve(static_cast<int64_t>(2 * count)));
    mResult.put_Length(static_cast<int32_t>(2 * count));
  } else {
    if (!mText.Read(argument, record)) return false;
    size_t const units = static_cast<size_t>(mText.length());
    char16_t* const target = mResult.Reserve(static_cast<int64_t>(4 * units));
    for (size_t i = 0; i < units; ++i) {
      uint8_t const pair[2] = {static_cast<uint8_t>(mText.data()[i] & 0xFF),
                               static_cast<uint8_t>(mText.data()[i] >> 8)};
      WriteHex(pair, 2, target + 4 * i);
    }
    mResult.put_Length(static_cast<int32_t>(4 * units));
  }
  result = mResult.view();
  return true;
}

// ---- UUID

ENode_Func_UUID::ENode_Func_UUID() {
  Describe("UUID", kFuncCat_Service, 0, 0, u"",
           u"Returns a Universal Unique Identifier (UUID) as 36-symbols string like "
           u"'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee'");
}

bool ENode_Func_UUID::Compute(uint32_t, int32_t, std::u16string_view& result) {
  mText = mUuid.get_String();
  result = std::u16string_view(mText.getBuffer(), static_cast<size_t>(mText.length()));
  return true;
}

// ---- TYPE_STR

ENode_Func_Type_Str::ENode_Func_Type_Str() {
  Describe("TYPE_STR", kFuncCat_String, 1, 1, u"X", u"Returns type of the field as a string.");
}

bool ENode_Func_Type_Str::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  I_Field* const field = Arg(1).FindField();
  if (field == nullptr) return false;
  uint32_t type = field->get_Type();
  if (type == kVariantType) {
    // The field's value is the variant itself: the type is that of its content.
    smart_ptr<I_Value> const value = Arg(1).get_Variant(record);
    auto const* variant =
        value ? static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant)) : nullptr;
    if (uint32_t const held = variant ? variant->get_VariantValueType() : 0; held != 0) type = held;
  }
  mText = Type2String(type);
  result = std::u16string_view(mText.getBuffer(), static_cast<size_t>(mText.length()));
  return true;
}

// ---- GREATEST

ENode_Func_GREATEST::ENode_Func_GREATEST() {
  Describe("GREATEST", kFuncCat_String, 1, kUnlimitedArgs, u"arg1 [, ... , argN]",
           u"Return greatest value in the list");
}

I_ENode::ResultType ENode_Func_GREATEST::ReadHeldValues(uint32_t record) {
  mHeldVariants.clear();
  mHeldContents.clear();
  ResultType type = kResult_NULL;
  for (uint32_t i = 1; i <= mArgCount; ++i) {
    I_ENode& argument = *get_Arg(i);
    smart_ptr<I_Value> variant = MakeVariantFromNode(argument, record);
    auto const* held =
        variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
    // A value of its own, made from the variant's bytes.
    smart_ptr<I_Value> content = held ? held->get_VariantValue() : nullptr;
    if (!content || content->get_IsNull()) return kResult_VARIANT;
    ResultType heldType = argument.get_ResultType();
    if (heldType == kResult_VARIANT) {
      heldType = FieldTypeToResultType(held->get_VariantValueType());
      if (heldType != kResult_INT && heldType != kResult_DOUBLE && heldType != kResult_MONEY &&
          heldType != kResult_STRING)
        return kResult_VARIANT;
    }
    type = PromoteResultType(type, heldType);
    mHeldVariants.push_back(std::move(variant));
    mHeldContents.push_back(std::move(content));
  }
  return type;
}

I_ENode* ENode_Func_GREATEST::FindGreatest(uint32_t record) {
  if (mArgCount < get_ExpectedArgCountMin()) CheckArgCount(mArgCount);
  mKept = kKept_None;
  mGreatestVariant = nullptr;
  mGreatestContent = nullptr;
  ResultType type = get_ResultType();
  // A variant compares as the value it holds, which each record may give
  // another type; a NULL, or a value no comparison reads, makes no greatest.
  // Each argument is read once, as a variant, and compared and given from it.
  bool const variants = type == kResult_VARIANT;
  if (variants && (type = ReadHeldValues(record)) == kResult_VARIANT) return Null(nullptr);
  I_ENode* greatest = nullptr;
  size_t greatestIndex = 0;
  // The greatest value so far, in the form the type compares by; kept, so
  // that the result is read from it and not from the argument again.
  // Amounts and whole numbers compare on the ten-thousandths, which a double
  // rounds above about 9.0e11; beside a real they compare as doubles.
  bool amounts = type == kResult_MONEY;
  for (uint32_t i = 1; i <= mArgCount && amounts; ++i) amounts = ReadsAsAmount(*get_Arg(i));
  Kept const form = get_HoldsRawBytes()                               ? kKept_Bytes
                    : mItems                                          ? kKept_Item
                    : amounts                                         ? kKept_Amount
                    : type == kResult_DOUBLE || type == kResult_MONEY ? kKept_Double
                    : !IsText(type)                                   ? kKept_Integer
                                                                      : kKept_Text;
  // Of bytes: the greatest run so far stays in one scratch while the next
  // argument is read into the other.
  ByteRun greatestBytes;
  int slot = 0;
  bool const fromHeld = variants && (form == kKept_Double || form == kKept_Integer || form == kKept_Text);
  for (uint32_t i = 1; i <= mArgCount; ++i) {
    I_ENode* const argument = get_Arg(i);
    bool greater = greatest == nullptr;
    if (fromHeld) {
      I_Value& held = *mHeldContents[i - 1];
      if (form == kKept_Double) {
        double const value = held.get_Double();
        if (greater || value > mGreatestDouble) mGreatestDouble = value, greater = true;
      } else if (form == kKept_Integer) {
        int64_t const value = held.get_LLong();
        bool const isUnsigned = held.get_Type() == kTypeULLong ||
                                (argument->get_ResultType() != kResult_VARIANT && IsUnsigned64(*argument));
        if (greater || OrderOfIntegers(value, isUnsigned, mGreatestInt, mGreatestUnsigned) == kOrder_Greater)
          mGreatestInt = value, mGreatestUnsigned = isUnsigned, greater = true;
      } else {
        String value = ColumnTextOf(held, -1);
        if (greater || value > mGreatestText) mGreatestText = std::move(value), greater = true;
      }
    } else if (form == kKept_Bytes) {
      ByteRun const value = ReadResultBytes(*argument, record, slot);
      if (value.mIsNull) {
        mGreatestBytes = KeepBytes(value);
        return Null(nullptr);
      }
      if (greater || CompareRawBytes(value, greatestBytes) > 0)
        greatestBytes = value, slot = 1 - slot, greater = true;
    } else if (form == kKept_Item) {
      // A name the type lacks fails here, as `>` fails on it.
      uint32_t const item = GetEnumOperand(*argument, mItems.get(), record);
      if (argument->get_IsNull()) return Null(nullptr);
      if (greater || item > mItem) mItem = item, greater = true;
    } else if (form == kKept_Amount) {
      __int128 const value = WideAmountOf(*argument, record);
      if (argument->get_IsNull()) return Null(nullptr);
      if (greater || value > mGreatestAmount) mGreatestAmount = value, greater = true;
    } else if (form == kKept_Double) {
      double const value = argument->get_Double(record);
      if (argument->get_IsNull()) return Null(nullptr);
      if (greater || value > mGreatestDouble) mGreatestDouble = value, greater = true;
    } else if (form == kKept_Integer) {
      int64_t const value = argument->get_LLong(record);
      if (argument->get_IsNull()) return Null(nullptr);
      bool const isUnsigned = IsUnsigned64(*argument);
      if (greater || OrderOfIntegers(value, isUnsigned, mGreatestInt, mGreatestUnsigned) == kOrder_Greater)
        mGreatestInt = value, mGreatestUnsigned = isUnsigned, greater = true;
    } else {
      // Without a bound: measured first, a correlated subquery would run
      // once more.
      String value = argument->get_String(record, -1);
      if (argument->get_IsNull()) return Null(nullptr);
      if (greater || value > mGreatestText) mGreatestText = std::move(value), greater = true;
    }
    if (greater) greatest = argument, greatestIndex = i - 1;
  }
  mIsNull = greatest == nullptr;
  if (greatest && fromHeld) {
    mGreatestVariant = mHeldVariants[greatestIndex];
    mGreatestContent = mHeldContents[greatestIndex];
  }
  mHeldVariants.clear();
  mHeldContents.clear();
  if (form == kKept_Bytes) mGreatestBytes = KeepBytes(greatestBytes);
  // A variant gives the greatest argument's value in its own type, from
  // the variant it was read as.
  if (greatest && get_ResultType() != kResult_VARIANT) mKept = form;
  return greatest;
}

smart_ptr<I_ENode> ENode_Func_GREATEST::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replacement = ENode_Func::Preprocess_alg(environment);
  std::vector<I_ENode*> arguments;
  for (uint32_t i = 1; i <= mArgCount; ++i) arguments.push_back(get_Arg(i));
  RefuseItemsBesideVariant(arguments);
  SettleByteResults(arguments);
  return replacement;
}

uint8_t const* ENode_Func_GREATEST::get_Bytes(uint32_t record) {
  if (!get_HoldsRawBytes()) return nullptr;
  FindGreatest(record);
  return mGreatestBytes;
}

uint32_t ENode_Func_GREATEST::get_StorageValueType(uint32_t* length,
                                                   smart_ptr<PropertyContainer>* properties) {
  if (get_HoldsRawBytes()) return ByteStorageType(length);
  return ENode_Func::get_StorageValueType(length, properties);
}

uint32_t ENode_Func_GREATEST::get_ValueType() const {
  if (get_HoldsRawBytes()) return ByteStorageType(nullptr);
  // The greatest of numbers one of which is unsigned is never negative.
  if (get_ResultType() == kResult_INT)
    for (uint32_t i = 1; i <= mArgCount; ++i)
      if (I_ENode const* argument = get_Arg(i); argument && IsUnsigned64(*argument)) return kTypeULLong;
  return mValueType;
}

smart_ptr<I_Type> ENode_Func_GREATEST::get_UserType() const {
  if (get_ResultType() != kResult_ENUM) return ENode_Func::get_UserType();
  std::vector<I_ENode const*> items;
  for (uint32_t i = 1; i <= mArgCount; ++i)
    if (I_ENode const* argument = get_Arg(i); argument && argument->get_ResultType() != kResult_STRING)
      items.push_back(argument);
  return SharedEnumeration(items);
}

I_ENode::ResultType ENode_Func_GREATEST::CalcResultType() {
  mItems = nullptr;
  ResultType const type = ENode_Func::CalcResultType();
  if (type != kResult_STRING) return type;
  for (uint32_t i = 1; i <= mArgCount; ++i)
    if (I_ENode const* argument = get_Arg(i); argument && argument->get_ResultType() == kResult_STRING &&
                                              argument->get_Stability() != kStability_Constant)
      return type;
  mItems = EnumerationBesideTexts(*this);
  if (!mItems) return type;
  mResultType = kResult_ENUM;
  return mResultType;
}

String const& ENode_Func_GREATEST::ItemName() const {
  return mItems->get_IdentAsString(static_cast<uint16_t>(mItem));
}

bool ENode_Func_GREATEST::KeptPlainInteger() const {
  return mKept == kKept_Integer && get_ResultType() == kResult_INT;
}

int32_t ENode_Func_GREATEST::get_Long(uint32_t record) {
  I_ENode* const greatest = FindGreatest(record);
  if (mKept == kKept_Item) return static_cast<int32_t>(mItem);
  if (KeptPlainInteger() && !mGreatestUnsigned && mGreatestInt >= std::numeric_limits<int32_t>::min() &&
      mGreatestInt <= std::numeric_limits<int32_t>::max())
    return static_cast<int32_t>(mGreatestInt);
  if (mGreatestContent) return mGreatestContent->get_Long();
  return greatest ? greatest->get_Long(record) : 0;
}

int64_t ENode_Func_GREATEST::get_LLong(uint32_t record) {
  I_ENode* const greatest = FindGreatest(record);
  if (mKept == kKept_Item) return mItem;
  mHeldUnsigned = false;
  if (!greatest) return 0;
  if (mKept == kKept_Integer) return mGreatestInt;
  if (mGreatestContent) {
    mHeldUnsigned = mGreatestContent->get_Type() == kTypeULLong ||
                    (greatest->get_ResultType() != kResult_VARIANT && IsUnsigned64(*greatest));
    return mGreatestContent->get_LLong();
  }
  int64_t const value = greatest->get_LLong(record);
  if (get_ResultType() == kResult_VARIANT) mHeldUnsigned = !greatest->get_IsNull() && IsUnsigned64(*greatest);
  return value;
}

double ENode_Func_GREATEST::get_Double(uint32_t record) {
  I_ENode* const greatest = FindGreatest(record);
  if (mKept == kKept_Item) return mItem;
  if (mKept == kKept_Double) return mGreatestDouble;
  if (KeptPlainInteger())
    return mGreatestUnsigned ? static_cast<double>(static_cast<uint64_t>(mGreatestInt))
                             : static_cast<double>(mGreatestInt);
  if (mGreatestContent) return mGreatestContent->get_Double();
  return greatest ? greatest->get_Double(record) : 0;
}

bool ENode_Func_GREATEST::KeptAmount(int64_t& amount) const {
  if (mKept == kKept_Double) {
    amount = AmountOfDouble(mGreatestDouble);
    return true;
  }
  if (mKept != kKept_Amount || mGreatestAmount < std::numeric_limits<int64_t>::min() ||
      mGreatestAmount > std::numeric_limits<int64_t>::max())
    return false;
  amount = static_cast<int64_t>(mGreatestAmount);
  return true;
}

int64_t ENode_Func_GREATEST::get_Amount(uint32_t record) {
  I_ENode* const greatest = FindGreatest(record);
  if (int64_t amount = 0; greatest && KeptAmount(amount)) return amount;
  return greatest ? AmountOf(*greatest, record) : 0;
}

smart_ptr<I_Value> ENode_Func_GREATEST::get_Variant(uint32_t record) {
  I_ENode* const greatest = FindGreatest(record);
  if (!greatest) return nullptr;
  if (mGreatestVariant) return mGreatestVariant;
  smart_ptr<I_Value> variant = MakeVariantFromNode(*greatest, record);
  mIsNull = !variant;
  return variant;
}

std::u16string_view ENode_Func_GREATEST::KeptText() {
  if (mKept == kKept_Item) {
    String const& name = ItemName();
    return std::u16string_view(name.getBuffer(), static_cast<size_t>(name.length()));
  }
  if (KeptPlainInteger()) {
    if (mGreatestUnsigned)
      mGreatestText.setULLong(static_cast<uint64_t>(mGreatestInt));
    else
      mGreatestText.setLLong(mGreatestInt);
  }
  return std::u16string_view(mGreatestText.getBuffer(), static_cast<size_t>(mGreatestText.length()));
}

bool ENode_Func_GREATEST::KeepsText() const {
  return mKept == kKept_Item || mKept == kKept_Text || KeptPlainInteger();
}

bool ENode_Func_GREATEST::KeptValueText(I_ENode const& greatest, String& text) const {
  ResultType const type = get_ResultType();
  if (type == kResult_DOUBLE && mKept == kKept_Double) {
    // A FLOAT's own shortest text, as the argument writes it.
    text = ShortestNumberText(mGreatestDouble, greatest.get_ValueType() == kTypeFloat);
    return true;
  }
  if (type == kResult_MONEY) {
    int64_t amount = 0;
    if (!KeptAmount(amount)) return false;
    Value_money money;
    PutAmount(money, amount);
    text = money.get_String(-1);
    return true;
  }
  if (mKept != kKept_Integer || (type != kResult_DATE && type != kResult_TIME && type != kResult_DATETIME))
    return false;
  // Written by the database's date format, as a column of the type writes it.
  uint32_t const code = type == kResult_DATE ? kTypeDate : type == kResult_TIME ? kTypeTime : kTypeDateTime;
  smart_ptr<I_Value> value(internal::CreateValue(code, internal::kValueNullable, GetCurrentDb()));
  if (!value) return false;
  // A time's 32-bit setter leaves a NULL as it is.
  value->put_IsNull(false);
  if (code == kTypeDateTime)
    value->put_LLong(mGreatestInt);
  else
    value->put_Long(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(mGreatestInt))));
  text = value->get_String();
  return true;
}

char16_t* ENode_Func_GREATEST::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  I_ENode* const greatest = FindGreatest(record);
  if (KeepsText()) return CopyUnitsTo(KeptText(), buffer, capacity);
  if (String text; greatest && KeptValueText(*greatest, text))
    return CopyUnitsTo(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())), buffer,
                       capacity);
  if (mGreatestContent) {
    String const text = ColumnTextOf(*mGreatestContent, -1);
    return CopyUnitsTo(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())), buffer,
                       capacity);
  }
  return greatest ? greatest->CopyString(record, buffer, capacity) : nullptr;
}

String ENode_Func_GREATEST::get_String(uint32_t record, int32_t maxLength) {
  I_ENode* const greatest = FindGreatest(record);
  if (KeepsText()) return FirstUnitsOf(KeptText(), maxLength);
  if (String text; greatest && KeptValueText(*greatest, text))
    return FirstUnitsOf(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())), maxLength);
  if (mGreatestContent) return ColumnTextOf(*mGreatestContent, maxLength);
  return greatest ? greatest->get_String(record, maxLength) : String();
}

void ENode_Func_GREATEST::InitStringKind() {
  // The greatest argument's bytes are as long as they are.
  mStringKind = get_HoldsRawBytes() ? kStringKind_Variable : kStringKind_Fixed;
  for (uint32_t i = 1; i <= mArgCount; ++i)
    if (get_Arg(i)->get_StringKind() == kStringKind_Variable) mStringKind = kStringKind_Variable;
}

int32_t ENode_Func_GREATEST::CalcStringLength(uint32_t record) {
  if (get_HoldsRawBytes()) {
    get_Bytes(record);
    return get_KeptCount();
  }
  int32_t longest = 0;
  for (uint32_t i = 1; i <= mArgCount; ++i)
    longest = std::max(longest, get_Arg(i)->get_MaxStringLength(record));
  return longest;
}

void RegisterTextCodeClasses() {
  SetFuncClassMaker("ENode_Func_CHR", &MakeForCatalogue<ENode_Func_CHR>);
  SetFuncClassMaker("ENode_Func_HEX", &MakeForCatalogue<ENode_Func_HEX>);
  SetFuncClassMaker("ENode_Func_RAWTOHEX", &MakeForCatalogue<ENode_Func_RAWTOHEX>);
  SetFuncClassMaker("ENode_Func_UUID", &MakeForCatalogue<ENode_Func_UUID>);
  SetFuncClassMaker("ENode_Func_Type_Str", &MakeForCatalogue<ENode_Func_Type_Str>);
  SetFuncClassMaker("ENode_Func_GREATEST", &MakeForCatalogue<ENode_Func_GREATEST>);
}

}  // namespace tqr
