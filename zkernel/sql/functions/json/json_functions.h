// The JSON functions over JSON held as text: the first argument's text is
// parsed into the foundation's JSON document on every evaluation, and the
// results are printed by the same document. Member names are matched without
// regard to letter case. A NULL JSON argument gives NULL everywhere.
//
//   class                          name               result
//   ENode_Func_JSON_Length         json_length        items of the top array or object (0 for
//                                                     other values, text that is no JSON, '')
//   ENode_Func_JSON_Typeof         json_typeof        boolean, null, number, string, array, object
//   ENode_Func_JSON_Format         json_format        the indented text
//   ENode_Func_JSON_Extract_Path   json_extract_path  the compact text at a path of keys
//                                                     (array positions from 1)
//   ENode_Func_JSON_Insert         json_insert        the text with a value inserted at a path
//   ENode_Func_JSON_Set            json_set           the text with the value at a path set
//   ENode_Func_JSON_Build_Object   json_build_object  an object of key and value arguments
//   ENode_Func_JSON_Build_Array    json_build_array   an array of the arguments
//   ENode_Func_JSON_Object         json_object        an object of an array of keys and values
//                                                     (alternating), or of an array of keys and
//                                                     one of values
//
// A path is split at its delimiter ("," unless given) into keys; an empty
// delimiter makes the whole path one key. In json_insert and json_set array
// positions count from 0, and the new value must be JSON text itself (a
// string keeps its quotes): other text gives NULL. A path that cannot be
// walked to the target's parent leaves the document unchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zshared/values/documents/json_document.h"

namespace tqr {

class ENode_Func_JSON_Length final : public ENode_Func_Int {
 public:
  ENode_Func_JSON_Length();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Length(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_JSON_Length(ENode_Func_JSON_Length const&) = default;
};

// The JSON functions whose result is text made per call.
class JsonTextFunction : public StringFunctionNode {
 protected:
  JsonTextFunction() = default;
  JsonTextFunction(JsonTextFunction const&) = default;

  bool Finish(String text, std::u16string_view& result);
  String mResult;
};

class ENode_Func_JSON_Typeof final : public JsonTextFunction {
 public:
  ENode_Func_JSON_Typeof();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Typeof(*this); }
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  int32_t CalcStringLength(uint32_t) override { return 20; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Typeof(ENode_Func_JSON_Typeof const&) = default;
};

class ENode_Func_JSON_Format final : public JsonTextFunction {
 public:
  ENode_Func_JSON_Format();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Format(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Format(ENode_Func_JSON_Format const&) = default;
};

// The path functions: the keys of a constant path are split once, at
// preprocessing; a varying path, text or value makes them split per record.
class JsonPathFunction : public JsonTextFunction {
 public:
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  JsonPathFunction(uint32_t delimiterPosition, uint32_t constantArgs);
  // A copy splits its path again at its own preprocessing.
  JsonPathFunction(JsonPathFunction const& other);

  // The keys for the record (the constant ones as split).
  std::vector<String> const& KeysFor(uint32_t record);

 private:
  void SplitPath(uint32_t record);

  uint32_t mDelimiterPosition;
  uint32_t mConstantArgs;
  bool mAllConstant = false;
  std::vector<String> mKeys;
};

class ENode_Func_JSON_Extract_Path final : public JsonPathFunction {
 public:
  ENode_Func_JSON_Extract_Path();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Extract_Path(*this); }
  void InitStringKind() override { TakeStringKindOfFirst(); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Extract_Path(ENode_Func_JSON_Extract_Path const&) = default;
};

class ENode_Func_JSON_Insert final : public JsonPathFunction {
 public:
  ENode_Func_JSON_Insert();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Insert(*this); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Insert(ENode_Func_JSON_Insert const&) = default;
};

// With the create-missing flag (the fourth argument, true without it) a
// missing member is added.
class ENode_Func_JSON_Set final : public JsonPathFunction {
 public:
  ENode_Func_JSON_Set();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Set(*this); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Set(ENode_Func_JSON_Set const&) = default;
};

// An odd argument count or a NULL key gives NULL; a NULL value is JSON null.
class ENode_Func_JSON_Build_Object final : public JsonTextFunction {
 public:
  ENode_Func_JSON_Build_Object();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Build_Object(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Build_Object(ENode_Func_JSON_Build_Object const&) = default;
};

class ENode_Func_JSON_Build_Array final : public JsonTextFunction {
 public:
  ENode_Func_JSON_Build_Array();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Build_Array(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Build_Array(ENode_Func_JSON_Build_Array const&) = default;
};

class ENode_Func_JSON_Object final : public JsonTextFunction {
 public:
  ENode_Func_JSON_Object();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_JSON_Object(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_JSON_Object(ENode_Func_JSON_Object const&) = default;
};

// The JSON text of a node's value for the record: null for NULL, numbers
// bare, texts, dates and times as JSON strings (dates in ISO form).
String JsonTextOfNode(I_ENode& node, uint32_t record);
// The JSON text of a value.
String JsonTextOfValue(I_Value const* value);

// Installs the catalogue's makers of the JSON functions.
void RegisterJsonFunctionClasses();

}  // namespace tqr
