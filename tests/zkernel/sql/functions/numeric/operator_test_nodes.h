// Test support: constant operands, and reading a node in every evaluation
// form at once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/literal_nodes.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"

namespace tqr::test {

inline smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
inline smart_ptr<I_ENode> Real(double value) {
  return smart_ptr<I_ENode>(new ENode_Double(value));
}
inline smart_ptr<I_ENode> Money(double value) {
  return smart_ptr<I_ENode>(new ENode_Money(value));
}
// A node's value in one form, NULL as nullopt.
inline std::optional<int32_t> LongOf(I_ENode& node, uint32_t record = 0) {
  int32_t const value = node.get_Long(record);
  if (node.get_IsNull()) return std::nullopt;
  return value;
}
inline std::optional<int64_t> LLongOf(I_ENode& node, uint32_t record = 0) {
  int64_t const value = node.get_LLong(record);
  if (node.get_IsNull()) return std::nullopt;
  return value;
}
inline std::optional<double> DoubleOf(I_ENode& node, uint32_t record = 0) {
  double const value = node.get_Double(record);
  if (node.get_IsNull()) return std::nullopt;
  return value;
}
inline std::optional<std::string> StringOf(I_ENode& node, uint32_t record = 0) {
  String const value = node.get_String(record, -1);
  if (node.get_IsNull()) return std::nullopt;
  return std::string(value.getBufferUtf8());
}
// CopyString into a buffer of `capacity` units (and the 0 after them).
inline std::optional<std::string> CharsOf(I_ENode& node, int32_t capacity = 64, uint32_t record = 0) {
  std::u16string buffer(static_cast<size_t>(capacity) + 1, u'#');
  char16_t* const end = node.CopyString(record, buffer.data(), capacity);
  if (node.get_IsNull()) {
    EXPECT_EQ(end, nullptr);
    return std::nullopt;
  }
  if (end == nullptr) return std::string("<no text>");
  return std::string(String(buffer.data(), end).getBufferUtf8());
}

}  // namespace tqr::test
