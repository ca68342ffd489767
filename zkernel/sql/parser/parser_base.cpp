#include "zkernel/sql/parser/parser_base.h"

#include <algorithm>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/sql/parser/parser_error_report.h"
#include "zkernel/sql/parser/syntax_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {

ZSQL_ParserBase::ZSQL_ParserBase(antlr::TokenStream& input, int lookahead)
    : antlr::LLkParser(input, lookahead),
      mDirectInput(&input),
      mTokenList(dynamic_cast<ZLexerToAntlr*>(&input)) {}
ZSQL_ParserBase::ZSQL_ParserBase(antlr::TokenBuffer& input, int lookahead)
    : antlr::LLkParser(input, lookahead) {}
ZSQL_ParserBase::ZSQL_ParserBase(const antlr::ParserSharedInputState& state, int lookahead)
    : antlr::LLkParser(state, lookahead) {}

void ZSQL_ParserBase::ResetForParse() {
  inputState->reset();
  mPositions.clear();
  mStatementOpen = false;
  mTerminated = false;
  mStop = false;
  mStatementCount = 0;
  mLastStart = 0;
  mLastEnd = 0;
  mLastEndByte = nullptr;
  mLastStatementEnd = nullptr;
  mNesting = 0;
  mSizelessArrayError.clear();
  // Cleared when used: clearing an empty table still wipes all its buckets.
  if (!mTrials.empty()) mTrials.clear();
  if (!mTrialEnds.empty()) mTrialEnds.clear();
  mMarks.clear();
  mWindow.clear();
  mPlaces.clear();
  mWindowPos = 0;
  mWindowBase = 0;
  aimAhead();
}

int ZSQL_ParserBase::otherLA(unsigned int i) {
  if (!mDirectInput) return antlr::LLkParser::LA(i);
  if (mWindowPos + i > mPlaces.size()) fillWindow(mWindowPos + i);
  return mPlaces[mWindowPos + i - 1].type;
}

void ZSQL_ParserBase::fillWindow(std::size_t count) {
  // The token list's records are all there: the window takes up to
  // kAhead more than asked for, so that a statement is mostly read in one
  // call, but stops before the end of input and before a token the scanner
  // refused, which fails when the parser reaches it, not before.
  // However it ends, a throw of the stream's included, mAhead is aimed at
  // the places as they now stand.
  struct AimAhead {
    ZSQL_ParserBase& parser;
    ~AimAhead() { parser.aimAhead(); }
  } aim{*this};
  if (mTokenList) {
    constexpr std::size_t kAhead = 64;
    const std::size_t ahead = count + kAhead;
    while (mPlaces.size() < ahead) {
      const ZToken* next = mTokenList->PeekRecord();
      if (mPlaces.size() >= count && (!next || next->type == 0)) break;
      const ZToken* record = mTokenList->NextRecord();
      mPlaces.push_back({record ? record->type : static_cast<int>(ZSQLTokenTypes::EOF_), record});
    }
    return;
  }
  // Other streams one token at a time, as they are asked for them.
  while (mPlaces.size() < count) {
    antlr::RefToken t = mDirectInput->nextToken();
    mPlaces.push_back({t->getType(), nullptr});
    // The handle goes into the window as it is: the runtime's handle has
    // no move, and a copy would add to the count and take it off again.
    static_assert(std::is_standard_layout_v<antlr::RefToken> &&
                  sizeof(antlr::RefToken) == sizeof(antlr::TokenRef*));
    std::swap(*reinterpret_cast<antlr::TokenRef**>(&mWindow.emplace_back()),
              *reinterpret_cast<antlr::TokenRef**>(&t));
  }
}

void ZSQL_ParserBase::issueToken(std::size_t index) {
  // The place keeps it: a rewind and a second look find the same token.
  if (index >= mWindow.size()) mWindow.resize(index + 1);
  mWindow[index] = mTokenList->IssueFor(mPlaces[index].source, mPlaces[index].type);
}

const ZToken* ZSQL_ParserBase::sourceAt(std::size_t index) const {
  return mTokenList ? mPlaces[index].source : Tok(mWindow[index]).get_Source();
}

std::uint32_t ZSQL_ParserBase::nextTokenStart() {
  if (!mTokenList) return tokenStart(LT(1));
  if (mWindowPos + 1 > mPlaces.size()) fillWindow(mWindowPos + 1);
  const ZToken* record = mPlaces[mWindowPos].source;
  return record ? record->position : 0;
}

void ZSQL_ParserBase::throwMismatch(int expected) {
  throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), LT(1), expected, false,
                                        getFilename());
}

ZSQL_ParserBase::NestingGuard::NestingGuard(ZSQL_ParserBase& parser) : mParser(parser) {
  if (mParser.mNesting >= kMaxNesting) {
    // Not a recognition error: no trial parse catches it, so the text is
    // refused at once instead of being retried down every other path.
    const antlr::RefToken t = parser.LT(1);
    throw antlr::ANTLRException("line " + std::to_string(t->getLine()) + ":" +
                                std::to_string(t->getColumn()) + ": nesting too deep");
  }
  ++mParser.mNesting;
}

void ZSQL_ParserBase::RefuseWindowOverNamedWindow() {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window definition over a named window");
}

void ZSQL_ParserBase::noteLastToken(const ParserToken& t) {
  mLastStart = t.get_StartPosition();
  mLastEnd = t.get_EndPosition();
  mLastEndByte = t.get_Source() ? t.get_Source()->get_End() : nullptr;
}

namespace {

// Without an active mark nothing rewinds behind the next token: a long text
// does not keep every token it has read.
constexpr std::size_t kDropAfter = 1024;

}  // namespace

void ZSQL_ParserBase::consume() {
  // A token of the token list already in the window takes no more than its
  // record's positions; the rest, which may drop the window's front, goes
  // apart, so that this path saves no registers.
  const std::size_t at = mWindowPos;
  if (mTokenList && mAheadCount != 0 && at + 1 < kDropAfter) {
    noteLastRecord(mAhead->source);
    mWindowPos = at + 1;
    ++mAhead;
    --mAheadCount;
    return;
  }
  consumeOther();
}

void ZSQL_ParserBase::consumeOther() {
  if (!mDirectInput) {
    noteLastToken(Tok(LT(1)));
    antlr::LLkParser::consume();
    return;
  }
  // The window's own record or handle, read without a copy of it.
  if (mWindowPos + 1 > mPlaces.size()) fillWindow(mWindowPos + 1);
  if (mTokenList)
    noteLastRecord(mPlaces[mWindowPos].source);
  else
    noteLastToken(Tok(mWindow[mWindowPos]));
  ++mWindowPos;
  if (mMarks.empty() && mWindowPos >= kDropAfter) {
    const auto dropped = static_cast<std::ptrdiff_t>(mWindowPos);
    mWindow.erase(mWindow.begin(),
                  mWindow.begin() + std::min(dropped, static_cast<std::ptrdiff_t>(mWindow.size())));
    mPlaces.erase(mPlaces.begin(), mPlaces.begin() + dropped);
    mWindowBase += mWindowPos;
    mWindowPos = 0;
  }
  aimAhead();
}

unsigned int ZSQL_ParserBase::mark() {
  const unsigned int marker =
      mDirectInput ? static_cast<unsigned int>(mWindowBase + mWindowPos) : antlr::LLkParser::mark();
  mMarks.push_back({marker, {mLastStart, mLastEnd, mLastEndByte}});
  return marker;
}

void ZSQL_ParserBase::rewind(unsigned int marker) {
  while (!mMarks.empty()) {
    const Mark top = mMarks.back();
    mMarks.pop_back();
    if (top.marker == marker) {
      mLastStart = top.last.start;
      mLastEnd = top.last.end;
      mLastEndByte = top.last.endByte;
      break;
    }
  }
  if (mDirectInput) {
    mWindowPos = marker - mWindowBase;
    aimAhead();
  } else {
    antlr::LLkParser::rewind(marker);
  }
}

void ZSQL_ParserBase::recordStatementEnd() {
  if (const ZToken* last = mTokenList ? mTokenList->FoldedLast(mLastEndByte) : nullptr) {
    appendPosition(last->position + last->get_ByteLength() - static_cast<std::uint32_t>(last->extraBytes));
    mLastStatementEnd = last->get_End();
    return;
  }
  appendPosition(mLastEnd);
  mLastStatementEnd = mLastEndByte;
}

namespace {

// A name, an unsigned number or a string: what a lone operand is.
bool IsOperandToken(int type) {
  using T = ZSQLTokenTypes;
  switch (type) {
    case T::IDENT:
    case T::DELIMITED:
    case T::UINT:
    case T::NUM_FLOAT:
    case T::STRING_LITERAL:
      return true;
    default:
      return false;
  }
}

// Token records are unique per text, so a record and a trial kind name one
// trial; tokens past the list (no record) share one key per kind.
std::uint64_t TrialKey(const ZToken* source, int kind) {
  return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source)) << 4) |
         static_cast<std::uint64_t>(kind);
}

}  // namespace

int ZSQL_ParserBase::knownTrial(Trial kind) {
  if (mDirectInput && mWindowPos + 1 > mPlaces.size()) fillWindow(mWindowPos + 1);
  const ZToken* source = mDirectInput ? sourceAt(mWindowPos) : Tok(LT(1)).get_Source();
  const auto found = mTrials.find(TrialKey(source, kind));
  if (found == mTrials.end()) return -1;
  return found->second ? 1 : 0;
}

void ZSQL_ParserBase::rememberTrial(Trial kind, bool succeeded) {
  if (mDirectInput && mWindowPos + 1 > mPlaces.size()) fillWindow(mWindowPos + 1);
  const ZToken* source = mDirectInput ? sourceAt(mWindowPos) : Tok(LT(1)).get_Source();
  mTrials[TrialKey(source, kind)] = succeeded;
}

void ZSQL_ParserBase::rememberTrialEnd(Trial kind, unsigned int start) {
  if (!mDirectInput) return;
  mTrialEnds[TrialKey(sourceAt(start - mWindowBase), kind)] = {
      start, mWindowBase + mWindowPos, {mLastStart, mLastEnd, mLastEndByte}};
}

bool ZSQL_ParserBase::passTrialled(Trial kind) {
  if (!mDirectInput || mTrialEnds.empty()) return false;
  if (mWindowPos + 1 > mPlaces.size()) fillWindow(mWindowPos + 1);
  const auto found = mTrialEnds.find(TrialKey(sourceAt(mWindowPos), kind));
  if (found == mTrialEnds.end() || found->second.start != mWindowBase + mWindowPos) return false;
  // The trial read these places, and nothing drops them while a guess
  // holds its mark.
  mWindowPos = found->second.end - mWindowBase;
  mLastStart = found->second.last.start;
  mLastEnd = found->second.last.end;
  mLastEndByte = found->second.last.endByte;
  aimAhead();
  return true;
}

bool ZSQL_ParserBase::passLoneListItem() {
  using T = ZSQLTokenTypes;
  unsigned int length = 1;
  if (LA(1) == T::MINUS || LA(1) == T::PLUS) {
    if (LA(2) != T::UINT && LA(2) != T::NUM_FLOAT) return false;
    length = 2;
  } else if (!IsOperandToken(LA(1))) {
    return false;
  }
  // Closed by ',' or ')', a lone operand (isLoneOperandAt).
  if (LA(length + 1) != T::COMMA && LA(length + 1) != T::RPAREN) return false;
  for (unsigned int i = 0; i < length; ++i) consume();
  return true;
}

std::string ZSQL_ParserBase::SourceRangeText(std::uint32_t p) const {
  const std::uint32_t from = p > mStartOffset ? p - mStartOffset : 0;
  const std::uint32_t to = mLastStart > mStartOffset ? mLastStart - mStartOffset : 0;
  return std::to_string(from) + ":" + std::to_string(to);
}

bool ZSQL_ParserBase::IsWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != word[i]) return false;
  }
  return true;
}

void ZSQL_ParserBase::noteSizelessArray(const antlr::RefToken& next) {
  if (mSizelessArrayError.empty())
    mSizelessArrayError = antlr::NoViableAltException(next, getFilename()).toString();
}

void ZSQL_ParserBase::reportError(const antlr::RecognitionException& error) {
  ReportParserError(mErrorStream, error.toString());
}

void ZSQL_ParserBase::reportError(const std::string& text) {
  ReportParserError(mErrorStream, text);
}

antlr::RefAST ZSQL_ParserBase::makeNode(int type) {
  // The common case alone, so that it saves no registers for the others.
  if (mSyntaxNodes && mTokenNames && type >= 0 && type <= mTokenCount) {
    const char* name = mTokenNames[type];
    return SyntaxNode::MakeNamed(type, name ? name : "");
  }
  return makeOtherNode(type);
}

antlr::RefAST ZSQL_ParserBase::makeOtherNode(int type) {
  // The names are the generated parser's one table, read once per parser.
  if (!mTokenNames) {
    mTokenNames = getTokenNames();
    mTokenCount = getNumTokens();
  }
  const char* name = TokenNameAt(mTokenNames, mTokenCount, type);
  if (!mSyntaxNodes) return antlr::Parser::astFactory->create(type, name ? name : "");
  return SyntaxNode::MakeNamed(type, name ? name : "");
}

antlr::RefAST ZSQL_ParserBase::makeNode(int type, const std::string& text) {
  return antlr::Parser::astFactory->create(type, text);
}

antlr::RefAST ZSQL_ParserBase::makeNode(int type, const antlr::RefToken& token) {
  // Over SyntaxNodes the node takes the token's text straight from the
  // scanned text, as the factory's node of a type and a text would hold it.
  const antlr::Token* t = token.get();
  if (!mSyntaxNodes || !t || typeid(*t) != typeid(ParserToken)) return makeNode(type, token->getText());
  antlr::RefAST made = SyntaxNode::factory();
  static_cast<SyntaxNode*>(made.get())->InitializeFrom(static_cast<const ParserToken&>(*t), type);
  return made;
}

antlr::RefAST ZSQL_ParserBase::makeNextNode(int type) {
  antlr::RefAST made = astFactory.createNext();
  made->setType(type);
  return made;
}

antlr::ASTRef* ZSQL_ParserBase::NodeLinker::nextRecordNode() {
  ZSQL_ParserBase& parser = mParser;
  const std::size_t at = parser.mWindowPos;
  if (at + 1 > parser.mPlaces.size()) parser.fillWindow(at + 1);
  antlr::RefAST made = SyntaxNode::factory();
  auto* node = static_cast<SyntaxNode*>(made.get());
  // The type and text its token would carry.
  const Place& place = parser.mPlaces[at];
  if (const ZToken* record = place.source) {
    unsigned length = 0;
    const char* text = parser.mTokenList->GetNormalTokenStr(*record, length);
    node->InitializeFrom(place.type, std::string_view(text, length));
  } else {
    node->InitializeFrom(place.type, std::string_view("EOF"));
  }
  return std::exchange(SlotOf(made), nullptr);
}

void ZSQL_ParserBase::NodeLinker::addNextChild(antlr::ASTPair& current) {
  if (fromRecords()) return linkChild(current, nextRecordNode());
  addASTChild(current, create(mParser.LT(1)));
}

void ZSQL_ParserBase::NodeLinker::makeNextRoot(antlr::ASTPair& current) {
  if (!fromRecords()) return makeASTRoot(current, create(mParser.LT(1)));
  antlr::RefAST root = AdoptBlock(nextRecordNode());
  makeASTRoot(current, root);
}

antlr::RefAST ZSQL_ParserBase::NodeLinker::create(const antlr::RefToken& token) {
  if (!mParser.mSyntaxNodes) return runtime()->create(token);
  antlr::RefAST made = SyntaxNode::factory();
  // The factory makes SyntaxNodes, and the stream ParserTokens.
  const antlr::Token* t = token.get();
  if (t && typeid(*t) == typeid(ParserToken))
    static_cast<SyntaxNode*>(made.get())->InitializeFrom(static_cast<const ParserToken&>(*t));
  else
    made->initialize(token);
  return made;
}

antlr::RefAST ZSQL_ParserBase::makeRoot(int type, const antlr::RefAST& children) {
  antlr::RefAST root = makeNode(type);
  if (!children) return root;
  if (mSyntaxNodes)
    PointHandle(LinkAccess::Down(root.get()), CountBlockOf(children));
  else
    root->setFirstChild(children);
  return root;
}

antlr::RefAST ZSQL_ParserBase::makeRoot(int type, antlr::RefAST&& children) {
  if (!mSyntaxNodes) return makeRoot(type, static_cast<const antlr::RefAST&>(children));
  antlr::RefAST root = makeNode(type);
  ReleaseBlock(std::exchange(SlotOf(LinkAccess::Down(root.get())), std::exchange(SlotOf(children), nullptr)));
  return root;
}

antlr::RefAST ZSQL_ParserBase::makeTree(const antlr::RefAST& root,
                                        std::initializer_list<antlr::RefAST> runs) {
  root->setFirstChild(link(runs));
  return root;
}

antlr::RefAST ZSQL_ParserBase::link(std::initializer_list<antlr::RefAST> runs) {
  antlr::RefAST first;
  antlr::RefAST last;
  for (const antlr::RefAST& run : runs) {
    if (!run) continue;
    if (last)
      last->setNextSibling(run);
    else
      first = run;
    last = run;
    while (antlr::RefAST next = last->getNextSibling()) last = next;
  }
  return first;
}

void ZSQL_ParserBase::appendChild(antlr::ASTPair& current, const antlr::RefAST& node) {
  if (!current.root) {
    current.root = node;
    current.child = antlr::nullAST;
    return;
  }
  antlr::RefAST last = current.root->getFirstChild();
  if (!last) {
    current.root->setFirstChild(node);
  } else {
    while (antlr::RefAST next = last->getNextSibling()) last = next;
    last->setNextSibling(node);
  }
  current.child = node;
}

std::string ZSQL_ParserBase::astText(const antlr::RefAST& node) {
  return node ? node->getText() : std::string();
}

void ZSQL_ParserBase::checkCount(const antlr::RefToken& number) const {
  // UINT texts are plain decimal digits; leading zeros add nothing.
  const std::string text = number->getText();
  std::size_t i = 0;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  const std::string_view digits = std::string_view(text).substr(i);
  if (digits.size() < 10 || (digits.size() == 10 && digits <= "4294967295")) return;
  // The text is SQL; its number is what does not fit.
  throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

std::string ZSQL_ParserBase::sourceText(const char* begin, const char* end) {
  if (!begin || !end || end <= begin) return std::string();
  return std::string(begin, static_cast<std::size_t>(end - begin));
}

const char* ZSQL_ParserBase::startByte(const antlr::RefToken& t) {
  const ZToken* source = Tok(t).get_Source();
  return source ? source->start : nullptr;
}

bool ZSQL_ParserBase::isQuotedName(const antlr::RefToken& t) {
  const ZToken* source = Tok(t).get_Source();
  return source && source->quoteLength != 0;
}

bool ZSQL_ParserBase::notUdfAggregate(const antlr::RefToken& name) {
  if (!mUdfAggregateTest || !mUdfAggregateTest(name->getText())) return true;
  name->setType(ZSQLTokenTypes::IDENT_UDF_AGGR);
  for (std::size_t i = 0; i < mWindow.size(); ++i)
    if (mWindow[i].get() == name.get()) mPlaces[i].type = ZSQLTokenTypes::IDENT_UDF_AGGR;
  if (const ZToken* source = Tok(name).get_Source())
    const_cast<ZToken*>(source)->type = static_cast<std::int16_t>(ZSQLTokenTypes::IDENT_UDF_AGGR);
  return false;
}

antlr::RefAST ZSQL_ParserBase::typeTree(int code, std::initializer_list<antlr::RefAST> extras) {
  antlr::RefAST type = makeNode(ZSQLTokenTypes::NODE_PREDEFINED_TYPE);
  type->setFirstChild(link({makeNode(code, "TypeValue")}));
  antlr::RefAST last = type->getFirstChild();
  last->setNextSibling(link(extras));
  return type;
}

bool ZSQL_ParserBase::endsLinkName() {
  using T = ZSQLTokenTypes;
  if (LA(1) != T::IDENT && LA(1) != T::DELIMITED) return false;
  const int next = LA(2);
  return next != T::LPAREN && next != T::ARROW && !continuesValue(next) && !continuesCondition(next);
}

bool ZSQL_ParserBase::startsContextuallyTypedValue() {
  using T = ZSQLTokenTypes;
  switch (LA(1)) {
    case T::LITERAL_null:
    case T::LITERAL_default:
      return !continuesValue(LA(2)) && !continuesCondition(LA(2));
    case T::LITERAL_array:
    case T::LITERAL_multiset:
      return LA(2) == T::LBRACK && LA(3) == T::RBRACK;
    default:
      return false;
  }
}

bool ZSQL_ParserBase::isTruthValue(int type) {
  using T = ZSQLTokenTypes;
  return type == T::LITERAL_true || type == T::LITERAL_false || type == T::LITERAL_unknown;
}

bool ZSQL_ParserBase::isLoneNullCondition() {
  using T = ZSQLTokenTypes;
  if (LA(1) != T::LITERAL_null) return false;
  int const next = LA(2);
  if (next == T::LITERAL_is) return isTruthValue(LA(3)) || (LA(3) == T::LITERAL_not && isTruthValue(LA(4)));
  return next == T::LITERAL_and || next == T::LITERAL_or ||
         (!continuesCondition(next) && !continuesValue(next));
}

bool ZSQL_ParserBase::isAssignmentStart() {
  using T = ZSQLTokenTypes;
  switch (LA(1)) {
    case T::IDENT:
    case T::DELIMITED:
    case T::LITERAL_x:
    case T::LITERAL_new:
    case T::LITERAL_old:
    case T::LITERAL_set:
      break;
    default:
      return false;
  }
  switch (LA(2)) {
    case T::IDENT:
    case T::DELIMITED:
    case T::LITERAL_x:
    case T::DOT:
    case T::COMMA:
    case T::LBRACK:
    case T::ARROW:
    case T::LITERAL_new:
    case T::LITERAL_old:
    case T::EQUAL:
    case T::ASSIGN:
      return true;
    case T::COLON:
      // ":=" arrives as ':' and '='.
      return LA(3) == T::EQUAL;
    default:
      return false;
  }
}

bool ZSQL_ParserBase::continuesCondition(int type) {
  using T = ZSQLTokenTypes;
  switch (type) {
    case T::EQUAL:
    case T::NOT_EQUAL:
    case T::BANG_EQUAL:
    case T::LESS:
    case T::GREATER:
    case T::LESS_EQUAL:
    case T::GREATER_EQUAL:
    case T::STAR_EQUAL:
    case T::EQUAL_STAR:
    case T::STAR_EQUAL_STAR:
    case T::LITERAL_is:
    case T::LITERAL_in:
    case T::LITERAL_not:
    case T::LITERAL_between:
    case T::LITERAL_like:
    case T::LITERAL_ilike:
    case T::LITERAL_regex:
    case T::LITERAL_regexp:
    case T::LITERAL_similar:
    case T::LITERAL_like_regex:
    case T::LITERAL_member:
    case T::LITERAL_submultiset:
    case T::LITERAL_match:
    case T::LITERAL_overlaps:
    case T::LITERAL_and:
    case T::LITERAL_or:
      return true;
    default:
      return false;
  }
}

bool ZSQL_ParserBase::isLoneOperandAt(unsigned int i) {
  using T = ZSQLTokenTypes;
  if (!IsOperandToken(LA(i))) return false;
  switch (LA(i + 1)) {
    case T::EOF_:
    case T::SEMI:
    case T::COMMA:
    case T::RPAREN:
    case T::EQUAL:
    case T::NOT_EQUAL:
    case T::LESS:
    case T::GREATER:
    case T::LESS_EQUAL:
    case T::GREATER_EQUAL:
    case T::LITERAL_and:
    case T::LITERAL_or:
    case T::LITERAL_between:
    case T::LITERAL_as:
    case T::LITERAL_from:
    case T::LITERAL_where:
    case T::LITERAL_group:
    case T::LITERAL_having:
    case T::LITERAL_order:
    case T::LITERAL_limit:
    case T::LITERAL_when:
    case T::LITERAL_then:
    case T::LITERAL_else:
    case T::LITERAL_end:
      return true;
    default:
      return false;
  }
}

namespace {

// The six comparison operators a lone comparison may have.
bool IsPlainComparison(int type) {
  using Token = ZSQLTokenTypes;
  switch (type) {
    case Token::EQUAL:
    case Token::NOT_EQUAL:
    case Token::LESS:
    case Token::GREATER:
    case Token::LESS_EQUAL:
    case Token::GREATER_EQUAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ZSQL_ParserBase::isSimplePredicate() {
  using T = ZSQLTokenTypes;
  if (!isLoneOperandAt(1)) return false;
  if (IsPlainComparison(LA(2))) return isLoneOperandAt(3);
  return LA(2) == T::LITERAL_between && isLoneOperandAt(3) && LA(4) == T::LITERAL_and && isLoneOperandAt(5);
}

bool ZSQL_ParserBase::isLoneComparison() {
  using T = ZSQLTokenTypes;
  if (!IsPlainComparison(LA(2))) return false;
  // The second operand's next token closes it; IS is not among those.
  return isLoneOperandAt(1) && isLoneOperandAt(3) && LA(4) != T::LITERAL_and && LA(4) != T::LITERAL_or;
}

bool ZSQL_ParserBase::continuesValue(int type) {
  using T = ZSQLTokenTypes;
  switch (type) {
    case T::STAR:
    case T::SLASH:
    case T::PERCENT:
    case T::PLUS:
    case T::MINUS:
    case T::CONCAT:
    case T::SHIFT_LEFT:
    case T::SHIFT_RIGHT:
    case T::DCOLON:
    case T::DOT:
    case T::LBRACK:
      return true;
    default:
      return false;
  }
}

}  // namespace tqr::zsql
