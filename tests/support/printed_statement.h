// A statement's node as its dump prints it, for tests that compare what the
// walker built with what was written.
#pragma once

#include <string>

#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::test {

inline std::string PrintedNode(I_Unknown const* node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  zsql::PrintParsedNode(*stream, node);
  return text.getBufferUtf8();
}

// The text parsed as one command without a database, then printed.
inline std::string PrintedStatement(char const* sql) {
  zsql::SqlParser parser;
  smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(nullptr, String(sql));
  return PrintedNode(node.get());
}

}  // namespace tqr::test
