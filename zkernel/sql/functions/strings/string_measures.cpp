#include "zkernel/sql/functions/strings/string_measures.h"

#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <string>
#include <utility>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

constexpr char16_t const* kLocateHelp =
    u"Returns the position of the first occurrence of substring substr in string str. If the parameter pos "
    u"is given, then search starts from the specified position. Returns 0 if substr is not in str.";

// Bytes of the UTF-8 form; an unpaired surrogate counts as the replacement
// character it becomes.
int64_t Utf8Bytes(std::u16string_view text) {
  int64_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t const unit = text[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

[[noreturn]] void ThrowIcuError(UErrorCode status) {
  throw xZarquineError(ERR_ZARQUINE_FORMAT_ERROR, u_errorName(status));
}

// The data size of a BLOB-like column for the record the argument names
// (of a joined row too, or a trigger's row), read without the data. A
// field of another make answers for the table's current record only (0
// stands for it).
int64_t BlobDataSize(I_ENode& argument, I_Field& field, uint32_t record, char const* function) {
  if (auto* column = dynamic_cast<ENode_BlobField*>(&argument); column && dynamic_cast<ZBlob*>(&field)) {
    int32_t const size = column->CalcStringLength(record);
    return column->get_IsNull() ? 0 : int64_t{size};
  }
  if (record != 0 && record != field.get_RecID())
    throw xFeatureError(
        ERR_FEATURE_NOT_SUPPORTED,
        (std::string(function) + " of BLOB data of a record other than the current one").c_str());
  auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
  return blob ? blob->get_DataSize() : 0;
}

// The field's value of the record: the current one for 0, else a copy read
// from the table.
smart_ptr<I_Value> RecordValue(I_Field& field, uint32_t record) {
  smart_ptr<I_Value> current = field.get_Value();
  auto* ex = static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
  if (record == 0 || !current || !ex) return current;
  smart_ptr<I_Value> value = current->Clone(false);
  ex->ReadValueInto(record, *value);
  return value;
}

int64_t FieldDataSize(I_ENode& argument, I_Field& field, uint32_t record) {
  uint32_t const type = field.get_Type();
  if (IsBlobLikeType(type)) return BlobDataSize(argument, field, record, "Size");
  smart_ptr<I_Value> const value = RecordValue(field, record);
  if (!value) return 0;
  if (type == kTypeVariant) {
    auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
    smart_ptr<I_Value> const held = variant && !value->get_IsNull() ? variant->get_VariantValue() : nullptr;
    return held && !held->get_IsNull() ? held->get_ByteLength() : 0;
  }
  if (type == kTypeArray) {
    auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
    if (array == nullptr || value->get_IsNull()) return 0;
    int64_t bytes = 0;
    for (uint32_t i = 1; i <= array->get_DimSize(); ++i) {
      smart_ptr<I_Value> const item = array->get_ValueAt(i);
      if (item && !item->get_IsNull()) bytes += item->get_ByteLength();
    }
    return bytes;
  }
  return value->get_ByteLength();
}

}  // namespace

// ---- Char_Length

ENode_Func_Length::ENode_Func_Length() {
  Describe("Char_Length", kFuncCat_Bitwise, 1, 1, u"Str", u"Returns the length of the string str.");
}

ENode_Func_Length::ENode_Func_Length(smart_ptr<I_ENode> text) : ENode_Func_Int(std::move(text)) {
  Describe("Char_Length", kFuncCat_Bitwise, 1, 1, u"Str", u"Returns the length of the string str.");
}

int64_t ENode_Func_Length::get_LLong(uint32_t record) {
  I_ENode* const text = get_Arg(1);
  int64_t length = 0;
  if (text == nullptr || !mText.ReadLength(*text, record, length)) return Null(int64_t{0});
  mIsNull = false;
  return length;
}

// ---- Octet_Length and Bit_Length

ENode_Func_OctetLength::ENode_Func_OctetLength() {
  Describe("Octet_Length", kFuncCat_Trigonometry, 1, 1, u"arg1", u"");
}

ENode_Func_OctetLength::ENode_Func_OctetLength(smart_ptr<I_ENode> text) : ENode_Func_Int(std::move(text)) {
  Describe("Octet_Length", kFuncCat_Trigonometry, 1, 1, u"arg1", u"");
}

int64_t ENode_Func_OctetLength::get_LLong(uint32_t record) {
  I_ENode* const text = get_Arg(1);
  if (text == nullptr) return Null(int64_t{0});
  // Bytes count as they are: read as a text, each would be taken for a
  // character, and one that spells none for a replacement of three bytes.
  if (HoldsRawBytes(*text)) return RawByteCount(*text, record);
  if (!mText.Read(*text, record)) return Null(int64_t{0});
  mIsNull = false;
  return Utf8Bytes(mText.view());
}

int64_t ENode_Func_OctetLength::RawByteCount(I_ENode& argument, uint32_t record) {
  // A BLOB column answers its data's size without reading them.
  auto* column = dynamic_cast<ENode_BlobField*>(&argument);
  if (column && dynamic_cast<ZBlob*>(argument.FindField())) {
    int32_t const size = column->CalcStringLength(record);
    if (column->get_IsNull()) return Null(int64_t{0});
    mIsNull = false;
    return size;
  }
  mScratch.resize(RawBytesCapacity(argument));
  ByteRun const run = ReadRawBytes(argument, record, mScratch.data());
  if (run.mIsNull) return Null(int64_t{0});
  mIsNull = false;
  return run.mSize;
}

ENode_Func_BitLength::ENode_Func_BitLength() {
  Describe("Bit_Length", kFuncCat_Trigonometry, 1, 1, u"arg1", u"");
}

ENode_Func_BitLength::ENode_Func_BitLength(smart_ptr<I_ENode> text)
    : ENode_Func_OctetLength(std::move(text)) {
  Describe("Bit_Length", kFuncCat_Trigonometry, 1, 1, u"arg1", u"");
}

int64_t ENode_Func_BitLength::get_LLong(uint32_t record) {
  return 8 * ENode_Func_OctetLength::get_LLong(record);
}

// ---- Locate

void ENode_Func_Locate::SearchCloser::operator()(UStringSearch* search) const {
  usearch_close(search);
}

ENode_Func_Locate::ENode_Func_Locate() {
  Describe("Locate", kFuncCat_String, 2, 3, u"SubStr, Str, Pos = 0", kLocateHelp);
}

ENode_Func_Locate::ENode_Func_Locate(smart_ptr<I_ENode> part, smart_ptr<I_ENode> text)
    : ENode_Func_Int(std::move(part), std::move(text)) {
  Describe("Locate", kFuncCat_String, 2, 3, u"SubStr, Str, Pos = 0", kLocateHelp);
}

ENode_Func_Locate::ENode_Func_Locate(ENode_Func_Locate const& other)
    : I_Unknown(other), ENode_Func_Int(other) {}

ENode_Func_Locate::~ENode_Func_Locate() = default;

smart_ptr<I_ENode> ENode_Func_Locate::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mSearch.reset();
  I_Collator* const collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
  auto* const handle = collator ? static_cast<UCollator*>(collator->get_Handle()) : nullptr;
  if (handle == nullptr) return nullptr;
  // The search is aimed at the real pattern and text on each evaluation.
  static constexpr char16_t kDummy[] = u"dummy";
  UErrorCode status = U_ZERO_ERROR;
  mSearch.reset(usearch_openFromCollator(kDummy, 5, kDummy, 5, handle, nullptr, &status));
  if (U_FAILURE(status)) {
    mSearch.reset();
    ThrowIcuError(status);
  }
  return nullptr;
}

int64_t ENode_Func_Locate::get_LLong(uint32_t record) {
  return Position(record);
}

int32_t ENode_Func_Locate::Position(uint32_t record) {
  mIsNull = false;
  int32_t position = 0;
  if (I_ENode* const from = get_Arg(3)) {
    position = LengthArgument(*from, record);
    if (from->get_IsNull()) return Null(0);
    if (position < 0) return 0;
  }
  I_ENode* const part = get_Arg(1);
  I_ENode* const text = get_Arg(2);
  if (part == nullptr || text == nullptr) return Null(0);
  if (!mPart.Read(*part, record) || !mText.Read(*text, record)) return Null(0);
  int64_t const partLength = mPart.length();
  int64_t const textLength = mText.length();
  // Fewer units left after the start than the part has.
  if (textLength - partLength + 1 < position) return 0;
  int32_t const start = position > 0 ? position - 1 : 0;
  // An empty part is found where the search starts, by collation too (the
  // collated search refuses an empty pattern).
  if (partLength == 0) return start + 1;
  // Nothing left to search (the collated search refuses an empty text too).
  if (textLength == start) return 0;
  if (mSearch) {
    UErrorCode status = U_ZERO_ERROR;
    usearch_setPattern(mSearch.get(), mPart.data(), mPart.length(), &status);
    usearch_setText(mSearch.get(), mText.data() + start, mText.length() - start, &status);
    int32_t const at = U_SUCCESS(status) ? usearch_first(mSearch.get(), &status) : USEARCH_DONE;
    if (U_FAILURE(status)) ThrowIcuError(status);
    return at == USEARCH_DONE ? 0 : start + at + 1;
  }
  UChar const* const found =
      u_strFindFirst(mText.data() + start, mText.length() - start, mPart.data(), mPart.length());
  return found ? static_cast<int32_t>(found - mText.data()) + 1 : 0;
}

// ---- StrSpn and StrcSpn

ENode_Func_StrSpn::ENode_Func_StrSpn() {
  Describe("StrSpn", kFuncCat_Numeric, 2, 2, u"Str, CharSet",
           u"Returns the length of the initial segment of the string Str that contains only characters "
           u"from the CharSet.");
}

ENode_Func_StrcSpn::ENode_Func_StrcSpn() {
  Describe("StrcSpn", kFuncCat_Numeric, 2, 2, u"Str, CharSet",
           u"Returns the length of the initial segment of the string Str that contains no characters from "
           u"the CharSet.");
}

int64_t ENode_Func_StrSpn::get_LLong(uint32_t record) {
  I_ENode* const text = get_Arg(1);
  I_ENode* const set = get_Arg(2);
  if (text == nullptr || set == nullptr) return Null(int64_t{0});
  if (!mText.Read(*text, record) || !mSet.Read(*set, record)) return Null(int64_t{0});
  mIsNull = false;
  // Both buffers end with a zero unit, as the span functions need.
  return get_SpansSet() ? u_strspn(mText.data(), mSet.data()) : u_strcspn(mText.data(), mSet.data());
}

// ---- MurMurHash

ENode_Func_MurMurHash::ENode_Func_MurMurHash() {
  Describe("MurMurHash", kFuncCat_Numeric, 1, 1, u"Str", u"Returns the MurMurHash of the string str.");
}

ENode_Func_MurMurHash::ENode_Func_MurMurHash(ENode_Func_MurMurHash const& other)
    : I_Unknown(other), ENode_Func_Int(other) {}

int64_t ENode_Func_MurMurHash::get_LLong(uint32_t record) {
  I_ENode* const text = get_Arg(1);
  if (text == nullptr) return Null(int64_t{0});
  if (HoldsRawBytes(*text)) {
    // The bytes themselves: read as a text, a zero byte would end them and
    // the others would be hashed in another form.
    mScratch.resize(RawBytesCapacity(*text));
    ByteRun const run = ReadRawBytes(*text, record, mScratch.data());
    if (run.mIsNull) return Null(int64_t{0});
    mIsNull = false;
    mHasher.Add(run.mData, static_cast<int32_t>(run.mSize));
    return mHasher.Calculate();
  }
  String const value = text->get_String(record, -1);
  if (text->get_IsNull()) return Null(int64_t{0});
  mIsNull = false;
  // Every byte of the 8-bit form: measured as a C string, it ended at a
  // zero character and the rest of the text went unhashed.
  StFromUTF16 const bytes(value, static_cast<char const*>(nullptr));
  mHasher.Add(bytes.c_str(), bytes.length());
  return mHasher.Calculate();
}

// ---- Size

ENode_Func_Size::ENode_Func_Size() {
  Describe("Size", kFuncCat_Numeric, 1, 1, u"Str", u"Returns the size of field in bytes.");
}

int64_t ENode_Func_Size::get_LLong(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  I_Field* const field =
      argument && argument->get_NodeType() == kENode_FieldRef ? argument->FindField() : nullptr;
  if (field == nullptr) return Null(int64_t{0});
  mIsNull = false;
  return FieldDataSize(*argument, *field, record);
}

// ---- Binary_Length

ENode_Func_BinaryLength::ENode_Func_BinaryLength() {
  Describe("Binary_Length", kFuncCat_Numeric, 1, 1, u"Str", u"Returns the binary length of the data.");
}

int64_t ENode_Func_BinaryLength::get_LLong(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  if (argument == nullptr) return Null(int64_t{0});
  int64_t bytes = 0;
  switch (argument->get_ResultType()) {
    case kResult_INT:
    case kResult_DATETIME:
    case kResult_POINTER:
      argument->get_LLong(record);
      bytes = 8;
      break;
    case kResult_DOUBLE:
    case kResult_MONEY:
      argument->get_Double(record);
      bytes = 8;
      break;
    case kResult_DATE:
    case kResult_TIME:
    case kResult_ENUM:
      argument->get_Long(record);
      bytes = 4;
      break;
    default:
      if (argument->get_NodeType() == kENode_FieldRef) {
        argument->LoadValue(record);
        I_Field* const field = argument->FindField();
        if (argument->get_IsNull()) {
          bytes = 0;
        } else if (field && IsBlobLikeType(field->get_Type())) {
          bytes = BlobDataSize(*argument, *field, record, "Binary_Length");
        } else {
          smart_ptr<I_Value> const value = argument->get_Value();
          bytes = value ? value->get_ByteLength() : 0;
        }
      } else {
        smart_ptr<I_Value> const value = MakeValueFromNode(*argument, record);
        bytes = value ? value->get_ByteLength() : 0;
      }
      break;
  }
  if (argument->get_IsNull()) return Null(int64_t{0});
  mIsNull = false;
  return bytes;
}

}  // namespace tqr
