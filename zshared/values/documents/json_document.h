// The foundation's JSON document: a cJSON tree read from text or built in
// code, addressed by paths of keys and indexes, printed back and turned into
// typed values or rows of values. The document owns its tree alone: every
// value put in is deep-copied, and every node handed out is a new document
// holding a deep copy, which the caller deletes. Keys are matched without
// regard to letter case. A document belongs to one thread at a time.
//
// A zero character is an ordinary character of a string or key: the tree,
// whose strings end at a zero byte, holds it as the two bytes C0 80 (never
// valid UTF-8, so never a character of its own), and printing writes it as
// the escape \u0000. A text writes it only as that escape: a raw zero ends
// the text, as it ends the text's 8-bit form.
#pragma once

#include <string>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

struct cJSON;

namespace tqr {

class I_Value;

// Each element is a key (under an object) or a decimal index from 0 (under an array).
using JsonPath = smart_ptr<ArrayOfClasses<String>>;
using JsonValueRow = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>;
using JsonValueMatrix = smart_ptr<ArrayOfSmartPtrs<JsonValueRow>>;
using JsonStringRow = smart_ptr<ArrayOfClasses<String>>;
using JsonStringMatrix = smart_ptr<ArrayOfSmartPtrs<JsonStringRow>>;

class Json {
 public:
  enum Type : int {
    kFalse = 0,  // also a node of no known kind, or no root
    kTrue = 1,
    kNull = 2,
    kNumber = 3,
    kString = 4,
    kArray = 5,
    kObject = 6,
    kReference = 7,
    kConstKey = 8
  };

  // Parses UTF-8 text (null allowed); on failure the document has no root.
  explicit Json(const char* text = nullptr);
  // Parses the text up to its first raw zero.
  explicit Json(const String& text);
  ~Json();
  Json(const Json&) = delete;
  Json& operator=(const Json&) = delete;

  bool isValid() const { return mRoot != nullptr; }
  // The unparsed rest of the text where the last failed parse in the
  // process stopped; empty when the last parse succeeded.
  static String get_ErrorStr();
  // The key as the tree holds it, for the methods that take a key as 8-bit text.
  static std::string KeyText(const String& key);

  void CreateObject();
  void CreateArray();

  Type get_Type() const;
  int get_ArraySize() const;
  String get_JsonValue(const char* key) const;
  smart_ptr<I_Value> get_Value(bool asVariant) const;
  JsonValueMatrix get_Matrix(const char* key) const;
  JsonStringMatrix get_Strings_Matrix(const char* key) const;

  // maxLength < 0 prints everything, else cuts after that many bytes.
  String Print(int maxLength = -1) const;
  String PrintUnformatted(int maxLength = -1) const;

  Json* get_Object(const JsonPath& path) const;
  Json* get_ArrayItem(int index) const;
  Json* get_ObjectItem(const String& key) const;

  void InsertValue(const Json* value, const JsonPath& path);
  void SetValue(const Json* value, const JsonPath& path, bool create);
  void RemoveValue(const JsonPath& path);

  void AddItemToObject(const char* key, const Json* value);
  void AddNullToObject(const char* key);
  void AddItemToArray(const Json* value);
  void AddNullItemToArray();

 protected:
  cJSON* get_ObjectByPath_cJSON(const JsonPath& path, bool stopBeforeLast) const;
  static smart_ptr<I_Value> GetValueFrom(const cJSON* node, bool asVariant, bool nested);
  static String GetStringValueFrom(const cJSON* node);
  static JsonValueRow get_Array(const cJSON* array);
  static JsonStringRow get_Strings_Array(const cJSON* array);
  static uint32_t GetMostCommonValueTypeFrom(const cJSON* array);

 private:
  // A new document owning a deep copy of node, or null without node.
  static Json* CopyOf(const cJSON* node);
  void ParseUtf8(const char* text, size_t length);
  void ReplaceRoot(cJSON* root);
  static cJSON* CopyRoot(const Json* value);
  const cJSON* FindMatrixSource(const char* key) const;

  cJSON* mRoot = nullptr;
};

}  // namespace tqr
