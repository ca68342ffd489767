// Test support: constants for the pattern predicates' operands and the truth
// of a predicate as one letter (T, F, U for UNKNOWN).
#pragma once

#include <string>

#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr::test {

inline smart_ptr<I_ENode> Text(char16_t const* text) {
  if (text == nullptr) return smart_ptr<I_ENode>(new ENode_Null());
  return smart_ptr<I_ENode>(new ENode_Str(String(text)));
}

inline char TruthLetter(I_ENode& predicate, uint32_t record) {
  int32_t const value = predicate.get_Long(record);
  if (predicate.get_IsNull()) return value == 0 ? 'U' : '?';
  return value != 0 ? 'T' : 'F';
}

// The opposite truth; UNKNOWN stays.
inline char Negated(char truth) {
  return truth == 'T' ? 'F' : truth == 'F' ? 'T' : truth;
}

inline std::string TextOf(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

inline std::string Utf8Of(char16_t const* text) {
  return text == nullptr ? std::string("NULL") : std::string(String(text).getBufferUtf8());
}

}  // namespace tqr::test
