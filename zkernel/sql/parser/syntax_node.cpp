#include "zkernel/sql/parser/syntax_node.h"

#include <algorithm>
#include <antlr/ASTRefCount.hpp>
#include <antlr/Token.hpp>
#include <typeinfo>

#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql {

namespace {

constinit thread_local SyntaxNodeStock* tActiveNodeStock __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

antlr::RefAST SyntaxNode::factory() {
  if (SyntaxNodeStock* stock = tActiveNodeStock) return stock->Take();
  return antlr::RefAST(new SyntaxNode);
}

antlr::RefAST SyntaxNode::MakeNamed(int type, const char* name) {
  antlr::RefAST made = factory();
  auto* node = static_cast<SyntaxNode*>(made.get());
  node->ttype = type;
  node->mStaticText = name;
  return made;
}

void SyntaxNode::initialize(antlr::RefToken token) {
  ttype = token->getType();
  mStaticText = nullptr;
  if (typeid(*token) == typeid(ParserToken)) {
    const std::string_view source = static_cast<const ParserToken&>(*token).get_TextView();
    text.assign(source.data(), source.size());
  } else {
    text = token->getText();
  }
}

void SyntaxNode::Clear() {
  // Assigned from an empty handle, a link is let go of without a call into
  // the runtime.
  if (down) down = antlr::RefBaseAST();
  if (right) right = antlr::RefBaseAST();
  ttype = antlr::Token::INVALID_TYPE;
  text.clear();
  mStaticText = nullptr;
}

SyntaxNodeStock::~SyntaxNodeStock() {
  // Nodes that outlive the stock must not name it: another stock may come
  // to stand at its address.
  for (antlr::ASTRef* block : mLent) static_cast<SyntaxNode*>(block->ptr)->mStock = nullptr;
  for (antlr::ASTRef* block : mFree) static_cast<SyntaxNode*>(block->ptr)->mStock = nullptr;
  for (antlr::ASTRef* block : mLent) Release(block);
  for (antlr::ASTRef* block : mFree) Release(block);
}

void SyntaxNodeStock::Release(antlr::ASTRef* block) {
  // As a handle lets go: the last count frees the block and its node.
  if (block->decrement()) delete block;
}

antlr::RefAST SyntaxNodeStock::Take() {
  if (!mFree.empty()) {
    antlr::ASTRef* block = mFree.back();
    mLent.push_back(block);
    mFree.pop_back();
    return HandleOfBlock(block);
  }
  // Its marks start clear, as Collect leaves those of the nodes it keeps.
  auto* node = new SyntaxNode;
  node->mStock = this;
  antlr::RefAST handle(node);
  antlr::ASTRef* block = CountBlockOf(handle);
  mLent.push_back(block);
  block->increment();
  return handle;
}

void SyntaxNodeStock::Collect() {
  // A link from a tree node to a node of this stock, or null.
  auto stocked = [this](antlr::BaseAST* link) -> SyntaxNode* {
    if (!link || typeid(*link) != typeid(SyntaxNode)) return nullptr;
    auto* node = static_cast<SyntaxNode*>(link);
    return node->mStock == this ? node : nullptr;
  };
  for (antlr::ASTRef* block : mLent) {
    auto* node = static_cast<SyntaxNode*>(block->ptr);
    if (SyntaxNode* child = stocked(node->down.get())) ++child->mInnerLinks;
    if (SyntaxNode* sibling = stocked(node->right.get())) ++sibling->mInnerLinks;
  }
  // A node held by more than the stock and the links of its fellows is in
  // use, and so is every node it reaches.
  std::vector<SyntaxNode*> pending;
  for (antlr::ASTRef* block : mLent) {
    auto* node = static_cast<SyntaxNode*>(block->ptr);
    if (node->mReached || block->count <= 1 + node->mInnerLinks) continue;
    node->mReached = true;
    pending.push_back(node);
    while (!pending.empty()) {
      SyntaxNode* held = pending.back();
      pending.pop_back();
      for (antlr::BaseAST* link : {held->down.get(), held->right.get()}) {
        SyntaxNode* next = stocked(link);
        if (!next || next->mReached) continue;
        next->mReached = true;
        pending.push_back(next);
      }
    }
  }
  // The rest is unlinked and kept; a node in use stays with its holders.
  // Room first, so that no count is lost to a failed allocation.
  mFree.reserve(std::min(kKeepLimit, mFree.size() + mLent.size()));
  for (antlr::ASTRef* block : mLent) {
    auto* node = static_cast<SyntaxNode*>(block->ptr);
    if (node->mReached) {
      node->mStock = nullptr;
      Release(block);
      continue;
    }
    node->Clear();
    node->mInnerLinks = 0;
    if (mFree.size() < kKeepLimit)
      mFree.push_back(block);
    else
      Release(block);
  }
  mLent.clear();
}

StActiveNodeStock::StActiveNodeStock(SyntaxNodeStock& stock) : mPrevious(tActiveNodeStock) {
  tActiveNodeStock = &stock;
}

StActiveNodeStock::~StActiveNodeStock() {
  tActiveNodeStock = mPrevious;
}

}  // namespace tqr::zsql
