#include "zshared/values/array/array_text.h"

#include "zshared/values/array/value_array.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/documents/json_document.h"

namespace tqr {

namespace {

String ArrayLiteral(const I_Value* value, uint16_t flags) {
  String out;
  Value2StringAlg(kTypeArray, value, flags, out);
  return out;
}

}  // namespace

String Array2String(const I_Value* value) {
  return ArrayLiteral(value, 0);
}
String Array2JSON(const I_Value* value) {
  return ArrayLiteral(value, kLiteralJson);
}
String Array2SQL(const I_Value* value) {
  return ArrayLiteral(value, kLiteralSql);
}

String Array2String_Bare(const I_ValueArray* array) {
  String out;
  if (!array) return out;
  const uint32_t type = array->get_ItemsType();
  const uint32_t size = array->get_DimSize();
  for (uint32_t position = 1; position <= size; ++position) {
    if (position > 1) out += u',';
    const smart_ptr<I_Value> item = array->get_ValueAt(position);
    Value2StringAlg(type, item.get(), 0, out);
  }
  return out;
}

smart_ptr<I_Value> JSON2Array(const String& text, bool asVariant) {
  const Json document(text.getBufferA());
  if (!document.isValid()) return smart_ptr<I_Value>(new Value_Array_null());
  return document.get_Value(asVariant);
}

}  // namespace tqr
