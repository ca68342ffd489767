#include "zshared/values/json/value_json.h"

#include <cstring>
#include <string>
#include <string_view>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

// ---- identity and copies ----

const INTERFACE_ITEM* Value_JSON_null::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {kIID_I_ValueJson, FaceOffset<I_ValueJson>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Value> Value_JSON_null::Clone(bool copyData) const {
  Value_JSON_null* copy;
  if (copyData) {
    copy = new Value_JSON_null(*this);
  } else {
    copy = new Value_JSON_null(smart_ptr<I_Localizable>(get_Localizable()));
    copy->put_Allocated(Capacity());
  }
  smart_ptr<I_Value> result(copy);
  copy->put_IsRemote(get_IsRemote());
  copy->put_IsSingleByte(get_IsSingleByte());
  return result;
}

// ---- text in: always checked ----

bool Value_JSON_null::CheckIsValid(const String& text) {
  return Json(text.getBufferA()).isValid();
}

namespace {

// The refused text as its error shows it: the message would end at a zero
// character, which is written as JSON writes it.
String ShownText(const String& text) {
  const std::u16string_view units = text.view();
  if (units.find(u'\0') == std::u16string_view::npos) return text;
  std::u16string shown;
  for (const char16_t c : units) {
    if (c == 0)
      shown += u"\\u0000";
    else
      shown += c;
  }
  return String(shown.data(), static_cast<int>(shown.size()));
}

}  // namespace

void Value_JSON_null::CheckText(const String& text) {
  if (!CheckIsValid(text)) throw xValueError(ERR_JSON_VALUE_INVALID, ShownText(text));
}

void Value_JSON_null::put_String(const String& text) {
  if (text.c_str()) CheckText(text);
  Value_text_null::put_String(text);
}

void Value_JSON_null::put_String(const char16_t* first, const char16_t* last) {
  if (first) {
    const int length = last ? static_cast<int>(last - first) : -1;
    CheckText(String(first, length));
  }
  Value_text_null::put_String(first, last);
}

void Value_JSON_null::put_String(const char* first, const char* last, I_Converter* converter) {
  if (first) {
    const int length = last ? static_cast<int>(last - first) : -1;
    CheckText(String(first, length));
  }
  Value_text_null::put_String(first, last, converter);
}

// ---- documents ----

JsonPath Value_JSON_null::KeyToArray(const String& key) {
  if (key.length() == 0) return nullptr;
  JsonPath path(new ArrayOfClasses<String>(1));
  path->Append(key);
  return path;
}

String Value_JSON_null::Value2JsonString(const I_Value* value) {
  if (value && value->get_Type() == kTypeJSON) return value->get_String(-1);
  String text;
  Value2StringAlg(value ? value->get_Type() : kTypeEmpty, value, kLiteralJson, text);
  return text;
}

std::unique_ptr<Json> Value_JSON_null::ReadInternalBufferToJson() const {
  const String text = get_String(-1);
  return std::make_unique<Json>(text.getBufferA());
}

void Value_JSON_null::SetInternalBufferViaJson(std::unique_ptr<Json> document) {
  // Removing the root leaves no document, which no text can stand for.
  if (!document->isValid()) {
    put_IsNull(true);
    return;
  }
  put_String(document->PrintUnformatted());
}

std::unique_ptr<Json> Value_JSON_null::NodeAt(const JsonPath& path) const {
  return std::unique_ptr<Json>(ReadInternalBufferToJson()->get_Object(path));
}

String Value_JSON_null::get_JsonValue(const JsonPath& path) const {
  const std::unique_ptr<Json> node = NodeAt(path);
  return node ? node->PrintUnformatted() : String();
}

smart_ptr<I_Value> Value_JSON_null::get_Value(const JsonPath& path) const {
  const std::unique_ptr<Json> node = NodeAt(path);
  return node ? node->get_Value(true) : nullptr;
}

uint32_t Value_JSON_null::get_Type(const JsonPath& path) const {
  const std::unique_ptr<Json> node = NodeAt(path);
  if (!node) return kTypeEmpty;
  switch (node->get_Type()) {
    case Json::kFalse:
    case Json::kTrue:
    case Json::kNull:
      return kTypeBoolean;
    case Json::kNumber:
      return kTypeDouble;
    case Json::kString:
      return kTypeString;
    case Json::kArray:
      return kTypeArray;
    case Json::kObject:
      return kTypeJSON;
    default:
      return kTypeEmpty;
  }
}

uint32_t Value_JSON_null::get_ArraySize(const JsonPath& path) const {
  const std::unique_ptr<Json> node = NodeAt(path);
  return node ? static_cast<uint32_t>(node->get_ArraySize()) : 0;
}

smart_ptr<I_Value> Value_JSON_null::get_ValueFromArray(const JsonPath& path, uint32_t index) const {
  const std::unique_ptr<Json> node = NodeAt(path);
  if (!node || index > 0x7FFFFFFFu) return nullptr;
  const std::unique_ptr<Json> child(node->get_ArrayItem(static_cast<int>(index)));
  return child ? child->get_Value(true) : nullptr;
}

void Value_JSON_null::set_Value(const JsonPath& path, const I_Value* value, bool create) {
  std::unique_ptr<Json> document = ReadInternalBufferToJson();
  const Json part(Value2JsonString(value).getBufferA());
  document->SetValue(&part, path, create);
  SetInternalBufferViaJson(std::move(document));
}

void Value_JSON_null::insert_Value(const JsonPath& path, const I_Value* value) {
  std::unique_ptr<Json> document = ReadInternalBufferToJson();
  const Json part(Value2JsonString(value).getBufferA());
  document->InsertValue(&part, path);
  SetInternalBufferViaJson(std::move(document));
}

void Value_JSON_null::remove_Value(const JsonPath& path) {
  std::unique_ptr<Json> document = ReadInternalBufferToJson();
  document->RemoveValue(path);
  SetInternalBufferViaJson(std::move(document));
}

void Value_JSON_null::insert_ValueToArray(const JsonPath& path, const I_Value* value) {
  std::unique_ptr<Json> document = ReadInternalBufferToJson();
  const std::unique_ptr<Json> node(document->get_Object(path));
  if (!node) return;
  const Json part(Value2JsonString(value).getBufferA());
  node->AddItemToArray(&part);
  document->SetValue(node.get(), path, true);
  SetInternalBufferViaJson(std::move(document));
}

// ---- factory, conversion, registration ----

I_Value* CreateValueJSON(bool, void*, void* locale) {
  return new Value_JSON_null(smart_ptr<I_Localizable>(static_cast<I_Localizable*>(locale)));
}

void Convert_str_json(const I_Value* source, I_Value* target) {
  const String text = source->get_String(-1);
  if (source->get_Type() == kTypeJSON || Value_JSON_null::CheckIsValid(text)) {
    target->put_String(text);
    return;
  }
  String literal;
  Value2StringAlg(source->get_Type(), source, kLiteralJson, literal);
  target->put_String(literal);
}

namespace internal {
void RegisterJsonValues() {
  RegisterValue(kTypeJSON, CreateValueJSON);
  for (uint32_t source : {kTypeString, kTypeVarChar, kTypeText, kTypeJSON})
    RegisterConverter(source, kTypeJSON, Convert_str_json);
}
}  // namespace internal

}  // namespace tqr
