// Golden syntax trees of the SQL grammar, shared by the grammar tests and the
// tree walker's tests: each row is the rule that reads a text, the text, and
// the tree that antlr::BaseAST::toStringList writes for it, without its
// leading blank. Node texts only: token types are checked where they matter
// by the grammar tests themselves. Texts that call myagg are parsed against a
// database in which myagg is a user-defined aggregate.
#pragma once

#include <cstddef>
#include <span>

namespace tqr::zsql::golden {

struct GoldenTree {
  const char* rule;
  const char* sql;
  const char* tree;
};

// A text the rule must refuse with a syntax error.
struct RefusedText {
  const char* rule;
  const char* sql;
};

// One subject's tables, under a name usable in test names.
struct GoldenTable {
  const char* name;
  std::span<const GoldenTree> trees;
  std::span<const RefusedText> refused;
};

}  // namespace tqr::zsql::golden
