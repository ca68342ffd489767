#include "zkernel/sql/parser/syntax_node.h"

#include <algorithm>
#include <antlr/ASTRefCount.hpp>
#include <antlr/Token.hpp>
#include <typeinfo>

#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql {

void SyntaxNode::InitializeFrom(const ParserToken& token) {
  ttype = token.get_Type();
  mStaticText = nullptr;
  CopyText(token.get_TextView());
}

void SyntaxNode::initialize(antlr::RefToken token) {
  const antlr::Token& raw = *token;
  if (typeid(raw) == typeid(ParserToken)) {
    InitializeFrom(static_cast<const ParserToken&>(raw));
  } else {
    ttype = token->getType();
    mStaticText = nullptr;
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
  // The last text's trees are unlinked first: let go of whole, a tree is
  // freed node by node down its links, as deep as an operator chain is long.
  Collect();
  // Nodes that outlive the stock must not name it: another stock may come
  // to stand at its address.
  for (antlr::ASTRef* block : mNodes) static_cast<SyntaxNode*>(block->ptr)->mStock = nullptr;
  for (antlr::ASTRef* block : mNodes) ReleaseFree(block);
}

void SyntaxNodeStock::Release(antlr::ASTRef* block) {
  // As a handle lets go: the last count frees the block and its node.
  if (block->decrement()) delete block;
}

void SyntaxNodeStock::ReleaseFree(antlr::ASTRef* block) {
  // Its links name fellows without their counts: freed with them, the node
  // would let go of counts it does not hold.
  static_cast<SyntaxNode*>(block->ptr)->ClearFree();
  block->count = 1;
  Release(block);
}

void SyntaxNodeStock::Trim() {
  while (mNodes.size() > kKeepLimit) {
    ReleaseFree(mNodes.back());
    mNodes.pop_back();
  }
}

antlr::RefAST SyntaxNodeStock::TakeNew() {
  // Its marks start clear, as Collect leaves those of the nodes it keeps.
  auto* node = new SyntaxNode;
  node->mStock = this;
  antlr::RefAST handle(node);
  antlr::ASTRef* block = CountBlockOf(handle);
  mNodes.push_back(block);
  block->increment();
  // Past the free ones, which are all lent by now.
  ++mLent;
  return handle;
}

inline SyntaxNode* SyntaxNodeStock::Stocked(antlr::BaseAST* link) const {
  if (!link || typeid(*link) != typeid(SyntaxNode)) return nullptr;
  auto* node = static_cast<SyntaxNode*>(link);
  return node->mStock == this ? node : nullptr;
}

void SyntaxNodeStock::Collect() {
  // A lent node is counted once by the stock, once by each link from a
  // fellow, and once by each holder outside: when the counts beyond the
  // stock's add up to the links between lent nodes, nothing outside holds
  // any of them, and each is cleared without following its links.
  std::size_t counts = 0;
  std::size_t links = 0;
  std::size_t fellows = 0;
  for (std::size_t i = 0; i < mLent; ++i) {
    antlr::ASTRef* block = mNodes[i];
    auto* node = static_cast<SyntaxNode*>(block->ptr);
    counts += block->count - 1;
    if (antlr::BaseAST* down = node->down.get()) {
      ++links;
      fellows += Stocked(down) ? 1 : 0;
    }
    if (antlr::BaseAST* right = node->right.get()) {
      ++links;
      fellows += Stocked(right) ? 1 : 0;
    }
  }
  if (counts != fellows) return CollectHeld();
  // A link to a fellow stays as it is, and the fellow's count with it: both
  // are set anew when the nodes are lent again. One to a node of no stock
  // lets go of it as a handle would.
  if (links != fellows) {
    for (std::size_t i = 0; i < mLent; ++i) {
      auto* node = static_cast<SyntaxNode*>(mNodes[i]->ptr);
      if (node->down && !Stocked(node->down.get())) PointHandle(node->down, nullptr);
      if (node->right && !Stocked(node->right.get())) PointHandle(node->right, nullptr);
    }
  }
  mLent = 0;
  Trim();
}

void SyntaxNodeStock::ForgetLongTexts(std::size_t limit) {
  for (std::size_t i = mLent; i < mNodes.size(); ++i)
    static_cast<SyntaxNode*>(mNodes[i]->ptr)->ForgetLongText(limit);
}

void SyntaxNodeStock::CollectHeld() {
  for (std::size_t i = 0; i < mLent; ++i) {
    auto* node = static_cast<SyntaxNode*>(mNodes[i]->ptr);
    if (SyntaxNode* child = Stocked(node->down.get())) ++child->mInnerLinks;
    if (SyntaxNode* sibling = Stocked(node->right.get())) ++sibling->mInnerLinks;
  }
  // A node held by more than the stock and the links of its fellows is in
  // use, and so is every node it reaches.
  std::vector<SyntaxNode*> pending;
  for (std::size_t i = 0; i < mLent; ++i) {
    antlr::ASTRef* block = mNodes[i];
    auto* node = static_cast<SyntaxNode*>(block->ptr);
    if (node->mReached || block->count <= 1 + node->mInnerLinks) continue;
    node->mReached = true;
    pending.push_back(node);
    while (!pending.empty()) {
      SyntaxNode* held = pending.back();
      pending.pop_back();
      for (antlr::BaseAST* link : {held->down.get(), held->right.get()}) {
        SyntaxNode* next = Stocked(link);
        if (!next || next->mReached) continue;
        next->mReached = true;
        pending.push_back(next);
      }
    }
  }
  // The rest is unlinked and kept before the free ones; a node in use stays
  // with its holders.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mLent; ++i) {
    antlr::ASTRef* block = mNodes[i];
    auto* node = static_cast<SyntaxNode*>(block->ptr);
    if (node->mReached) {
      node->mStock = nullptr;
      Release(block);
      continue;
    }
    node->Clear();
    node->mInnerLinks = 0;
    mNodes[kept++] = block;
  }
  mNodes.erase(mNodes.begin() + static_cast<std::ptrdiff_t>(kept),
               mNodes.begin() + static_cast<std::ptrdiff_t>(mLent));
  mLent = 0;
  Trim();
}

StActiveNodeStock::StActiveNodeStock(SyntaxNodeStock& stock) : mPrevious(tActiveNodeStock) {
  tActiveNodeStock = &stock;
}

StActiveNodeStock::~StActiveNodeStock() {
  tActiveNodeStock = mPrevious;
}

}  // namespace tqr::zsql
