// SyntaxNode: the node of the syntax trees that the grammar parser builds. A
// statement makes a few dozen and drops them when the next one is parsed, so
// they come from the object pool. A node made for a rule rather than a token
// is named by its token type's name, a text of the parser's that outlives
// every tree: the node keeps a pointer to it and makes a string only when
// asked for its text.
#pragma once

#include <antlr/CommonAST.hpp>
#include <string>

#include "zkernel/base/context/pooled_blocks.h"

namespace tqr::zsql {

class SyntaxNode final : public antlr::CommonAST, public PooledBlocks {
 public:
  static constexpr const char* kTypeName = "SyntaxNode";

  SyntaxNode() = default;
  SyntaxNode(const SyntaxNode& other) = default;

  static antlr::RefAST factory() { return antlr::RefAST(new SyntaxNode); }

  // `name` must outlive the node; a later setText replaces it.
  void put_StaticText(const char* name) { mStaticText = name; }

  const char* typeName() const override { return kTypeName; }
  antlr::RefAST clone() const override { return antlr::RefAST(new SyntaxNode(*this)); }
  std::string getText() const override { return mStaticText ? std::string(mStaticText) : text; }
  void setText(const std::string& txt) override {
    mStaticText = nullptr;
    text = txt;
  }

 private:
  const char* mStaticText = nullptr;
};

}  // namespace tqr::zsql
