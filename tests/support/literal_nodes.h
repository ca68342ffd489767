// Test support: constant argument nodes from plain C++ values.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"

namespace tqr::test {

inline smart_ptr<I_ENode> Text(char const* utf8) {
  return smart_ptr<I_ENode>(new ENode_Str(std::string(utf8)));
}
inline smart_ptr<I_ENode> Number(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
inline smart_ptr<I_ENode> NullLiteral() {
  return smart_ptr<I_ENode>(new ENode_Null());
}

}  // namespace tqr::test
