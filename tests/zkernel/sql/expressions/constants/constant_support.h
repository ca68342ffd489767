// Helpers of the constant-node tests: printed forms and texts in UTF-8.
#pragma once

#include <string>

#include "support/kernel_environment.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/i_node.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::test {

inline std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// What Print writes for the node.
inline std::string Printed(I_Node& node) {
  String out;
  smart_ptr<String_Stream> stream(new String_Stream(out));
  node.Print(*stream);
  return Utf8(out);
}

// The same for an expression node, through its node face.
inline std::string PrintedNode(I_ENode& node) {
  return Printed(*static_cast<I_Node*>(node.QueryInterface(kIID_Node)));
}

}  // namespace tqr::test
