// JSON values (type 40): a Text value whose text is always a JSON document.
// Every text that comes in through put_String is parsed first; a text that
// does not parse raises xValueError ERR_JSON_VALUE_INVALID and leaves the value as it was.
// Path operations parse the whole text, work on the document and print a
// changed document back compactly; nothing parsed is kept between calls.
// Numbers and booleans are taken as their text, which is JSON already.
#pragma once

#include <memory>

#include "zshared/values/core/type_names.h"
#include "zshared/values/json/i_value_json.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

class Value_JSON_null : public UnknownJoined<Value_text_null, I_ValueJson> {
 public:
  // No buffer, the shared locale, NULL.
  Value_JSON_null() = default;
  // A buffer for 128 characters, NULL.
  explicit Value_JSON_null(smart_ptr<I_Localizable> locale) : UnknownJoined(std::move(locale)) {}
  Value_JSON_null(const Value_JSON_null& other) = default;

  // I_Value, I_Serializable, then I_ValueJson.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // I_Value
  smart_ptr<I_Value> Clone(bool copyData) const override;
  uint32_t get_Type() const override { return kTypeJSON; }
  String get_TypeString(const char* locale) const override { return TypeCode2String(kTypeJSON, locale); }
  void put_String(const char* first, const char* last) override { put_String(first, last, nullptr); }
  void put_String(const char16_t* first, const char16_t* last) override;
  void put_String(const String& text) override;
  void put_String(const char* first, const char* last, I_Converter* converter) override;

  // I_ValueJson
  bool isValid() const override { return true; }
  String get_JsonValue(const JsonPath& path) const override;
  String get_JsonValue(const String& key) const override { return get_JsonValue(KeyToArray(key)); }
  void set_Value(const JsonPath& path, const I_Value* value, bool create) override;
  void set_Value(const String& key, const I_Value* value, bool create) override {
    set_Value(KeyToArray(key), value, create);
  }
  void insert_Value(const JsonPath& path, const I_Value* value) override;
  void insert_Value(const String& key, const I_Value* value) override {
    insert_Value(KeyToArray(key), value);
  }
  smart_ptr<I_Value> get_Value(const JsonPath& path) const override;
  smart_ptr<I_Value> get_Value(const String& key) const override { return get_Value(KeyToArray(key)); }
  uint32_t get_Type(const JsonPath& path) const override;
  uint32_t get_Type(const String& key) const override { return get_Type(KeyToArray(key)); }
  void remove_Value(const JsonPath& path) override;
  void remove_Value(const String& key) override { remove_Value(KeyToArray(key)); }
  uint32_t get_ArraySize(const JsonPath& path) const override;
  uint32_t get_ArraySize(const String& key) const override { return get_ArraySize(KeyToArray(key)); }
  smart_ptr<I_Value> get_ValueFromArray(const JsonPath& path, uint32_t index) const override;
  smart_ptr<I_Value> get_ValueFromArray(const String& key, uint32_t index) const override {
    return get_ValueFromArray(KeyToArray(key), index);
  }
  void insert_ValueToArray(const JsonPath& path, const I_Value* value) override;
  void insert_ValueToArray(const String& key, const I_Value* value) override {
    insert_ValueToArray(KeyToArray(key), value);
  }

  // True when the text's default 8-bit form parses as a JSON document.
  static bool CheckIsValid(const String& text);
  // A JSON value's own text; any other value written as a JSON literal.
  static String Value2JsonString(const I_Value* value);
  // The empty key names the root (a null path); any other key one step.
  static JsonPath KeyToArray(const String& key);

 protected:
  std::unique_ptr<Json> ReadInternalBufferToJson() const;
  // Stores the document's compact print; a document without root makes
  // the value NULL.
  void SetInternalBufferViaJson(std::unique_ptr<Json> document);

 private:
  // Throws xValueError ERR_JSON_VALUE_INVALID with the text when it does not parse.
  static void CheckText(const String& text);
  // The node at the path, a copy; null when there is none.
  std::unique_ptr<Json> NodeAt(const JsonPath& path) const;
};

// Factory of type code 40: argument2 is the I_Localizable (or null); the value
// is nullable and NULL whatever is asked.
I_Value* CreateValueJSON(bool nullable, void* arg1, void* locale);

// The conversion cell from the texts (19, 20, 24, 40) to JSON: a text that
// parses goes over as it is, a JSON value gives its text, any other text
// becomes a JSON string.
void Convert_str_json(const I_Value* source, I_Value* target);

namespace internal {
// Registers the factory of code 40 and the conversion cells into JSON.
void RegisterJsonValues();
}  // namespace internal

}  // namespace tqr
