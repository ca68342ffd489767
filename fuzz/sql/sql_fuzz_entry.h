// The SQL front end's fuzz entry, shared by the libFuzzer target and the
// test that runs it over hostile seeds: any bytes must scan, parse or fail
// with a parser exception, never crash or read outside the input.
#pragma once

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ZSQL_Parser.hpp"
#include "zkernel/sql/parser/sql_redaction.h"
#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql::fuzz {

inline int RunSqlFrontEnd(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so any overrun is outside the block.
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(data[i]);
  const char* begin = text.get();
  const char* end = begin + size;

  ZLexerToAntlr stream(begin, end);
  antlr::ASTFactory factory;
  ZSQL_Parser parser(stream);
  parser.initializeASTFactory(factory);
  parser.setASTFactory(&factory);
  for (bool allCommands : {true, false}) {
    stream.put_ReadIndex(0);
    parser.put_AllCommands(allCommands);
    parser.ResetForParse();
    try {
      parser.statements();
    } catch (const antlr::ANTLRException&) {
    }
  }
  (void)RedactSqlSecretsUtf8(std::string_view(begin, size));
  return 0;
}

}  // namespace tqr::zsql::fuzz
