#include "zshared/values/conversion/number_converters.h"

namespace tqr::conversion {

void ConvertThroughLong(const I_Value* source, I_Value* target) {
  target->put_Long(source->get_Long());
}

void ConvertThroughLLong(const I_Value* source, I_Value* target) {
  target->put_LLong(source->get_LLong());
}

void ConvertThroughDouble(const I_Value* source, I_Value* target) {
  target->put_Double(source->get_Double());
}

void ConvertBooleanToText(const I_Value* source, I_Value* target) {
  char text[2];
  const int length = numtext::FormatBoolean(ReadPayload<uint8_t>(*source) != 0, text);
  WriteAsciiText(*target, text, length);
}

}  // namespace tqr::conversion
