// The array functions over array values (what get_Array gives: an array
// literal, an array field, another array function). A function never changes
// the array it reads: an array-producing function gives a new array value,
// built from copies of the source's items. An argument that gives no array,
// or a NULL array, makes every function NULL.
//
//   class                          name             result
//   ENode_Array_Element            array[index]     the item at a position from 1 (NULL outside)
//   ENode_Func_Length_Array        array_length     the item count
//   ENode_Func_Array_Position      array_position   the first matching position at or after a
//                                                   start (0: none)
//   ENode_Func_Array_Positions     array_positions  every matching position, as an array
//   ENode_Func_Array_Contains      array_contains   1 when every item of the second occurs in the
//                                                   first, 0 for an empty or longer second array
//   ENode_Func_Array_Overlap       array_overlap    1 when the arrays share an item
//   ENode_Func_Array_Append        array_append     the array and one more item
//   ENode_Func_Array_Prepend       array_prepend    one item, then the array
//   ENode_Func_Array_Concat        array_concat     the first array's items, then the second's
//   ENode_Func_Array_Remove        array_remove     without the matching items
//   ENode_Func_Array_Replace       array_replace    the matching items replaced
//   ENode_Func_Array_Set           array_set        the item at a position replaced (NULL outside)
//   ENode_Func_Array_Fill          array_fill       every item replaced by the value
//   ENode_Func_Array_To_String     array_to_string  the item texts joined by a delimiter; NULL
//                                                   items left out, or written as a null text
//   ENode_Func_Array_To_JSON       array_to_json    a JSON array, compact or formatted
//   ENode_Func_JSON_To_Array       json_to_array    the items of a JSON array, as variants
//
// Matching an item with a value: the same kind of value (integer, double,
// text, date, ...) and the same text, or both of no type. Comparing items
// (contains, overlap): numbers by value, texts by code units; items of other
// kinds (dates, mixed kinds) cannot be compared, which gives NULL.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

class I_ValueArray;

// The array an argument gives for the record, or null for a NULL one (or
// none); `items` is its array face.
smart_ptr<I_Value> ReadArrayArgument(I_ENode& argument, uint32_t record, I_ValueArray*& items);
// The item texts joined by `delimiter`; a NULL item written as `nullText`, or
// left out when that is null; cut to `maxLength` when it is positive.
String JoinArrayItems(I_ValueArray const& items, String const& delimiter, String const* nullText,
                      int32_t maxLength);

// The base of the functions whose result is an array: the text of the array
// is its items joined by ",", a NULL item written NULL.
class ArrayFunction : public ENode_Func {
 public:
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Value() override { return get_Array(0); }
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  int32_t CalcStringLength(uint32_t record) override;
  ResultType CalcResultType() override;

 protected:
  ArrayFunction() = default;
  ArrayFunction(ArrayFunction const&) = default;
  // The new array for the record, or null for NULL.
  virtual smart_ptr<I_Value> Compute(uint32_t record) = 0;
  I_ENode& Arg(uint32_t position) const { return *mArgs[position - 1]; }
};

#define ZQ_ARRAY_FUNCTION(Class)                                          \
  class Class final : public ArrayFunction {                              \
   public:                                                                \
    Class();                                                              \
    smart_ptr<I_Node> Clone() const override { return new Class(*this); } \
                                                                          \
   protected:                                                             \
    smart_ptr<I_Value> Compute(uint32_t record) override;                 \
                                                                          \
   private:                                                               \
    Class(Class const&) = default;                                        \
  }

ZQ_ARRAY_FUNCTION(ENode_Func_Array_Append);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Prepend);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Concat);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Positions);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Remove);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Replace);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Set);
ZQ_ARRAY_FUNCTION(ENode_Func_Array_Fill);
ZQ_ARRAY_FUNCTION(ENode_Func_JSON_To_Array);

#undef ZQ_ARRAY_FUNCTION

#define ZQ_ARRAY_MEASURE(Class)                                           \
  class Class final : public ENode_Func_Int {                             \
   public:                                                                \
    Class();                                                              \
    smart_ptr<I_Node> Clone() const override { return new Class(*this); } \
    int64_t get_LLong(uint32_t record) override;                          \
                                                                          \
   private:                                                               \
    Class(Class const&) = default;                                        \
  }

ZQ_ARRAY_MEASURE(ENode_Func_Length_Array);
ZQ_ARRAY_MEASURE(ENode_Func_Array_Position);
ZQ_ARRAY_MEASURE(ENode_Func_Array_Contains);
ZQ_ARRAY_MEASURE(ENode_Func_Array_Overlap);

#undef ZQ_ARRAY_MEASURE

class ENode_Func_Array_To_String final : public StringFunctionNode {
 public:
  ENode_Func_Array_To_String();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Array_To_String(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Array_To_String(ENode_Func_Array_To_String const&) = default;
  String mResult;
};

class ENode_Func_Array_To_JSON final : public StringFunctionNode {
 public:
  ENode_Func_Array_To_JSON();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Array_To_JSON(*this); }
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Array_To_JSON(ENode_Func_Array_To_JSON const&) = default;
  String mResult;
};

// The subscript: every getter reads the item at the position.
class ENode_Array_Element final : public ENode_Func {
 public:
  ENode_Array_Element();
  smart_ptr<I_Node> Clone() const override { return new ENode_Array_Element(*this); }
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  int32_t CalcStringLength(uint32_t record) override;
  ResultType CalcResultType() override;

 private:
  ENode_Array_Element(ENode_Array_Element const&) = default;
  // The item for the record, or null (the null mark set) for none.
  smart_ptr<I_Value> Select(uint32_t record);
};

// Installs the makers of the array functions (the catalogue's and the subscript's).
void RegisterArrayFunctionClasses();

}  // namespace tqr
