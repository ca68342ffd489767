// SyntaxNode: the node of the syntax trees that the grammar parser builds. A
// statement makes a few dozen and drops them when the next one is parsed, so
// they come from the object pool. A node made for a rule rather than a token
// is named by its token type's name, a text of the parser's that outlives
// every tree: the node keeps a pointer to it and makes a string only when
// asked for its text.
//
// SyntaxNodeStock: the nodes one parser made, kept for its next texts. The
// runtime gives every node a count block of the general heap the first time
// a handle takes it, and frees both when the last handle goes: a kept node
// keeps its block, so a parse of a text like the last one makes neither.
// While a stock is active on a thread (StActiveNodeStock), the factory takes
// its nodes from it. Collect, run when the last trees are dropped, finds the
// nodes that no handle outside the stock and their own trees reaches and
// keeps them for reuse (up to kKeepLimit); a node still held stays with its
// holder and leaves the stock. A free node may keep the links and counts of
// its last tree, which count for nothing: it is cleared when it is lent
// again or let go of, so that a text's nodes are visited once when they are
// collected. A stock and its nodes belong to one parser, used by one thread
// at a time.
#pragma once

#include <antlr/ASTRefCount.hpp>
#include <antlr/CommonAST.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zkernel/base/context/pooled_blocks.h"

namespace tqr::zsql {

class SyntaxNodeStock;
class ParserToken;

// A node handle is the address of the node's count block and nothing else,
// so the block is reached through the handle itself: a copy made here adds
// to the count in place, where the runtime's constructor looks the block up
// through an out-of-line call.
static_assert(std::is_standard_layout_v<antlr::RefAST> && sizeof(antlr::RefAST) == sizeof(antlr::ASTRef*));
static_assert(std::is_standard_layout_v<antlr::RefBaseAST> &&
              sizeof(antlr::RefBaseAST) == sizeof(antlr::ASTRef*));

template <class T>
antlr::ASTRef* CountBlockOf(const antlr::ASTRefCount<T>& handle) {
  return *reinterpret_cast<antlr::ASTRef* const*>(&handle);
}

// A new handle of the block's node (none for no block).
inline antlr::RefAST HandleOfBlock(antlr::ASTRef* block) {
  antlr::RefAST handle;
  if (block) *reinterpret_cast<antlr::ASTRef**>(&handle) = block->increment();
  return handle;
}

template <class T>
antlr::RefAST CopyHandle(const antlr::ASTRefCount<T>& handle) {
  return HandleOfBlock(CountBlockOf(handle));
}

// Points a handle or a link at the block's node (none for no block), as an
// assignment of a handle does: the old node is let go of, and freed with its
// last handle.
template <class T>
void PointHandle(antlr::ASTRefCount<T>& handle, antlr::ASTRef* block) {
  if (block) block->increment();
  antlr::ASTRef*& slot = *reinterpret_cast<antlr::ASTRef**>(&handle);
  antlr::ASTRef* old = slot;
  slot = block;
  if (old && old->decrement()) delete old;
}

// The count block slot of a handle or link.
template <class T>
antlr::ASTRef*& SlotOf(antlr::ASTRefCount<T>& handle) {
  return *reinterpret_cast<antlr::ASTRef**>(&handle);
}

// A handle that takes over `from`'s count, `from` left empty: what a
// parameter taken by value gets from a handle its caller reads no more.
inline antlr::RefAST TakeHandle(antlr::RefAST& from) {
  antlr::RefAST taken;
  SlotOf(taken) = std::exchange(SlotOf(from), nullptr);
  return taken;
}

// Lets go of one count of a block taken off a handle (none for no block):
// the last count frees the block and its node.
inline void ReleaseBlock(antlr::ASTRef* block) {
  if (block && block->decrement()) delete block;
}

// `to = from` where `from` is read no more: its count passes to `to`, and
// `from` is left empty.
template <class T>
void MoveHandle(antlr::ASTRefCount<T>& to, antlr::ASTRefCount<T>& from) {
  antlr::ASTRef*& target = *reinterpret_cast<antlr::ASTRef**>(&to);
  antlr::ASTRef*& source = *reinterpret_cast<antlr::ASTRef**>(&from);
  antlr::ASTRef* old = target;
  target = source;
  source = nullptr;
  if (old && old->decrement()) delete old;
}

// The links of a node of the runtime's base node class, reached without its
// virtual calls: every node the parser's factories make derives from it (the walker's
// null tree does not, so a walker reads links only of a node it has typed).
struct LinkAccess : antlr::BaseAST {
  static antlr::RefBaseAST& Down(antlr::AST* node) {
    return static_cast<antlr::BaseAST*>(node)->*(&LinkAccess::down);
  }
  static antlr::RefBaseAST& Right(antlr::AST* node) {
    return static_cast<antlr::BaseAST*>(node)->*(&LinkAccess::right);
  }
  // The last of the run of siblings that starts at the node.
  static antlr::AST* LastSibling(antlr::AST* node) {
    while (antlr::AST* next = Right(node).get()) node = next;
    return node;
  }
  // The link that leads to the last of the run of siblings after the node,
  // or null when the node is the last.
  static antlr::RefBaseAST* LinkToLastSibling(antlr::AST* node) {
    antlr::RefBaseAST* link = nullptr;
    for (antlr::RefBaseAST* next = &Right(node); next->get(); next = &Right(next->get())) link = next;
    return link;
  }
};

class SyntaxNode final : public antlr::CommonAST, public PooledBlocks {
 public:
  static constexpr const char* kTypeName = "SyntaxNode";

  SyntaxNode() = default;
  // A copy belongs to no stock, whatever its original does.
  SyntaxNode(const SyntaxNode& other) : antlr::CommonAST(other), mStaticText(other.mStaticText) {}

  // A node of the stock active on this thread, or a new one.
  static antlr::RefAST factory();
  // Such a node of a rule, of the type and named `name`, which must outlive
  // it: what the node factory makes for a type, without its look-ups.
  static antlr::RefAST MakeNamed(int type, const char* name);

  // `name` must outlive the node; a later setText replaces it.
  void put_StaticText(const char* name) { mStaticText = name; }

  using antlr::CommonAST::initialize;
  // A node of a token of the grammar parser's stream copies its text
  // straight from the scanned text.
  void initialize(antlr::RefToken token) override;
  // The same for a token of the grammar parser's stream, without a virtual
  // call or a copy of its handle.
  void InitializeFrom(const ParserToken& token);
  // The same from a token's type and text.
  void InitializeFrom(int type, std::string_view tokenText) {
    ttype = type;
    mStaticText = nullptr;
    CopyText(tokenText);
  }
  // The same with a type of the rule's instead of the token's.
  void InitializeFrom(const ParserToken& token, int type) {
    InitializeFrom(token);
    ttype = type;
  }

  antlr::RefAST getFirstChild() const override { return CopyHandle(down); }
  antlr::RefAST getNextSibling() const override { return CopyHandle(right); }

  const char* typeName() const override { return kTypeName; }
  antlr::RefAST clone() const override { return antlr::RefAST(new SyntaxNode(*this)); }
  std::string getText() const override { return mStaticText ? std::string(mStaticText) : text; }
  // The same text, not copied: it lasts until the node changes.
  std::string_view get_TextView() const { return mStaticText ? std::string_view(mStaticText) : text; }
  void setText(const std::string& txt) override {
    mStaticText = nullptr;
    text = txt;
  }

 private:
  friend class SyntaxNodeStock;

  // What a new node holds, links included.
  void Clear();
  // The same for a free node of a stock, whose links count for nothing.
  void ClearFree() {
    SlotOf(down) = nullptr;
    SlotOf(right) = nullptr;
    ttype = antlr::Token::INVALID_TYPE;
    text.clear();
    mStaticText = nullptr;
  }
  // A free node's room for a long text goes: the stock keeps its nodes
  // from text to text.
  void ForgetLongText(std::size_t limit) {
    if (text.capacity() > limit) std::string().swap(text);
  }
  // The scanned text never overlaps the node's own, and a node of the stock
  // comes with its text cleared and its room kept: an append copies the
  // text in place, where an assignment would first check for an overlap.
  void CopyText(std::string_view source) {
    text.clear();
    text.append(source.data(), source.size());
  }

  const char* mStaticText = nullptr;
  // The stock that lent the node, and its marks while the stock collects.
  SyntaxNodeStock* mStock = nullptr;
  unsigned mInnerLinks = 0;
  bool mReached = false;
};

class SyntaxNodeStock {
 public:
  static constexpr std::size_t kKeepLimit = 1024;

  SyntaxNodeStock() = default;
  SyntaxNodeStock(const SyntaxNodeStock&) = delete;
  SyntaxNodeStock& operator=(const SyntaxNodeStock&) = delete;
  ~SyntaxNodeStock();

  antlr::RefAST Take() {
    if (mLent < mNodes.size()) return Lend(mNodes[mLent++]);
    return TakeNew();
  }
  void Collect();
  // The free nodes let go of their room for texts longer than the limit.
  void ForgetLongTexts(std::size_t limit);

  std::size_t get_LentCount() const { return mLent; }
  std::size_t get_FreeCount() const { return mNodes.size() - mLent; }

 private:
  antlr::RefAST TakeNew();
  // The node behind a link when it is one of this stock's, else null.
  SyntaxNode* Stocked(antlr::BaseAST* link) const;
  // Collect where some node is still held outside its trees.
  void CollectHeld();
  // A handle of a free node, cleared, counted once for the stock and once
  // for the handle.
  static antlr::RefAST Lend(antlr::ASTRef* block) {
    static_cast<SyntaxNode*>(block->ptr)->ClearFree();
    block->count = 2;
    antlr::RefAST handle;
    SlotOf(handle) = block;
    return handle;
  }
  // Lets go of the stock's count of a node.
  static void Release(antlr::ASTRef* block);
  // The same for a free node, whose links and count are left over.
  static void ReleaseFree(antlr::ASTRef* block);
  // Lets go of the free nodes past kKeepLimit.
  void Trim();

  // The nodes by their count blocks: the first mLent are handed out since
  // the last Collect, the rest are free. The stock holds one count of each
  // lent node; a free node's count is left over from its last tree.
  std::vector<antlr::ASTRef*> mNodes;
  std::size_t mLent = 0;
};

// The stock the node factory takes from on this thread, if any.
inline constinit thread_local SyntaxNodeStock* tActiveNodeStock __attribute__((tls_model("initial-exec"))) =
    nullptr;

inline antlr::RefAST SyntaxNode::factory() {
  if (SyntaxNodeStock* stock = tActiveNodeStock) return stock->Take();
  return antlr::RefAST(new SyntaxNode);
}

inline antlr::RefAST SyntaxNode::MakeNamed(int type, const char* name) {
  antlr::RefAST made = factory();
  auto* node = static_cast<SyntaxNode*>(made.get());
  node->ttype = type;
  node->mStaticText = name;
  return made;
}

// Makes a stock the one the node factory takes from on this thread while the
// guard lives; the stock active before it comes back after.
class StActiveNodeStock {
 public:
  explicit StActiveNodeStock(SyntaxNodeStock& stock);
  ~StActiveNodeStock();
  StActiveNodeStock(const StActiveNodeStock&) = delete;
  StActiveNodeStock& operator=(const StActiveNodeStock&) = delete;

 private:
  SyntaxNodeStock* mPrevious;
};

}  // namespace tqr::zsql
