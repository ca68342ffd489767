#include "zkernel/sql/functions/json/json_functions.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {

namespace {

// The JSON document of an argument's text; false for NULL. The text itself
// goes to `text`.
bool ReadJsonText(I_ENode& argument, uint32_t record, String& text) {
  text = argument.get_String(record, -1);
  return !argument.get_IsNull();
}

std::unique_ptr<Json> Parse(String const& text) {
  return std::make_unique<Json>(text);
}

String Utf8Text(I_ENode& argument, uint32_t record) {
  return argument.get_String(record, -1);
}

// The cut a caller's bound asks for.
String Bounded(String text, int32_t bound) {
  if (bound >= 0 && bound < text.length()) text.truncate(bound);
  return text;
}

// The path of json_insert and json_set as the document walks it, or null
// when the walk to the target's parent fails: every key but the last must
// step into an array (position from 0; below 0 or no number: the first
// item) or an object (member by name). A position is handed on as the one
// taken, as the document reads a position below 0 as no item at all and
// would take the parent for missing. With `frontBelowZero` a last position
// below 0 is the front of its array.
JsonPath PathToTarget(Json const& document, std::vector<String> const& keys, bool frontBelowZero) {
  JsonPath path(new ArrayOfClasses<String>());
  std::unique_ptr<Json> current;
  Json const* at = &document;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!at->isValid()) return nullptr;
    Json::Type const type = at->get_Type();
    if (type != Json::kArray && type != Json::kObject) return nullptr;
    bool const last = i + 1 == keys.size();
    if (type == Json::kObject) {
      path->Append(keys[i]);
      if (!last) current.reset(at->get_ObjectItem(keys[i]));
    } else {
      int const index = keys[i].parseInt();
      bool const clamped = index < 0 && (!last || frontBelowZero);
      path->Append(clamped ? String("0") : keys[i]);
      if (!last) current.reset(at->get_ArrayItem(clamped ? 0 : index));
    }
    if (last) break;
    if (!current) return nullptr;
    at = current.get();
  }
  return path;
}

}  // namespace

namespace {

// The value a variant holds; any other value itself.
smart_ptr<I_Value> Unwrapped(smart_ptr<I_Value> value) {
  if (!value) return value;
  auto* const variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
  return variant ? variant->get_VariantValue() : value;
}

}  // namespace

String JsonTextOfValue(I_Value const* value) {
  String text;
  if (value == nullptr || value->get_IsNull()) return String("null");
  smart_ptr<I_Value> const held = Unwrapped(smart_ptr<I_Value>(const_cast<I_Value*>(value)));
  if (!held || held->get_IsNull()) return String("null");
  // Dates and times as ISO 8601 texts, whatever format the value prints in.
  auto* const date = static_cast<I_ValueDate*>(held->QueryInterface(kIID_ValueDate));
  auto* const dateTime = static_cast<I_ValueDateTime*>(held->QueryInterface(kIID_ValueDateTime));
  auto* const time = static_cast<I_ValueTime*>(held->QueryInterface(kIID_ValueTime));
  if (date || dateTime || time) {
    char buffer[64];
    int length = 0;
    auto const clock = [&](uint16_t h, uint16_t m, uint16_t sec, uint16_t ms) {
      length += std::snprintf(buffer + length, sizeof buffer - length, "%02u:%02u:%02u", h, m, sec);
      if (ms != 0) length += std::snprintf(buffer + length, sizeof buffer - length, ".%03u", ms);
    };
    buffer[length++] = '"';
    if (dateTime || date) {
      I_ValueDate const* const day = dateTime ? dateTime : date;
      length += std::snprintf(buffer + length, sizeof buffer - length, "%04d-%02u-%02u", day->get_Year(),
                              day->get_Month(), day->get_Day());
    }
    if (dateTime) {
      buffer[length++] = 'T';
      clock(dateTime->get_Hours(), dateTime->get_Minutes(), dateTime->get_Seconds(),
            dateTime->get_Milliseconds());
    } else if (time) {
      clock(time->get_Hours(), time->get_Minutes(), time->get_Seconds(), time->get_Milliseconds());
    }
    buffer[length++] = '"';
    return String(buffer, length);
  }
  Value2StringAlg(held->get_Type(), held.get(), kLiteralJson, text);
  return text;
}

String JsonTextOfNode(I_ENode& node, uint32_t record) {
  // A JSON column's document goes in as the document it is, not as a text
  // that holds it.
  if (node.get_ValueType() == kTypeJSON) {
    String const document = node.get_String(record, -1);
    return node.get_IsNull() ? String("null") : document;
  }
  smart_ptr<I_Value> const value = MakeValueFromNode(node, record);
  return JsonTextOfValue(value.get());
}

// ---- json_length

ENode_Func_JSON_Length::ENode_Func_JSON_Length() {
  Describe("json_length", kFuncCat_JSON, 1, 1, u"inStr",
           u"Returns the number of elements in the outermost JSON array or object. Returns size of array if "
           u"function was successfully completed, otherwise null.\n");
}

int64_t ENode_Func_JSON_Length::get_LLong(uint32_t record) {
  if (mArgCount < 1) CheckArgCount(mArgCount);
  String text;
  if (!ReadJsonText(*get_Arg(1), record, text)) return Null(int64_t{0});
  mIsNull = false;
  if (text.length() == 0) return 0;
  std::unique_ptr<Json> const document = Parse(text);
  if (!document->isValid()) return 0;
  Json::Type const type = document->get_Type();
  return type == Json::kArray || type == Json::kObject ? document->get_ArraySize() : 0;
}

bool JsonTextFunction::Finish(String text, std::u16string_view& result) {
  mResult = std::move(text);
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

// ---- json_typeof

ENode_Func_JSON_Typeof::ENode_Func_JSON_Typeof() {
  Describe("json_typeof", kFuncCat_JSON, 1, 1, u"inVal",
           u"Returns the type of the outermost JSON value as a text string.Possible types are object, array, "
           u"string, number, boolean, and null.");
}

bool ENode_Func_JSON_Typeof::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  String text;
  if (!ReadJsonText(Arg(1), record, text) || text.length() == 0) return false;
  std::unique_ptr<Json> const document = Parse(text);
  if (!document->isValid()) return false;
  switch (document->get_Type()) {
    case Json::kFalse:
    case Json::kTrue:
      return Finish(String("boolean"), result);
    case Json::kNull:
      return Finish(String("null"), result);
    case Json::kNumber:
      return Finish(String("number"), result);
    case Json::kString:
      return Finish(String("string"), result);
    case Json::kArray:
      return Finish(String("array"), result);
    case Json::kObject:
      return Finish(String("object"), result);
    default:
      return false;
  }
}

// ---- json_format

ENode_Func_JSON_Format::ENode_Func_JSON_Format() {
  Describe("json_format", kFuncCat_JSON, 1, 1, u"inStr", u"Formatting JSON text.");
}

int32_t ENode_Func_JSON_Format::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

bool ENode_Func_JSON_Format::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  String text;
  if (!ReadJsonText(Arg(1), record, text) || text.length() == 0) return false;
  std::unique_ptr<Json> const document = Parse(text);
  if (!document->isValid()) return false;
  return Finish(Bounded(document->Print(), bound), result);
}

// ---- the path functions

JsonPathFunction::JsonPathFunction(uint32_t delimiterPosition, uint32_t constantArgs)
    : mDelimiterPosition(delimiterPosition), mConstantArgs(constantArgs) {}

JsonPathFunction::JsonPathFunction(JsonPathFunction const& other)
    : I_Unknown(other),
      JsonTextFunction(other),
      mDelimiterPosition(other.mDelimiterPosition),
      mConstantArgs(other.mConstantArgs) {}

smart_ptr<I_ENode> JsonPathFunction::Preprocess_alg(Environment* environment) {
  JsonTextFunction::Preprocess_alg(environment);
  mAllConstant = true;
  for (uint32_t i = 1; i <= mConstantArgs && i <= mArgCount; ++i)
    if (!IsConstantArg(i)) mAllConstant = false;
  if (mAllConstant) SplitPath(0);
  return nullptr;
}

int32_t JsonPathFunction::CalcStringLength(uint32_t record) {
  if (mArgCount == 0) return 0;
  int32_t const length = Arg(1).get_MaxStringLength(record);
  if (mConstantArgs <= 2) return length;
  // A change may lengthen the text by the new value and its key; the sum of long
  // arguments stops at the largest length, as no text grows past it.
  int64_t total = std::max(length, 0);
  for (uint32_t i = 2; i <= mConstantArgs && i <= mArgCount; ++i)
    total += int64_t{std::max(Arg(i).get_MaxStringLength(record), 0)} + 4;
  return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

void JsonPathFunction::SplitPath(uint32_t record) {
  String delimiter(",");
  if (mDelimiterPosition <= mArgCount) {
    delimiter = Arg(mDelimiterPosition).get_String(record, -1);
    if (Arg(mDelimiterPosition).get_IsNull()) delimiter = String();
  }
  mKeys.clear();
  String const path = Utf8Text(Arg(2), record);
  if (Arg(2).get_IsNull() || path.length() == 0) return;
  std::u16string_view const text(path.getBuffer(), static_cast<size_t>(path.length()));
  std::u16string_view const separator(delimiter.getBuffer(), static_cast<size_t>(delimiter.length()));
  size_t start = 0;
  for (;;) {
    size_t const found = separator.empty() ? std::u16string_view::npos : text.find(separator, start);
    std::u16string_view const key =
        text.substr(start, found == std::u16string_view::npos ? text.npos : found - start);
    mKeys.emplace_back(key.data(), static_cast<int>(key.size()));
    if (found == std::u16string_view::npos) return;
    start = found + separator.size();
  }
}

std::vector<String> const& JsonPathFunction::KeysFor(uint32_t record) {
  if (!mAllConstant) SplitPath(record);
  return mKeys;
}

// ---- json_extract_path

ENode_Func_JSON_Extract_Path::ENode_Func_JSON_Extract_Path() : JsonPathFunction(3, 3) {
  Describe("json_extract_path", kFuncCat_JSON, 2, 3, u"inStr, inPath, inDelimiter = ','",
           u"Returns JSON value pointed to by inPath");
}

bool ENode_Func_JSON_Extract_Path::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  String current;
  if (!ReadJsonText(Arg(1), record, current)) return false;
  std::vector<String> const& keys = KeysFor(record);
  if (current.length() == 0 || keys.empty()) return Finish(String(), result);
  for (String const& key : keys) {
    std::unique_ptr<Json> const document = Parse(current);
    if (!document->isValid()) return false;
    std::unique_ptr<Json> item;
    Json::Type const type = document->get_Type();
    if (type == Json::kArray) {
      int const position = key.parseInt();
      if (position < 1) return false;
      item.reset(document->get_ArrayItem(position - 1));
    } else if (type == Json::kObject) {
      item.reset(document->get_ObjectItem(key));
    } else {
      break;  // a scalar has no members: the walk ends at it
    }
    if (!item) return false;
    current = item->PrintUnformatted();
  }
  return Finish(Bounded(current, bound), result);
}

// ---- json_insert and json_set

ENode_Func_JSON_Insert::ENode_Func_JSON_Insert() : JsonPathFunction(4, 3) {
  Describe(
      "json_insert", kFuncCat_JSON, 3, 4, u"inStr, inPath, inNewValue, inDelimiter = ','",
      u"Returns inStr with inNewValue inserted.If inStr section designated by path is in a JSONB array, "
      u"inNewValue will be inserted before target.If inStr section designated by path is in JSONB object, "
      u"inNewValue will be inserted only if target does not exist.");
}

bool ENode_Func_JSON_Insert::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  String text;
  if (!ReadJsonText(Arg(1), record, text) || text.length() == 0) return false;
  std::unique_ptr<Json> const document = Parse(text);
  if (!document->isValid()) return false;
  String const newValue = Arg(3).get_String(record, -1);
  if (Arg(3).get_IsNull()) return false;
  std::vector<String> const& keys = KeysFor(record);
  if (newValue.length() == 0 || keys.empty()) return Finish(Bounded(text, bound), result);
  std::unique_ptr<Json> const value = Parse(newValue);
  if (!value->isValid()) return false;
  if (JsonPath const path = PathToTarget(*document, keys, true)) document->InsertValue(value.get(), path);
  return Finish(document->PrintUnformatted(bound), result);
}

ENode_Func_JSON_Set::ENode_Func_JSON_Set() : JsonPathFunction(5, 3) {
  Describe("json_set", kFuncCat_JSON, 3, 5,
           u"inStr, inPath, inNewValue, flagCreateMissing = TRUE, delimiter = ',' ]",
           u"Set new value in JSON string by path.");
}

bool ENode_Func_JSON_Set::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  String text;
  if (!ReadJsonText(Arg(1), record, text) || text.length() == 0) return false;
  std::unique_ptr<Json> const document = Parse(text);
  if (!document->isValid()) return false;
  bool const create = mArgCount < 4 || Arg(4).get_Long(record) != 0;
  String const newValue = Arg(3).get_String(record, -1);
  if (Arg(3).get_IsNull()) return false;
  std::vector<String> const& keys = KeysFor(record);
  if (newValue.length() == 0 || keys.empty()) return Finish(Bounded(text, bound), result);
  std::unique_ptr<Json> const value = Parse(newValue);
  if (!value->isValid()) return false;
  // A path that does not lead to a parent changes nothing.
  if (JsonPath const path = PathToTarget(*document, keys, false))
    document->SetValue(value.get(), path, create);
  return Finish(document->PrintUnformatted(bound), result);
}

// ---- json_build_object and json_build_array

ENode_Func_JSON_Build_Object::ENode_Func_JSON_Build_Object() {
  Describe("json_build_object", kFuncCat_JSON, 0, kUnlimitedArgs, u"[inKey1, inValue1,..., inKeyN, inValueN]",
           u"Creates a JSON object from the list of input arguments.");
}

int32_t ENode_Func_JSON_Build_Object::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

bool ENode_Func_JSON_Build_Object::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  if (mArgCount % 2 != 0) return false;
  Json document;
  document.CreateObject();
  for (uint32_t i = 1; i + 1 <= mArgCount; i += 2) {
    String const key = Arg(i).get_String(record, -1);
    if (Arg(i).get_IsNull()) return false;
    String const valueText = JsonTextOfNode(Arg(i + 1), record);
    Json const value(valueText);
    document.AddItemToObject(Json::KeyText(key).c_str(), &value);
  }
  return Finish(document.PrintUnformatted(bound), result);
}

ENode_Func_JSON_Build_Array::ENode_Func_JSON_Build_Array() {
  Describe("json_build_array", kFuncCat_JSON, 0, kUnlimitedArgs, u"[inValue1,...,inValueN]",
           u"Creates a JSON array from the list of input arguments.");
}

int32_t ENode_Func_JSON_Build_Array::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

bool ENode_Func_JSON_Build_Array::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  Json document;
  document.CreateArray();
  for (uint32_t i = 1; i <= mArgCount; ++i) {
    String const valueText = JsonTextOfNode(Arg(i), record);
    Json const value(valueText);
    document.AddItemToArray(&value);
  }
  return Finish(document.PrintUnformatted(bound), result);
}

// ---- json_object

ENode_Func_JSON_Object::ENode_Func_JSON_Object() {
  Describe("json_object", kFuncCat_JSON, 1, 2, u"inArray1 [, inArray2]",
           u"Creates a JSON object from an array.");
}

int32_t ENode_Func_JSON_Object::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

bool ENode_Func_JSON_Object::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  smart_ptr<I_Value> const first = Arg(1).get_Array(record);
  auto* const keys = first && !first->get_IsNull()
                         ? static_cast<I_ValueArray*>(first->QueryInterface(kIID_ValueArray))
                         : nullptr;
  if (keys == nullptr) return false;
  I_ValueArray* values = nullptr;
  smart_ptr<I_Value> second;
  if (mArgCount >= 2) {
    second = Arg(2).get_Array(record);
    values = second && !second->get_IsNull()
                 ? static_cast<I_ValueArray*>(second->QueryInterface(kIID_ValueArray))
                 : nullptr;
    // Keys and values pair up one to one.
    if (values == nullptr || values->get_DimSize() != keys->get_DimSize()) return false;
  } else if (keys->get_DimSize() % 2 != 0) {
    return false;
  }
  Json document;
  document.CreateObject();
  uint32_t const count = values ? keys->get_DimSize() : keys->get_DimSize() / 2;
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Value> const key = Unwrapped(keys->get_ValueAt(values ? i : 2 * i - 1));
    if (!key || key->get_IsNull()) return false;
    smart_ptr<I_Value> const value = values ? values->get_ValueAt(i) : keys->get_ValueAt(2 * i);
    Json const member(JsonTextOfValue(value.get()));
    document.AddItemToObject(Json::KeyText(key->get_String(-1)).c_str(), &member);
  }
  return Finish(document.PrintUnformatted(bound), result);
}

void RegisterJsonFunctionClasses() {
  SetFuncClassMaker("ENode_Func_JSON_Length", &MakeForCatalogue<ENode_Func_JSON_Length>);
  SetFuncClassMaker("ENode_Func_JSON_Typeof", &MakeForCatalogue<ENode_Func_JSON_Typeof>);
  SetFuncClassMaker("ENode_Func_JSON_Format", &MakeForCatalogue<ENode_Func_JSON_Format>);
  SetFuncClassMaker("ENode_Func_JSON_Extract_Path", &MakeForCatalogue<ENode_Func_JSON_Extract_Path>);
  SetFuncClassMaker("ENode_Func_JSON_Insert", &MakeForCatalogue<ENode_Func_JSON_Insert>);
  SetFuncClassMaker("ENode_Func_JSON_Set", &MakeForCatalogue<ENode_Func_JSON_Set>);
  SetFuncClassMaker("ENode_Func_JSON_Build_Object", &MakeForCatalogue<ENode_Func_JSON_Build_Object>);
  SetFuncClassMaker("ENode_Func_JSON_Build_Array", &MakeForCatalogue<ENode_Func_JSON_Build_Array>);
  SetFuncClassMaker("ENode_Func_JSON_Object", &MakeForCatalogue<ENode_Func_JSON_Object>);
}

}  // namespace tqr
