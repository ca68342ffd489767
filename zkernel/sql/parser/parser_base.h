// ZSQL_ParserBase: the hand-written base of the generated grammar parser. It
// holds the state that grammar actions share (the statement flags, the
// recorded statement positions, the start offset, the memo of trial parses)
// and the small helpers that rules call to build nodes and read token
// positions.
#pragma once

#include <antlr/AST.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/ASTPair.hpp>
#include <antlr/LLkParser.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/SemanticException.hpp>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql {

class ZSQL_ParserBase : public antlr::LLkParser {
 public:
  // Whether a name is a user-defined aggregate of the database the text is
  // parsed against.
  using UdfAggregateTest = std::function<bool(std::string_view name)>;

  // Nesting of expressions, conditions, queries, types and blocks beyond
  // which a text is refused rather than risk the call stack.
  static constexpr unsigned kMaxNesting = 128;

  ZSQL_ParserBase(antlr::TokenStream& input, int lookahead);
  ZSQL_ParserBase(antlr::TokenBuffer& input, int lookahead);
  ZSQL_ParserBase(const antlr::ParserSharedInputState& state, int lookahead);

  // Forgets buffered look-ahead and the results of the last parse.
  void ResetForParse();

  // A window definition that starts from another window.
  [[noreturn]] static void RefuseWindowOverNamedWindow();

  void put_AllCommands(bool on) { mAllCommands = on; }
  bool get_AllCommands() const { return mAllCommands; }
  void put_StartOffset(std::uint32_t offset) { mStartOffset = offset; }
  std::uint32_t get_StartOffset() const { return mStartOffset; }
  void put_TextStart(const char* start) { mTextStart = start; }
  const char* get_TextStart() const { return mTextStart; }
  void put_UdfAggregateTest(UdfAggregateTest test) { mUdfAggregateTest = std::move(test); }
  // Where reported errors are written, a line each; null (the default)
  // writes them nowhere.
  void put_ErrorStream(std::ostream* stream) { mErrorStream = stream; }
  // Whether the AST factory makes SyntaxNodes, which keep an imaginary
  // node's name without copying it.
  void put_SyntaxNodes(bool on) { mSyntaxNodes = on; }
  std::ostream* get_ErrorStream() const { return mErrorStream; }

  // The node building of the generated rules. The runtime's factory takes
  // each node handle by value and walks a run of siblings through virtual
  // calls that each copy a handle; a statement links a few dozen nodes. Over
  // SyntaxNodes the links are set and followed in place, with the runtime's
  // results; the generated rules reach it by the runtime's member name,
  // which it hides. Other nodes go through the runtime's factory.
  class NodeLinker {
   public:
    explicit NodeLinker(ZSQL_ParserBase& parser) : mParser(parser) {}
    NodeLinker* operator->() { return this; }

    // The links and handles are all set before any count they held is let
    // go of: nothing the linker still reads can be freed under it, and the
    // common path makes no call before its end.
    void addASTChild(antlr::ASTPair& current, const antlr::RefAST& child) {
      if (!mParser.mSyntaxNodes) return runtime()->addASTChild(current, child);
      if (!child.get()) return;
      antlr::ASTRef* block = CountBlockOf(child);
      block->increment();
      linkChild(current, block);
    }
    // addASTChild of the tree a rule handed back, which nothing reads after
    // it: its count passes to the link, and the handle is left empty.
    void addReturned(antlr::ASTPair& current, antlr::RefAST& child) {
      if (!mParser.mSyntaxNodes) return runtime()->addASTChild(current, child);
      if (!child.get()) return;
      linkChild(current, std::exchange(SlotOf(child), nullptr));
    }
    // addASTChild and makeASTRoot of the node createNext makes, with no
    // handle of the caller's in between.
    void addNextChild(antlr::ASTPair& current);
    void makeNextRoot(antlr::ASTPair& current);
    void makeASTRoot(antlr::ASTPair& current, const antlr::RefAST& root) {
      if (!mParser.mSyntaxNodes) return runtime()->makeASTRoot(current, root);
      if (!root) return;
      if (antlr::AST* old = current.root.get()) {
        if (antlr::AST* first = LinkAccess::Down(root.get()).get())
          PointHandle(LinkAccess::Right(LinkAccess::LastSibling(first)), CountBlockOf(current.root));
        else
          PointHandle(LinkAccess::Down(root.get()), CountBlockOf(current.root));
        const antlr::RefBaseAST* last = LinkAccess::LinkToLastSibling(old);
        PointHandle(current.child, last ? CountBlockOf(*last) : CountBlockOf(current.root));
      } else {
        PointHandle(current.child, nullptr);
      }
      PointHandle(current.root, CountBlockOf(root));
    }
    // After a rule's action set its tree: the tree becomes the rule's root,
    // and the last of its children (or the tree itself, childless) the
    // place where the next child goes.
    void setRoot(antlr::ASTPair& current, const antlr::RefAST& root) {
      if (!mParser.mSyntaxNodes) {
        current.root = root;
        if (root && root->getFirstChild())
          current.child = root->getFirstChild();
        else
          current.child = root;
        current.advanceChildToEnd();
        return;
      }
      // As addASTChild, the counts let go of last.
      antlr::ASTRef* rootBlock = CountBlockOf(root);
      antlr::ASTRef* childBlock = nullptr;
      if (antlr::AST* node = root.get()) {
        const antlr::RefBaseAST& down = LinkAccess::Down(node);
        antlr::AST* first = down.get();
        const antlr::RefBaseAST* last = LinkAccess::LinkToLastSibling(first ? first : node);
        childBlock = last ? CountBlockOf(*last) : first ? CountBlockOf(down) : rootBlock;
        rootBlock->increment();
        childBlock->increment();
      }
      antlr::ASTRef* const oldRoot = std::exchange(SlotOf(current.root), rootBlock);
      antlr::ASTRef* const oldChild = std::exchange(SlotOf(current.child), childBlock);
      ReleaseBlock(oldRoot);
      ReleaseBlock(oldChild);
    }
    // setRoot as a rule's last step, its tree handed back at once: no child
    // comes after, so the place of the next one is not looked for, and the
    // tree's handle, read no more, passes its count to the root.
    void setFinalRoot(antlr::ASTPair& current, antlr::RefAST& root) {
      if (!mParser.mSyntaxNodes) {
        current.root = root;
        return;
      }
      MoveHandle(current.root, root);
    }
    // `## = makeRoot(type, ##)` and setRoot as a rule's last step: a node of
    // the type takes over the rule's children and becomes its root, without
    // a copy of the children's handle or a look for the next child's place.
    void makeFinalRoot(antlr::ASTPair& current, int type) {
      if (!mParser.mSyntaxNodes) {
        const antlr::RefAST root = mParser.makeRoot(type, current.root);
        current.root = root;
        return;
      }
      antlr::RefAST root = mParser.makeNode(type);
      antlr::ASTRef* const children = std::exchange(SlotOf(current.root), nullptr);
      ReleaseBlock(std::exchange(SlotOf(LinkAccess::Down(root.get())), children));
      MoveHandle(current.root, root);
    }
    // A rule's start lets go of the tree the last rule handed back.
    static void clearReturned(antlr::RefAST& returned) { PointHandle(returned, nullptr); }
    // The rule's tree handed back at the rule's end, where the tree's handle
    // is read no more.
    static void setReturned(antlr::RefAST& returned, antlr::RefAST& tree) { MoveHandle(returned, tree); }
    antlr::RefAST create(const antlr::RefToken& token);
    // What create(LT(1)) makes; over the token list the node is made from
    // the next token's record, and no token is made for it.
    antlr::RefAST createNext() {
      // One named handle on each path, so that neither is copied out.
      return fromRecords() ? AdoptBlock(nextRecordNode()) : create(mParser.LT(1));
    }

   private:
    antlr::ASTFactory* runtime() const { return static_cast<antlr::Parser&>(mParser).getASTFactory(); }
    bool fromRecords() const { return mParser.mSyntaxNodes && mParser.mTokenList; }
    // A handle that takes over the block's count.
    static antlr::RefAST AdoptBlock(antlr::ASTRef* block) {
      antlr::RefAST handle;
      SlotOf(handle) = block;
      return handle;
    }
    // The node of the next token made from its record; the caller holds its
    // one count.
    antlr::ASTRef* nextRecordNode();
    // Links a node (the first of a run) as the next child of the current
    // root, taking over one count of its block. The links and handles are
    // all set before any count they held is let go of.
    void linkChild(antlr::ASTPair& current, antlr::ASTRef* block) {
      antlr::ASTRef*& slot = !current.root    ? SlotOf(current.root)
                             : !current.child ? SlotOf(LinkAccess::Down(current.root.get()))
                                              : SlotOf(LinkAccess::Right(current.child.get()));
      const antlr::RefBaseAST* last = LinkAccess::LinkToLastSibling(block->ptr);
      antlr::ASTRef* lastBlock = last ? CountBlockOf(*last) : block;
      antlr::ASTRef* const linked = std::exchange(slot, block);
      lastBlock->increment();
      antlr::ASTRef* const placed = std::exchange(SlotOf(current.child), lastBlock);
      ReleaseBlock(linked);
      ReleaseBlock(placed);
    }

    ZSQL_ParserBase& mParser;
  };

  // An error's text ("line L:C: ...") and a line feed to the error stream.
  void reportError(const antlr::RecognitionException& error) override;
  void reportError(const std::string& text) override;

  // Start and end of each statement, in pairs of 1-based positions in UTF-16
  // units of the scanned text; the end is one past the statement.
  const std::vector<std::uint32_t>& get_StatementPositions() const { return mPositions; }
  // Where the last statement ended in the scanned text, in bytes (one past
  // its last token), or null when no statement end was recorded.
  const char* get_LastStatementEnd() const { return mLastStatementEnd; }
  bool get_Stopped() const { return mStop; }
  // The syntax error at the token after the first "array" of the text that
  // no size follows, or empty: the tree keeps such a type, and the walker,
  // which refuses it, no longer knows where it stood.
  const std::string& get_SizelessArrayError() const { return mSizelessArrayError; }

  // "p:q", with q the start position of the last token matched, both taken
  // relative to the text being parsed.
  std::string SourceRangeText(std::uint32_t p) const;
  // Whether text, lowered ASCII letter by letter, equals the lowercase word.
  static bool IsWord(std::string_view text, std::string_view word);

  // Over a token stream the parser reads its look-ahead from a window of its
  // own: the runtime's token buffer copies a token handle and makes two calls
  // for every look, and a statement looks a few hundred times. The look-ups
  // are final, so that the grammar's rules call them directly; the type
  // look-up and the match are taken in place, which the compiler would not
  // do on its own in a source as large as the generated one.
  [[gnu::always_inline]] int LA(unsigned int i) final {
    if (i <= mAheadCount) [[likely]]
      return mAhead[static_cast<std::ptrdiff_t>(i) - 1].type;
    return otherLA(i);
  }
  // Over the token list a token is made the first time it is asked for.
  antlr::RefToken LT(unsigned int i) final {
    if (!mDirectInput) return antlr::LLkParser::LT(i);
    if (mWindowPos + i > mPlaces.size()) fillWindow(mWindowPos + i);
    const std::size_t at = mWindowPos + i - 1;
    if (at >= mWindow.size() || !mWindow[at]) issueToken(at);
    return mWindow[at];
  }
  // The runtime's match, without its trace, over the final look-ups.
  [[gnu::always_inline]] void match(int t) final {
    if (LA(1) != t) throwMismatch(t);
    consume();
  }
  using antlr::LLkParser::match;
  void consume() final;
  // A rewind also brings back what the parser knows of the last token
  // matched, so source ranges taken after a trial parse stay right.
  unsigned int mark() final;
  void rewind(unsigned int marker) final;

 protected:
  // The trial parses whose outcome is remembered per start token, so that
  // nested parentheses cost one trial per level and kind, not one per path.
  enum Trial : int {
    kTrialValue,            // a value expression that no predicate continues
    kTrialValueExpression,  // a value expression
    kTrialPredicate,
    kTrialCondition,
    kTrialRowConstructor,  // a row constructor that no value operator continues
    kTrialRowElement,      // '(' and one row element
    kTrialWindow,          // a window function type followed by "over"
    kTrialInValueList,
    kTrialSubqueryMatch,
    kTrialSelectInto,
    kTrialCount
  };

  // The generated rules' test of a token type against one of the tool's
  // token sets (its table holds 32 bits to a word), in place of the
  // runtime's out-of-line one.
  static bool inTokenSet(const unsigned long* words, unsigned count, unsigned type) {
    return type < count * 32 && ((words[type >> 5] >> (type & 31)) & 1UL) != 0;
  }

  // Keeps the nesting of the rule it is declared in.
  class NestingGuard {
   public:
    explicit NestingGuard(ZSQL_ParserBase& parser);
    ~NestingGuard() { --mParser.mNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    ZSQL_ParserBase& mParser;
  };

  static const ParserToken& Tok(const antlr::RefToken& t) { return static_cast<const ParserToken&>(*t); }
  std::uint32_t tokenStart(const antlr::RefToken& t) const { return Tok(t).get_StartPosition(); }
  // The start position of the next token, as tokenStart(LT(1)) reads it.
  std::uint32_t nextTokenStart();
  std::uint32_t lastEndPosition() const { return mLastEnd; }
  void appendPosition(std::uint32_t p) { mPositions.push_back(p); }
  // Appends the end of the last token matched as a statement's end.
  void recordStatementEnd();
  // Notes where the last statement ended in bytes, without a position.
  void noteStatementEnd() { mLastStatementEnd = mLastEndByte; }
  // Notes `next`, the token after an "array" without a size.
  void noteSizelessArray(const antlr::RefToken& next);

  // Whether the trial of a kind at the next token is known: -1 unknown,
  // else 0 (failed) or 1 (succeeded).
  int knownTrial(Trial kind);
  void rememberTrial(Trial kind, bool succeeded);
  // Notes where a successful trial that began at `start` (its mark) ended,
  // before the trial rewinds.
  void rememberTrialEnd(Trial kind, unsigned int start);
  // Moves to where the successful trial of the kind at the next token
  // ended, as if what it read had been read again; false where no end is
  // known (or the parser reads through the runtime's token buffer).
  bool passTrialled(Trial kind);
  // Consumes one list item that is a lone operand or a sign and an
  // unsigned number, closed by ',' or ')', which the item's rule would
  // take as it is; false, consuming nothing, for any other item.
  bool passLoneListItem();

  // An imaginary node carries its own token name as text.
  antlr::RefAST makeNode(int type);
  antlr::RefAST makeNode(int type, const std::string& text);
  // A node of the type with the token's text.
  antlr::RefAST makeNode(int type, const antlr::RefToken& token);
  // What makeNode(type, LT(1)) makes; over the token list no token is issued
  // for it.
  antlr::RefAST makeNextNode(int type);
  // A root of the given type over a run of sibling nodes.
  antlr::RefAST makeRoot(int type, const antlr::RefAST& children);
  // The same over a run that nothing else holds (a nested maker's result, a
  // label read no more): its count passes to the root's link.
  antlr::RefAST makeRoot(int type, antlr::RefAST&& children);
  // A root over the runs given, in order; empty runs are skipped.
  antlr::RefAST makeTree(const antlr::RefAST& root, std::initializer_list<antlr::RefAST> runs);
  antlr::RefAST makeTree(int type, std::initializer_list<antlr::RefAST> runs) {
    return makeTree(makeNode(type), runs);
  }
  // The runs given linked into one run.
  static antlr::RefAST link(std::initializer_list<antlr::RefAST> runs);
  // Appends a node as the last child of the rule's current root.
  void appendChild(antlr::ASTPair& current, const antlr::RefAST& node);
  static std::string astText(const antlr::RefAST& node);

  // Refuses a number that is to be a record id, a limit or a count but does
  // not fit 32 bits (xDataSQLError ERR_NUMERIC_VALUE_OUT_OF_RANGE): nothing
  // of the text runs, and nothing is cut to 32 bits.
  void checkCount(const antlr::RefToken& number) const;
  // The UTF-8 source between two byte positions of the scanned text.
  static std::string sourceText(const char* begin, const char* end);
  const char* lastEndByte() const { return mLastEndByte; }
  static const char* startByte(const antlr::RefToken& t);
  // Whether a name was written in quotes.
  static bool isQuotedName(const antlr::RefToken& t);

  // Retypes a name that calls a user-defined aggregate; the token record is
  // retyped too, so the change outlives any rewind of the token buffer.
  bool notUdfAggregate(const antlr::RefToken& name);

  // NODE_PREDEFINED_TYPE over a node of the value type's code (text
  // "TypeValue") and the size, precision, scale or zone nodes given.
  antlr::RefAST typeTree(int code, std::initializer_list<antlr::RefAST> extras = {});

  bool isAssignmentStart();
  // A name that the next token leaves alone: a link name rather than the
  // start of a condition.
  bool endsLinkName();
  // NULL, DEFAULT or an empty ARRAY or MULTISET constructor standing alone.
  bool startsContextuallyTypedValue();
  static bool isTruthValue(int type);
  // Whether a NULL comes next as a whole condition's operand: AND, OR and a
  // test of its truth may follow it, while a comparison or another predicate
  // word makes it a predicate's operand.
  bool isLoneNullCondition();
  // A token that continues a condition after a value (comparison, IS, IN,
  // AND ...).
  static bool continuesCondition(int type);
  // A token that continues a value expression after a primary.
  static bool continuesValue(int type);
  // Whether the next token (the i-th one ahead) is a name, an unsigned
  // number or a string that the token after it cannot extend: it closes a list, a
  // parenthesis, a statement or a clause, or compares. Such an operand is
  // its whole value expression.
  bool isLoneOperand() { return isLoneOperandAt(1); }
  bool isLoneOperandAt(unsigned int i);
  // Whether a comparison or a BETWEEN of lone operands comes next: a
  // predicate, known to be one without a trial parse.
  bool isSimplePredicate();
  // A lone operand that no condition continues: the value trial would parse
  // it and succeed, so it is known to be a value without the trial.
  bool isLoneValue() { return isLoneOperandAt(1) && !continuesCondition(LA(2)); }
  // A comparison of lone operands that no AND or OR continues: a condition
  // of one term, one factor and one test.
  bool isLoneComparison();

  // Named as the runtime's factory, which it hides from the generated rules.
  NodeLinker astFactory{*this};

  bool mAllCommands = true;
  bool mSyntaxNodes = false;
  bool mStatementOpen = false;
  bool mTerminated = false;
  bool mStop = false;
  std::uint32_t mStartOffset = 0;
  std::uint32_t mStatementCount = 0;
  std::vector<std::uint32_t> mPositions;
  const char* mTextStart = nullptr;

 private:
  struct LastToken {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    const char* endByte = nullptr;
  };
  struct Mark {
    unsigned int marker;
    LastToken last;
  };

  // Reads tokens from the stream until the window holds `count` of them.
  void fillWindow(std::size_t count);
  // Makes the token of the window's place `index` (token list only).
  void issueToken(std::size_t index);
  // The token record of the window's place `index`; null for the end of
  // input past the list.
  const ZToken* sourceAt(std::size_t index) const;
  // What the parser knows of the last token matched.
  void noteLastToken(const ParserToken& t);
  // The same from its record: the positions the token list's stream gives
  // its token.
  void noteLastRecord(const ZToken* t) {
    if (!t) {
      mLastStart = 0;
      mLastEnd = 0;
      mLastEndByte = nullptr;
      return;
    }
    mLastStart = t->position;
    mLastEnd = t->position + t->get_ByteLength() - static_cast<std::uint32_t>(t->extraBytes);
    mLastEndByte = t->get_End();
  }
  // consume beyond its common case.
  [[gnu::noinline]] void consumeOther();
  // LA beyond the places already read.
  [[gnu::noinline]] int otherLA(unsigned int i);
  // Points mAhead at the window's next place, after the window or the
  // position in it changed.
  void aimAhead() {
    if (mDirectInput && mWindowPos <= mPlaces.size()) {
      mAhead = mPlaces.data() + mWindowPos;
      mAheadCount = mPlaces.size() - mWindowPos;
    } else {
      mAhead = nullptr;
      mAheadCount = 0;
    }
  }
  // makeNode beyond its common case.
  [[gnu::noinline]] antlr::RefAST makeOtherNode(int type);
  [[noreturn]] void throwMismatch(int expected);

  // The stream the window reads, or null where the parser reads through the
  // runtime's token buffer. The window keeps the tokens read since the first
  // active mark (each with its type, which a retyped name also changes);
  // mWindowBase counts the tokens dropped before it, so that a mark is the
  // absolute index of its token.
  antlr::TokenStream* mDirectInput = nullptr;
  // The same stream when it is the token list's, read without a virtual
  // call. Its window places hold the token records, and a place's token is
  // made only when the grammar asks for it (mWindow then grows to that
  // place): most tokens are matched, or made into a node, from their
  // records alone.
  ZLexerToAntlr* mTokenList = nullptr;
  struct Place {
    int type;
    const ZToken* source;  // token list only
  };
  std::vector<Place> mPlaces;
  std::vector<antlr::RefToken> mWindow;
  std::size_t mWindowPos = 0;
  std::size_t mWindowBase = 0;
  // The place at mWindowPos and the count of places read from it on: a
  // look within them is one comparison and one load, where the grammar
  // looks a hundred times and more a statement. None without a window.
  const Place* mAhead = nullptr;
  std::size_t mAheadCount = 0;

  std::uint32_t mLastStart = 0;
  std::uint32_t mLastEnd = 0;
  const char* mLastEndByte = nullptr;
  std::vector<Mark> mMarks;
  const char* mLastStatementEnd = nullptr;
  unsigned mNesting = 0;
  std::string mSizelessArrayError;
  UdfAggregateTest mUdfAggregateTest;
  std::ostream* mErrorStream = nullptr;
  std::unordered_map<std::uint64_t, bool> mTrials;
  struct TrialEnd {
    // The marks of the trial's first token and of the one after its last.
    std::size_t start;
    std::size_t end;
    LastToken last;
  };
  // Of the trials that passTrialled passes over, by the key of mTrials.
  std::unordered_map<std::uint64_t, TrialEnd> mTrialEnds;
  const char* const* mTokenNames = nullptr;
  int mTokenCount = 0;
};

}  // namespace tqr::zsql
