#include "zshared/values/documents/json_document.h"

#include <cjson/cJSON.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/array/value_array.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/factories/text_binary_factories.h"
#include "zshared/values/registry/standard_factories.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

// The rest of the text behind the last failed parse. cJSON's own error
// pointer points into the caller's buffer, which may be gone by the time the
// text is asked for, and every thread overwrites it: keep a copy instead.
std::mutex gErrorLock;
std::string gErrorText;

void SetErrorText(const char* rest) {
  std::lock_guard<std::mutex> guard(gErrorLock);
  if (rest != nullptr)
    gErrorText.assign(rest);
  else
    gErrorText.clear();
}

// A zero character as the tree holds it.
constexpr std::string_view kTreeZero = "\xC0\x80";
constexpr std::string_view kEscapedZero = "\\u0000";

String FromUtf8(const char* text) {
  if (text == nullptr || *text == 0) return String();
  StGlobalEngineLock lock;
  String result;
  for (;;) {
    const char* zero = std::strstr(text, kTreeZero.data());
    const int length = zero != nullptr ? static_cast<int>(zero - text) : -1;
    if (length != 0) result += String(text, length, GetConverter_UTF8());
    if (zero == nullptr) return result;
    result += u'\0';
    text = zero + kTreeZero.size();
  }
}

// The UTF-8 form of text, each zero character a zero byte: the string's own
// 8-bit buffer ends at the first one.
std::string Utf8Of(const String& text) {
  std::u16string_view rest = text.view();
  if (rest.find(u'\0') == std::u16string_view::npos)
    return rest.empty() ? std::string() : text.getBufferUtf8();
  std::string out;
  for (;;) {
    const size_t zero = rest.find(u'\0');
    const std::u16string_view part = rest.substr(0, zero);
    if (!part.empty()) out += String(part.data(), static_cast<int>(part.size())).getBufferUtf8();
    if (zero == std::u16string_view::npos) return out;
    out += '\0';
    rest.remove_prefix(zero + 1);
  }
}

// The text with every escaped zero character inside a string in the tree's
// form; cJSON would end the string at it. A raw zero ends the text, as it
// ends the 8-bit form a JSON column checks: JSON writes the character only
// as the escape.
std::string WithTreeZeros(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 0) break;
    if (!inString) {
      inString = c == '"';
    } else if (c == '"') {
      inString = false;
    } else if (text.substr(i, kEscapedZero.size()) == kEscapedZero) {
      out += kTreeZero;
      i += kEscapedZero.size() - 1;
      continue;
    } else if (c == '\\' && i + 1 < text.size()) {
      out += c;
      ++i;  // the escaped character is no quote that ends the string
    }
    out += text[i];
  }
  return out;
}

// Printed text with the tree's zeros written as the escape.
std::string WithEscapedZeros(const char* printed) {
  std::string out(printed);
  for (size_t at = out.find(kTreeZero); at != std::string::npos; at = out.find(kTreeZero, at))
    out.replace(at, kTreeZero.size(), kEscapedZero);
  return out;
}

// The integral part as a 32-bit integer when it equals the double exactly.
bool AsInt32(double d, int32_t& out) {
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
  out = static_cast<int32_t>(d);
  return static_cast<double>(out) == d;
}

bool ParseIndex(const String& element, int& index) {
  index = element.parseInt();
  return index >= 0;
}

// Links item in front of before, or at the end when before is null; cJSON
// keeps the last child in the first child's prev.
void InsertBefore(cJSON* array, cJSON* before, cJSON* item) {
  if (before == nullptr) {
    cJSON_AddItemToArray(array, item);
    return;
  }
  item->next = before;
  item->prev = before->prev;
  before->prev = item;
  if (before == array->child)
    array->child = item;
  else
    item->prev->next = item;
}

// Calls visit on node and on every node below it, without recursion.
template <class Node, class Visit>
void ForEachNode(Node* node, Visit const& visit) {
  std::vector<Node*> pending{node};
  while (!pending.empty()) {
    Node* current = pending.back();
    pending.pop_back();
    visit(current);
    for (Node* child = current->child; child != nullptr; child = child->next) pending.push_back(child);
  }
}

// The number in `precision` significant digits, its length in `length`;
// whether they read back as it.
bool ReadsBack(double d, int precision, char (&text)[32], size_t& length) {
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, d, std::chars_format::general, precision);
  length = static_cast<size_t>(end.ptr - text);
  double back = 0;
  std::from_chars(text, end.ptr, back);
  return back == d;
}

// cJSON prints a number with 15 digits whenever they read back within a
// relative DBL_EPSILON of it, which takes in the next number up or down:
// 0.30000000000000004 printed 0.3 and 9007199254740992 printed
// 9.00719925474099e+15. Such a number needs the digits that read back as it.
bool PrintsAsAnotherNumber(const cJSON* node) {
  if (!cJSON_IsNumber(node)) return false;
  const double d = node->valuedouble;
  if (!std::isfinite(d) || d == static_cast<double>(node->valueint)) return false;
  char text[32];
  size_t length = 0;
  return !ReadsBack(d, 15, text, length);
}

// The number becomes raw text of the fewest digits beyond 15 that read back
// as it; 17 always do.
bool PrintExactly(cJSON* node) {
  const double d = node->valuedouble;
  char text[32];
  size_t length = 0;
  int precision = 16;
  while (!ReadsBack(d, precision, text, length) && precision < 17) ++precision;
  auto* raw = static_cast<char*>(cJSON_malloc(length + 1));
  if (raw == nullptr) return false;
  std::memcpy(raw, text, length);
  raw[length] = 0;
  node->valuestring = raw;
  node->type = cJSON_Raw | (node->type & cJSON_StringIsConst);
  return true;
}

// The printed text of node (to be freed with cJSON_free), its numbers as
// the digits that read back as them; null when out of memory.
char* PrintNode(const cJSON* node, bool formatted) {
  bool inexact = false;
  ForEachNode(node, [&inexact](const cJSON* each) { inexact = inexact || PrintsAsAnotherNumber(each); });
  if (!inexact) return formatted ? cJSON_Print(node) : cJSON_PrintUnformatted(node);
  cJSON* copy = cJSON_Duplicate(node, true);
  bool whole = copy != nullptr;
  if (whole)
    ForEachNode(copy, [&whole](cJSON* each) {
      if (whole && PrintsAsAnotherNumber(each)) whole = PrintExactly(each);
    });
  char* printed = !whole ? nullptr : formatted ? cJSON_Print(copy) : cJSON_PrintUnformatted(copy);
  cJSON_Delete(copy);
  return printed;
}

String PrintWith(const cJSON* root, int maxLength, bool formatted) {
  if (root == nullptr) return String();
  char* printed = PrintNode(root, formatted);
  if (printed == nullptr) return String();
  const std::string text = WithEscapedZeros(printed);
  cJSON_free(printed);
  int length = static_cast<int>(text.size());
  if (maxLength >= 0 && maxLength < length) length = maxLength;
  return String(text.data(), length);
}

}  // namespace

Json::Json(const char* text) {
  SetErrorText(nullptr);
  if (text != nullptr) ParseUtf8(text, std::strlen(text));
}

Json::Json(const String& text) {
  SetErrorText(nullptr);
  const std::string utf8 = Utf8Of(text);
  ParseUtf8(utf8.data(), utf8.size());
}

void Json::ParseUtf8(const char* text, size_t length) {
  while (length > 0 && *text != 0 && static_cast<unsigned char>(*text) <= 32) ++text, --length;
  const std::string tree = WithTreeZeros(std::string_view(text, length));
  const char* end = nullptr;
  // Nothing but white space may follow the value ([1] x is no document);
  // cJSON finds the end at the terminating zero, which the length counts.
  mRoot = cJSON_ParseWithLengthOpts(tree.c_str(), tree.size() + 1, &end, true);
  if (mRoot == nullptr) SetErrorText(end != nullptr ? end : tree.c_str());
}

std::string Json::KeyText(const String& key) {
  std::string text = Utf8Of(key);
  for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
    text.replace(at, 1, kTreeZero);
  return text;
}

Json::~Json() {
  cJSON_Delete(mRoot);
}

String Json::get_ErrorStr() {
  std::string copy;
  {
    std::lock_guard<std::mutex> guard(gErrorLock);
    copy = gErrorText;
  }
  return copy.empty() ? String() : String(copy.c_str(), static_cast<int>(copy.size()));
}

void Json::ReplaceRoot(cJSON* root) {
  cJSON_Delete(mRoot);
  mRoot = root;
}

void Json::CreateObject() {
  ReplaceRoot(cJSON_CreateObject());
}
void Json::CreateArray() {
  ReplaceRoot(cJSON_CreateArray());
}

Json::Type Json::get_Type() const {
  if (mRoot == nullptr) return kFalse;
  switch (mRoot->type) {
    case cJSON_True:
      return kTrue;
    case cJSON_NULL:
      return kNull;
    case cJSON_Number:
      return kNumber;
    case cJSON_String:
      return kString;
    case cJSON_Array:
      return kArray;
    case cJSON_Object:
      return kObject;
    case cJSON_IsReference:
      return kReference;
    case cJSON_StringIsConst:
      return kConstKey;
    default:
      return kFalse;
  }
}

int Json::get_ArraySize() const {
  return mRoot != nullptr ? cJSON_GetArraySize(mRoot) : 0;
}

String Json::get_JsonValue(const char* key) const {
  const cJSON* member = mRoot != nullptr && key != nullptr ? cJSON_GetObjectItem(mRoot, key) : nullptr;
  if (member == nullptr || !cJSON_IsString(member)) return String();
  return FromUtf8(member->valuestring);
}

String Json::Print(int maxLength) const {
  return PrintWith(mRoot, maxLength, true);
}
String Json::PrintUnformatted(int maxLength) const {
  return PrintWith(mRoot, maxLength, false);
}

cJSON* Json::get_ObjectByPath_cJSON(const JsonPath& path, bool stopBeforeLast) const {
  if (!path || path->get_Count() == 0) return mRoot;
  const uint32_t count = path->get_Count() - (stopBeforeLast ? 1 : 0);
  cJSON* node = mRoot;
  for (uint32_t i = 1; i <= count && node != nullptr; ++i) {
    const String& element = path->get_ItemAt(i);
    if (cJSON_IsArray(node)) {
      int index = 0;
      node = ParseIndex(element, index) ? cJSON_GetArrayItem(node, index) : nullptr;
    } else if (cJSON_IsObject(node)) {
      node = cJSON_GetObjectItem(node, KeyText(element).c_str());
    } else {
      return i < count ? nullptr : mRoot;
    }
  }
  return node;
}

Json* Json::CopyOf(const cJSON* node) {
  if (node == nullptr) return nullptr;
  cJSON* copy = cJSON_Duplicate(node, true);
  if (copy == nullptr) return nullptr;
  Json* json = new Json();
  json->mRoot = copy;
  return json;
}

Json* Json::get_Object(const JsonPath& path) const {
  const cJSON* node = get_ObjectByPath_cJSON(path, false);
  return CopyOf(node);
}

Json* Json::get_ArrayItem(int index) const {
  const cJSON* node = mRoot != nullptr ? cJSON_GetArrayItem(mRoot, index) : nullptr;
  return CopyOf(node);
}

Json* Json::get_ObjectItem(const String& key) const {
  const cJSON* node = mRoot != nullptr ? cJSON_GetObjectItem(mRoot, KeyText(key).c_str()) : nullptr;
  return CopyOf(node);
}

cJSON* Json::CopyRoot(const Json* value) {
  return value != nullptr && value->mRoot != nullptr ? cJSON_Duplicate(value->mRoot, true) : nullptr;
}

void Json::InsertValue(const Json* value, const JsonPath& path) {
  cJSON* copy = CopyRoot(value);
  if (copy == nullptr) return;
  cJSON* parent = get_ObjectByPath_cJSON(path, true);
  if (parent == nullptr || !path || path->get_Count() == 0) {
    if (mRoot == nullptr)
      mRoot = copy;
    else
      cJSON_Delete(copy);
    return;
  }
  const String& last = path->get_ItemAt(path->get_Count());
  int index = 0;
  if (cJSON_IsArray(parent) && ParseIndex(last, index)) {
    InsertBefore(parent, cJSON_GetArrayItem(parent, index), copy);
    return;
  } else if (cJSON_IsObject(parent)) {
    const std::string key = KeyText(last);
    if (cJSON_GetObjectItem(parent, key.c_str()) == nullptr &&
        cJSON_AddItemToObject(parent, key.c_str(), copy))
      return;
  }
  cJSON_Delete(copy);
}

void Json::SetValue(const Json* value, const JsonPath& path, bool create) {
  cJSON* copy = CopyRoot(value);
  if (copy == nullptr) return;
  cJSON* parent = get_ObjectByPath_cJSON(path, true);
  if (parent == nullptr || !path || path->get_Count() == 0) {
    ReplaceRoot(copy);
    return;
  }
  const String& last = path->get_ItemAt(path->get_Count());
  if (cJSON_IsArray(parent)) {
    int index = 0;
    if (ParseIndex(last, index) && index < cJSON_GetArraySize(parent) &&
        cJSON_ReplaceItemInArray(parent, index, copy))
      return;
  } else if (cJSON_IsObject(parent)) {
    const std::string key = KeyText(last);
    if (const cJSON* existing = cJSON_GetObjectItem(parent, key.c_str())) {
      // The member keeps the key as the document spells it.
      if (cJSON_ReplaceItemInObject(parent, existing->string, copy)) return;
    } else if (create && cJSON_AddItemToObject(parent, key.c_str(), copy)) {
      return;
    }
  } else {
    ReplaceRoot(copy);
    return;
  }
  cJSON_Delete(copy);
}

void Json::RemoveValue(const JsonPath& path) {
  if (!path || path->get_Count() == 0) {
    ReplaceRoot(nullptr);
    return;
  }
  cJSON* parent = get_ObjectByPath_cJSON(path, true);
  if (parent == nullptr) return;
  const String& last = path->get_ItemAt(path->get_Count());
  int index = 0;
  if (cJSON_IsArray(parent)) {
    if (ParseIndex(last, index)) cJSON_DeleteItemFromArray(parent, index);
  } else if (cJSON_IsObject(parent)) {
    cJSON_DeleteItemFromObject(parent, KeyText(last).c_str());
  }
}

void Json::AddItemToObject(const char* key, const Json* value) {
  if (mRoot == nullptr || key == nullptr) return;
  cJSON* copy = CopyRoot(value);
  if (copy == nullptr) copy = cJSON_CreateString("");
  if (copy != nullptr && !cJSON_AddItemToObject(mRoot, key, copy)) cJSON_Delete(copy);
}

void Json::AddNullToObject(const char* key) {
  if (mRoot != nullptr && key != nullptr) cJSON_AddNullToObject(mRoot, key);
}

void Json::AddItemToArray(const Json* value) {
  if (mRoot == nullptr) return;
  cJSON* copy = CopyRoot(value);
  if (copy == nullptr) copy = cJSON_CreateString("");
  if (copy != nullptr && !cJSON_AddItemToArray(mRoot, copy)) cJSON_Delete(copy);
}

void Json::AddNullItemToArray() {
  if (mRoot == nullptr) return;
  cJSON* item = cJSON_CreateNull();
  if (item != nullptr && !cJSON_AddItemToArray(mRoot, item)) cJSON_Delete(item);
}

// ---- values ----

uint32_t Json::GetMostCommonValueTypeFrom(const cJSON* array) {
  bool number = false;
  for (const cJSON* child = array->child; child != nullptr; child = child->next) {
    if (cJSON_IsString(child)) return kTypeString;
    number = number || cJSON_IsNumber(child);
  }
  return number ? kTypeDouble : kTypeBoolean;
}

smart_ptr<I_Value> Json::GetValueFrom(const cJSON* node, bool asVariant, bool nested) {
  if (node == nullptr) return nullptr;
  smart_ptr<I_Value> value;
  if (cJSON_IsBool(node)) {
    value = CreateValueBoolean(false, nullptr, nullptr);
    if (value) value->put_Boolean(cJSON_IsTrue(node));
  } else if (cJSON_IsNull(node)) {
    value = CreateValueBoolean(true, nullptr, nullptr);
    if (value) value->put_IsNull(true);
  } else if (cJSON_IsNumber(node)) {
    int32_t integral = 0;
    if (AsInt32(node->valuedouble, integral)) {
      value = CreateValueLLong(false, nullptr, nullptr);
      if (value) value->put_LLong(integral);
    } else {
      value = CreateValueDouble(false, nullptr, nullptr);
      if (value) value->put_Double(node->valuedouble);
    }
  } else if (cJSON_IsString(node)) {
    const String text = FromUtf8(node->valuestring);
    int32_t maxLength = text.length();
    value = CreateValueString(false, &maxLength, nullptr);
    if (value) {
      value->put_CompareType(NatureCompare);
      value->put_String(text);
    }
  } else if (cJSON_IsArray(node)) {
    // Arrays of arrays do not exist: a nested array is a NULL item.
    if (nested) return nullptr;
    value = internal::CreateValue(kTypeArray, 0, nullptr);
    auto* array = dynamic_cast<Value_Array_imp*>(value.get());
    if (array == nullptr) return nullptr;
    array->put_ItemsType(asVariant ? kTypeVariant : GetMostCommonValueTypeFrom(node));
    array->put_DimSize(static_cast<uint32_t>(cJSON_GetArraySize(node)));
    std::vector<smart_ptr<I_Value>> items;
    items.reserve(array->get_DimSize());
    for (const cJSON* child = node->child; child != nullptr; child = child->next)
      items.push_back(GetValueFrom(child, asVariant, true));
    array->put_Values(items);
  } else if (cJSON_IsObject(node)) {
    value = internal::CreateValue(kTypeJSON, 0, nullptr, nullptr);
    if (value) {
      char* printed = PrintNode(node, false);
      if (printed == nullptr) return nullptr;
      const std::string text = WithEscapedZeros(printed);
      cJSON_free(printed);
      value->put_String(text.c_str(), static_cast<const char*>(nullptr));
    }
  }
  return value;
}

smart_ptr<I_Value> Json::get_Value(bool asVariant) const {
  return GetValueFrom(mRoot, asVariant, false);
}

String Json::GetStringValueFrom(const cJSON* node) {
  if (cJSON_IsFalse(node)) return String("false");
  if (cJSON_IsTrue(node)) return String("true");
  if (cJSON_IsNumber(node)) {
    int32_t integral = 0;
    String text;
    if (AsInt32(node->valuedouble, integral)) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", integral);
      text += digits;
    } else {
      text.addDouble(node->valuedouble);
    }
    return text;
  }
  if (cJSON_IsString(node)) return FromUtf8(node->valuestring);
  return String();
}

JsonValueRow Json::get_Array(const cJSON* array) {
  if (!cJSON_IsArray(array) || array->child == nullptr) return nullptr;
  JsonValueRow row(new ArrayOfSmartPtrs<smart_ptr<I_Value>>(cJSON_GetArraySize(array)));
  for (const cJSON* item = array->child; item != nullptr; item = item->next)
    row->AddItem(GetValueFrom(item, true, false));
  return row;
}

JsonStringRow Json::get_Strings_Array(const cJSON* array) {
  if (!cJSON_IsArray(array) || array->child == nullptr) return nullptr;
  JsonStringRow row(new ArrayOfClasses<String>(cJSON_GetArraySize(array)));
  for (const cJSON* item = array->child; item != nullptr; item = item->next) {
    // An array value's own text is its stored bytes: an array is written
    // as compact JSON, as an object is.
    if (cJSON_IsArray(item)) {
      row->Append(PrintWith(item, -1, false));
      continue;
    }
    const smart_ptr<I_Value> value = GetValueFrom(item, true, false);
    // Without a value class for the kind the node's own text stands in.
    row->Append(value ? value->get_String() : GetStringValueFrom(item));
  }
  return row;
}

const cJSON* Json::FindMatrixSource(const char* key) const {
  const cJSON* member = mRoot != nullptr && key != nullptr ? cJSON_GetObjectItem(mRoot, key) : nullptr;
  return cJSON_IsArray(member) ? member : nullptr;
}

JsonValueMatrix Json::get_Matrix(const char* key) const {
  const cJSON* source = FindMatrixSource(key);
  if (source == nullptr) return nullptr;
  JsonValueMatrix rows(new ArrayOfSmartPtrs<JsonValueRow>());
  if (source->child == nullptr) return rows;
  if (!cJSON_IsArray(source->child)) {
    rows->AddItem(get_Array(source));
    return rows;
  }
  for (const cJSON* child = source->child; child != nullptr; child = child->next)
    rows->AddItem(get_Array(child));
  return rows;
}

JsonStringMatrix Json::get_Strings_Matrix(const char* key) const {
  const cJSON* source = FindMatrixSource(key);
  if (source == nullptr) return nullptr;
  JsonStringMatrix rows(new ArrayOfSmartPtrs<JsonStringRow>());
  if (source->child == nullptr) return rows;
  if (!cJSON_IsArray(source->child)) {
    rows->AddItem(get_Strings_Array(source));
    return rows;
  }
  for (const cJSON* child = source->child; child != nullptr; child = child->next)
    rows->AddItem(get_Strings_Array(child));
  return rows;
}

}  // namespace tqr
