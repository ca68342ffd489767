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
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql::fuzz {

// One token list and grammar parser for every input, as the parser facade
// keeps them: what one text leaves behind must not disturb the next.
struct FrontEnd {
  ZLexerToAntlr stream;
  antlr::ASTFactory factory;
  ZSQL_Parser parser{stream};

  FrontEnd() {
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    // Names starting with "agg" count as user-defined aggregates, so calls
    // are retyped, trials rewind over them and both call forms are reached.
    parser.put_UdfAggregateTest([](std::string_view name) { return name.substr(0, 3) == "agg"; });
  }
};

inline int RunSqlFrontEnd(const std::uint8_t* data, std::size_t size) {
  static FrontEnd frontEnd;
  // A copy of exactly the input's size, so any overrun is outside the block.
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(data[i]);
  const char* begin = text.get();
  const char* end = begin + size;

  ZLexerToAntlr& stream = frontEnd.stream;
  ZSQL_Parser& parser = frontEnd.parser;
  stream.put_SqlString(begin, end);
  stream.GetAllTokens();
  for (bool allCommands : {true, false}) {
    stream.put_ReadIndex(0);
    parser.put_AllCommands(allCommands);
    parser.ResetForParse();
    try {
      parser.statements();
    } catch (const antlr::ANTLRException&) {
      // A refused text is an expected outcome: only crashes and overruns count.
    } catch (const xDataSQLError&) {
      // So is a number beyond 32 bits where a count or record id stands.
    } catch (const xFeatureError&) {
      // And a form the grammar reads but the dialect refuses.
    }
  }
  // The parser's look-ahead points into the text, which goes now.
  parser.ResetForParse();
  (void)RedactSqlSecretsUtf8(std::string_view(begin, size));
  return 0;
}

}  // namespace tqr::zsql::fuzz
