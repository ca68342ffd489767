#include "zkernel/sql/parser/token_list.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/sql/parser/lexer_tables.h"

namespace tqr::zsql {
namespace {

using T = ZSQLTokenTypes;

template <std::size_t N>
constexpr std::size_t Count(const int (&)[N][2]) {
  return N;
}

constexpr int kAlter[][2] = {
    {T::LITERAL_domain, T::IMG_ALTER_DOMAIN}, {T::LITERAL_event, T::IMG_ALTER_EVENT},
    {T::LITERAL_link, T::IMG_ALTER_LINK},     {T::LITERAL_schema, T::IMG_ALTER_SCHEMA},
    {T::LITERAL_table, T::IMG_ALTER_TABLE},   {T::LITERAL_trigger, T::IMG_ALTER_TRIGGER},
    {T::LITERAL_type, T::IMG_ALTER_TYPE},     {T::LITERAL_view, T::IMG_ALTER_VIEW},
};
constexpr int kClone[][2] = {{T::LITERAL_database, T::IMG_CLONE_DATABASE},
                             {T::LITERAL_project, T::IMG_CLONE_PROJECT}};
constexpr int kCurrent[][2] = {{T::LITERAL_row, T::IMG_CURRENT_ROW}};
constexpr int kDrop[][2] = {
    {T::LITERAL_aggregate, T::IMG_DROP_FUNCTION_AGGR},
    {T::LITERAL_connections, T::IMG_DROP_CONNECTIONS},
    {T::LITERAL_database, T::IMG_DROP_DATABASE},
    {T::LITERAL_domain, T::IMG_DROP_DOMAIN},
    {T::LITERAL_event, T::IMG_DROP_EVENT},
    {T::LITERAL_function, T::IMG_DROP_FUNCTION},
    {T::LITERAL_index, T::IMG_DROP_INDEX},
    {T::LITERAL_keyvalue, T::IMG_DROP_KEYVALUE},
    {T::LITERAL_link, T::IMG_DROP_LINK},
    {T::LITERAL_log, T::IMG_DROP_LOG},
    {T::LITERAL_procedure, T::IMG_DROP_PROCEDURE},
    {T::LITERAL_project, T::IMG_DROP_PROJECT},
    {T::LITERAL_schema, T::IMG_DROP_SCHEMA},
    {T::LITERAL_sequence, T::IMG_DROP_SEQUENCE},
    {T::LITERAL_table, T::IMG_DROP_TABLE},
    {T::LITERAL_trigger, T::IMG_DROP_TRIGGER},
    {T::LITERAL_type, T::IMG_DROP_TYPE},
    {T::LITERAL_user, T::IMG_DROP_USER},
    {T::LITERAL_view, T::IMG_DROP_VIEW},
};
constexpr int kGet[][2] = {{T::LITERAL_property, T::IMG_GET_PROPERTY}};
constexpr int kLink[][2] = {{T::LITERAL_record, T::IMG_LINK_RECORDS},
                            {T::LITERAL_records, T::IMG_LINK_RECORDS}};
constexpr int kUnlink[][2] = {{T::LITERAL_record, T::IMG_UNLINK_RECORDS},
                              {T::LITERAL_records, T::IMG_UNLINK_RECORDS}};
constexpr int kRegister[][2] = {{T::LITERAL_database, T::IMG_REGISTER_DATABASE},
                                {T::LITERAL_project, T::IMG_REGISTER_PROJECT}};
constexpr int kUnregister[][2] = {{T::LITERAL_database, T::IMG_UNREGISTER_DATABASE},
                                  {T::LITERAL_project, T::IMG_UNREGISTER_PROJECT}};
constexpr int kSet[][2] = {{T::LITERAL_password, T::IMG_SET_PASSWORD},
                           {T::LITERAL_property, T::IMG_SET_PROPERTY},
                           {T::LITERAL_transaction, T::IMG_SET_TRANSACTION}};
constexpr int kUnbounded[][2] = {{T::LITERAL_preceding, T::IMG_UNBOUNDED_PRECEDING},
                                 {T::LITERAL_following, T::IMG_UNBOUNDED_FOLLOWING}};
constexpr int kShow[][2] = {
    {T::LITERAL_backup, T::IMG_SHOW_BACKUPS},
    {T::LITERAL_backups, T::IMG_SHOW_BACKUPS},
    {T::LITERAL_channels, T::IMG_SHOW_CHANNELS},
    {T::LITERAL_checks, T::IMG_SHOW_CHECKS},
    {T::LITERAL_columns, T::IMG_SHOW_COLUMNS},
    {T::LITERAL_connections, T::IMG_SHOW_CONNECTIONS},
    {T::LITERAL_constraints, T::IMG_SHOW_CONSTRAINTS},
    {T::LITERAL_databases, T::IMG_SHOW_DATABASES},
    {T::LITERAL_events, T::IMG_SHOW_EVENTS},
    {T::LITERAL_grants, T::IMG_SHOW_GRANTS},
    {T::LITERAL_indexes, T::IMG_SHOW_INDEXES},
    {T::LITERAL_keyvalues, T::IMG_SHOW_KEYVALUES},
    {T::LITERAL_links, T::IMG_SHOW_LINKS},
    {T::LITERAL_log, T::IMG_SHOW_SERVER_LOG},
    {T::LITERAL_logs, T::IMG_SHOW_LOGS},
    {T::LITERAL_procedures, T::IMG_SHOW_PROCEDURES},
    {T::LITERAL_projects, T::IMG_SHOW_PROJECTS},
    {T::LITERAL_properties, T::IMG_SHOW_PROPERTIES},
    {T::LITERAL_sequences, T::IMG_SHOW_SEQUENCES},
    {T::LITERAL_status, T::IMG_SHOW_STATUS},
    {T::LITERAL_tables, T::IMG_SHOW_TABLES},
    {T::LITERAL_triggers, T::IMG_SHOW_TRIGGERS},
    {T::LITERAL_types, T::IMG_SHOW_TYPES},
    {T::LITERAL_users, T::IMG_SHOW_USERS},
    {T::LITERAL_variables, T::IMG_SHOW_VARIABLES},
    {T::LITERAL_zerrors, T::IMG_SHOW_ZERRORS},
    {T::LITERAL_zextensions, T::IMG_SHOW_ZEXTENSIONS},
    {T::LITERAL_zidents, T::IMG_SHOW_ZIDENTS},
    {T::LITERAL_zkeywords, T::IMG_SHOW_ZKEYWORDS},
};
constexpr int kCreate[][2] = {
    {T::LITERAL_aggregate, T::IMG_CREATE_FUNCTION_AGGR},
    {T::LITERAL_database, T::IMG_CREATE_DATABASE},
    {T::LITERAL_domain, T::IMG_CREATE_DOMAIN},
    {T::LITERAL_event, T::IMG_CREATE_EVENT},
    {T::LITERAL_function, T::IMG_CREATE_FUNCTION},
    {T::LITERAL_index, T::IMG_CREATE_INDEX},
    {T::LITERAL_keyvalue, T::IMG_CREATE_KEYVALUE},
    {T::LITERAL_procedure, T::IMG_CREATE_PROCEDURE},
    {T::LITERAL_schema, T::IMG_CREATE_SCHEMA},
    {T::LITERAL_sequence, T::IMG_CREATE_SEQUENCE},
    {T::LITERAL_table, T::IMG_CREATE_TABLE},
    {T::LITERAL_trigger, T::IMG_CREATE_TRIGGER},
    {T::LITERAL_type, T::IMG_CREATE_TYPE},
    {T::LITERAL_user, T::IMG_CREATE_USER},
    {T::LITERAL_view, T::IMG_CREATE_VIEW},
};

// The token types that open a fold or a block, or end the list: every other
// token goes to the list as it is, past the dispatch below.
constexpr std::array<bool, 1024> MakeSpecial() {
  std::array<bool, 1024> t{};
  for (int type : {T::EOF_,          T::LITERAL_alter,  T::LITERAL_backup,    T::LITERAL_restore,
                   T::LITERAL_begin, T::LITERAL_clone,  T::LITERAL_create,    T::LITERAL_current,
                   T::LITERAL_drop,  T::LITERAL_end,    T::LITERAL_get,       T::LITERAL_insert,
                   T::LITERAL_link,  T::LITERAL_unlink, T::LITERAL_register,  T::LITERAL_unregister,
                   T::LITERAL_set,   T::LITERAL_show,   T::LITERAL_unbounded, T::LITERAL_if,
                   T::LITERAL_case,  T::LITERAL_loop,   T::LITERAL_repeat,    T::LITERAL_while})
    t[static_cast<std::size_t>(type)] = true;
  return t;
}

constexpr auto kSpecial = MakeSpecial();

inline bool IsSpecial(int type) {
  return static_cast<unsigned>(type) < kSpecial.size() && kSpecial[static_cast<std::size_t>(type)];
}

int Lookup(const int (*pairs)[2], std::size_t count, int type) {
  for (std::size_t i = 0; i < count; ++i)
    if (pairs[i][0] == type) return pairs[i][1];
  return 0;
}

bool IsFtsWord(const ZToken& t) {
  if (t.type != T::IDENT || t.quoteLength != 0 || t.get_ByteLength() != 3) return false;
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return lower(t.start[0]) == 'f' && lower(t.start[1]) == 't' && lower(t.start[2]) == 's';
}

}  // namespace

ZLexerWithAllocator::ZLexerWithAllocator(const LexerKeyWords* keywords) : ZLexer(keywords) {}

ZLexerWithAllocator::ZLexerWithAllocator(const ZLexerWithAllocator& other)
    : ZLexer(other),
      mBlocks(other.mBlocks),
      mExtraSoFar(other.mExtraSoFar),
      mExtraOnLine(other.mExtraOnLine),
      mTokens(other.mTokens) {}

ZLexerWithAllocator& ZLexerWithAllocator::operator=(const ZLexerWithAllocator& other) {
  if (this != &other) {
    ZLexer::operator=(other);
    mBlocks = other.mBlocks;
    mExtraSoFar = other.mExtraSoFar;
    mExtraOnLine = other.mExtraOnLine;
    mTokens = other.mTokens;
    mFolded = other.mFolded;
  }
  return *this;
}

ZLexerWithAllocator::ZLexerWithAllocator(ZLexerWithAllocator&& other) noexcept
    : ZLexer(other),
      mPool(std::move(other.mPool)),
      mBlocks(std::move(other.mBlocks)),
      mExtraSoFar(other.mExtraSoFar),
      mExtraOnLine(other.mExtraOnLine),
      mTokens(std::move(other.mTokens)),
      mFolded(std::move(other.mFolded)) {}

ZLexerWithAllocator& ZLexerWithAllocator::operator=(ZLexerWithAllocator&& other) noexcept {
  if (this != &other) {
    ZLexer::operator=(other);
    mPool = std::move(other.mPool);
    mBlocks = std::move(other.mBlocks);
    mExtraSoFar = other.mExtraSoFar;
    mExtraOnLine = other.mExtraOnLine;
    mTokens = std::move(other.mTokens);
    mFolded = std::move(other.mFolded);
  }
  return *this;
}

void ZLexerWithAllocator::put_SqlString(const char* start, const char* end) {
  ZLexer::put_SqlString(start, end);
  Reset();
}

void ZLexerWithAllocator::put_Origin(std::uint32_t line, std::uint32_t column) {
  mLine = line;
  // Columns count from the line's start less its extra bytes: the first
  // line's start lies that many units before the text.
  mExtraOnLine = -static_cast<std::int32_t>(column - 1);
}

void ZLexerWithAllocator::Reset() {
  mExtraSoFar = 0;
  mExtraOnLine = 0;
  mTokens.clear();
  mFolded.clear();
  mPool.Reset(false);
  mBlocks.clear();
}

void ZLexerWithAllocator::ForgetTokens() {
  Reset();
  std::vector<ZToken*>().swap(mTokens);
  std::vector<std::pair<const ZToken*, const ZToken*>>().swap(mFolded);
  std::vector<std::int32_t>().swap(mBlocks);
  mPool.Reset(true);
}

void ZLexerWithAllocator::NewLine(unsigned n) {
  ZLexer::NewLine(n);
  mExtraOnLine = 0;
}

void ZLexerWithAllocator::CountBreaksWithin(const char* from, const char* to) {
  const char* after = nullptr;
  for (const char* p = from; p < to; ++p) {
    if (*p != '\n' && *p != '\r') continue;
    if (*p == '\r' && p + 1 < to && p[1] == '\n') ++p;
    ++mLine;
    after = p + 1;
  }
  if (!after) return;
  mLineStart = after;
  mExtraOnLine = CountExtraBytes(after, to);
}

void ZLexerWithAllocator::Restore(const State& s) {
  mPos = s.pos;
  mLine = s.line;
  mLineStart = s.lineStart;
  mExtraSoFar = s.extraSoFar;
  mExtraOnLine = s.extraOnLine;
}

// A plain word, a keyword, an unsigned integer or one- and two-byte
// punctuation at p, which the scan takes without the general routines; false
// for anything else. Inlined: the call would cost as much as the scan.
[[gnu::always_inline]] inline bool ZLexerWithAllocator::ClassifyCommon(const LexerKeyWords& keywords,
                                                                       const char* p, const char* end,
                                                                       CommonToken& out) {
  using namespace lexer_tables;
  const auto at = [end](const char* q) { return q < end ? static_cast<std::uint8_t>(*q) : std::uint8_t{0}; };
  const std::uint8_t c = static_cast<std::uint8_t>(*p);
  std::uint32_t length = 1;
  int type = 0;
  const KeywordRow* row = nullptr;
  switch (kClasses[c]) {
    case kLetter: {
      if ((c == 'X' || c == 'x') && at(p + 1) == '\'') return false;
      const char* q = p + 1;
      while (q < end && IsWordChar(static_cast<std::uint8_t>(*q))) ++q;
      // '$', '@' or a non-ASCII byte glued on makes a general identifier.
      if (q < end && IsIdentChar(static_cast<std::uint8_t>(*q))) return false;
      length = static_cast<std::uint32_t>(q - p);
      row = keywords.FindWord(p, length, end);
      type = row ? static_cast<int>(row->type()) : static_cast<int>(T::IDENT);
      break;
    }
    case kDigit: {
      const char* q = p + 1;
      while (q < end && Is(static_cast<std::uint8_t>(*q), fDigit)) ++q;
      // A fraction, an exponent, a hex prefix, an error code or glued letters
      // are the general scan's.
      if (q < end && (*q == '.' || IsIdentChar(static_cast<std::uint8_t>(*q)))) return false;
      length = static_cast<std::uint32_t>(q - p);
      type = T::UINT;
      break;
    }
    case kPunct:
      switch (c) {
        case '(':
          type = T::LPAREN;
          break;
        case ')':
          type = T::RPAREN;
          break;
        case ',':
          type = T::COMMA;
          break;
        case ';':
          type = T::SEMI;
          break;
        case '[':
          type = T::LBRACK;
          break;
        case ']':
          type = T::RBRACK;
          break;
        case '?':
          type = T::QUESTION;
          break;
        case '%':
          type = T::PERCENT;
          break;
        case '+':
          type = T::PLUS;
          break;
        case '=':
          if (at(p + 1) == '*') return false;
          type = T::EQUAL;
          break;
        case '.':
          if (kFlags[at(p + 1)] & fDigit) return false;
          type = T::DOT;
          break;
        case '*':
          if (at(p + 1) == '*' || at(p + 1) == '=') return false;
          type = T::STAR;
          break;
        case ':':
          if (at(p + 1) == ':') return false;
          type = T::COLON;
          break;
        case '<':
          switch (at(p + 1)) {
            case '<':
              return false;
            case '=':
              type = T::LESS_EQUAL, length = 2;
              break;
            case '>':
              type = T::NOT_EQUAL, length = 2;
              break;
            default:
              type = T::LESS;
              break;
          }
          break;
        case '>':
          switch (at(p + 1)) {
            case '>':
              return false;
            case '=':
              type = T::GREATER_EQUAL, length = 2;
              break;
            default:
              type = T::GREATER;
              break;
          }
          break;
        default:
          return false;
      }
      break;
    default:
      return false;
  }
  out = {type, length, row};
  return true;
}

// Record fields are written from locals only: the record's integer fields
// could alias the scanner's members, and every store would make the compiler
// read those again.
[[gnu::always_inline]] inline ZToken* ZLexerWithAllocator::NewCommonRecord(
    const char* p, const CommonToken& c, std::uint32_t line, std::uint16_t column, std::uint32_t position) {
  ZToken* t;
  if (c.row) {
    auto* k = new (mPool.Allocate(sizeof(ZKeywordToken))) ZKeywordToken;
    k->keyword = c.row;
    t = k;
    t->record = ZToken::kKeyword;
  } else {
    t = new (mPool.Allocate(sizeof(ZToken))) ZToken;
    t->record = ZToken::kPlain;
  }
  t->type = static_cast<std::int16_t>(c.type);
  t->quoteLength = 0;
  t->start = p;
  t->byteLength = c.length;
  t->extraBytes = 0;
  t->line = line;
  t->column = column;
  t->position = position;
  t->error = ScanError::None;
  return t;
}

ZToken* ZLexerWithAllocator::ScanCommon() {
  const char* const p = mPos;
  CommonToken c;
  if (p >= mEnd || !ClassifyCommon(*mKeywords, p, mEnd, c)) return nullptr;
  ZToken* t = NewCommonRecord(p, c, mLine, static_cast<std::uint16_t>((p - mLineStart) - mExtraOnLine + 1),
                              static_cast<std::uint32_t>((p - mStart) - mExtraSoFar + 1));
  mPos = p + c.length;
  return t;
}

void ZLexerWithAllocator::ScanCommonRun() {
  // Neither a single space nor a common token changes the line or the
  // multi-byte counts, so columns and positions follow from the byte offset.
  const char* p = mPos;
  const char* const start = mStart;
  const char* const end = mEnd;
  const std::uint32_t line = mLine;
  const std::ptrdiff_t columnBase = (mLineStart - start) + mExtraOnLine - 1;
  const std::ptrdiff_t positionBase = mExtraSoFar - 1;
  const LexerKeyWords& keywords = *mKeywords;
  for (;;) {
    if (p < end && *p == ' ') ++p;
    CommonToken c;
    if (p >= end || !ClassifyCommon(keywords, p, end, c) || IsSpecial(c.type)) break;
    const std::ptrdiff_t offset = p - start;
    mTokens.push_back(NewCommonRecord(p, c, line, static_cast<std::uint16_t>(offset - columnBase),
                                      static_cast<std::uint32_t>(offset - positionBase)));
    p += c.length;
  }
  mPos = p;
}

ZToken* ZLexerWithAllocator::LA(bool advance) {
  const State before = Save();
  SkipBlanks();
  if (ZToken* common = ScanCommon()) {
    if (!advance) Restore(before);
    return common;
  }
  tokInfo info;
  TokenKind kind;
  for (;;) {
    info = tokInfo();
    kind = GetNextToken(info);
    if (kind != kSkipped) break;
    const char* const from = mPos;
    mPos += info.length;
    mExtraSoFar += info.extraBytes;
    mExtraOnLine += info.extraBytes;
    // A blank's line breaks are counted as it is scanned; a comment's are not.
    if (info.type != T::WS) CountBreaksWithin(from, mPos);
  }
  ZToken* token = CopyInfoToZToken(info, kind);
  if (advance) {
    mPos = token->get_End();
    mExtraSoFar += info.extraBytes;
    mExtraOnLine += info.extraBytes;
    CountBreaksWithin(token->start, mPos);
  } else {
    Restore(before);
  }
  return token;
}

ZToken* ZLexerWithAllocator::CopyInfoToZToken(const tokInfo& info, TokenKind kind) {
  // Records are default-initialised: every field is set below, and zeroing
  // them first would write each record twice.
  ZToken* t;
  if (kind == kString) {
    auto* s = new (mPool.Allocate(sizeof(ZStringToken))) ZStringToken;
    s->escapes = info.escapes;
    s->unescaped = nullptr;
    s->unescapedLength = 0;
    t = s;
    t->record = ZToken::kString;
  } else if (kind == kWord && info.keyword) {
    auto* k = new (mPool.Allocate(sizeof(ZKeywordToken))) ZKeywordToken;
    k->keyword = info.keyword;
    t = k;
    t->record = ZToken::kKeyword;
  } else {
    t = new (mPool.Allocate(sizeof(ZToken))) ZToken;
    t->record = ZToken::kPlain;
  }
  t->type = info.type;
  t->quoteLength = static_cast<std::uint16_t>(info.quoteLength);
  t->start = mPos;
  // The end of input is an empty token at the end of the text.
  t->byteLength = info.type == T::EOF_ ? 0 : info.length;
  t->extraBytes = info.extraBytes;
  t->line = mLine;
  t->column = static_cast<std::uint16_t>((mPos - mLineStart) - mExtraOnLine + 1);
  t->position = static_cast<std::uint32_t>((mPos - mStart) - mExtraSoFar + 1);
  t->error = info.error;
  return t;
}

void ZLexerWithAllocator::GetAllTokens() {
  // A token takes at least one byte and a blank; room for one per three
  // bytes makes regrowth rare. The list keeps its room from text to text.
  mTokens.reserve(static_cast<std::size_t>(mEnd - mPos) / 3 + 16);
  // Nothing is caught here: a failure leaves no half-built list behind that
  // the parser could mistake for the whole text.
  for (;;) {
    // Most tokens are common and stand after one space; the rest, longer
    // blank runs and line breaks are the general scan's.
    ScanCommonRun();
    SkipBlanks();
    if (mPos >= mEnd) {
      // The end of input, which ends every text, as the general scan makes
      // it, without two common scans that fail first.
      tokInfo end;
      end.type = T::EOF_;
      end.length = 1;
      Append(CopyInfoToZToken(end, kOther));
      PlaceEndOfInput();
      return;
    }
    ZToken* t = ScanCommon();
    if (!t) t = LA(true);
    if (!IsSpecial(t->type)) {
      Append(t);
      continue;
    }
    switch (t->type) {
      case T::LITERAL_alter:
        FoldPairs(t, kAlter, Count(kAlter));
        break;
      case T::LITERAL_backup:
        FoldBackupOrRestore(t, false);
        break;
      case T::LITERAL_restore:
        FoldBackupOrRestore(t, true);
        break;
      case T::LITERAL_begin:
        FoldBegin(t);
        break;
      case T::LITERAL_clone:
        FoldPairs(t, kClone, Count(kClone));
        break;
      case T::LITERAL_create:
        FoldCreate(t);
        break;
      case T::LITERAL_current:
        FoldPairs(t, kCurrent, Count(kCurrent));
        break;
      case T::LITERAL_drop:
        FoldPairs(t, kDrop, Count(kDrop));
        break;
      case T::LITERAL_end:
        FoldEnd(t);
        break;
      case T::LITERAL_get:
        FoldPairs(t, kGet, Count(kGet));
        break;
      case T::LITERAL_insert:
        FoldInsert(t);
        break;
      case T::LITERAL_link:
        FoldPairs(t, kLink, Count(kLink));
        break;
      case T::LITERAL_unlink:
        FoldPairs(t, kUnlink, Count(kUnlink));
        break;
      case T::LITERAL_register:
        FoldPairs(t, kRegister, Count(kRegister));
        break;
      case T::LITERAL_unregister:
        FoldPairs(t, kUnregister, Count(kUnregister));
        break;
      case T::LITERAL_set:
        FoldPairs(t, kSet, Count(kSet));
        break;
      case T::LITERAL_show:
        FoldShow(t);
        break;
      case T::LITERAL_unbounded:
        FoldPairs(t, kUnbounded, Count(kUnbounded));
        break;
      case T::LITERAL_if:
      case T::LITERAL_repeat:
        // Anywhere else they call the functions of those names, or begin
        // IF EXISTS, and wait for no END.
        if (AtStatementStart()) mBlocks.push_back(t->type);
        Append(t);
        break;
      case T::LITERAL_case:
        mBlocks.push_back(AtStatementStart() ? T::LITERAL_case : kCaseExpression);
        Append(t);
        break;
      case T::LITERAL_loop:
      case T::LITERAL_while:
        mBlocks.push_back(t->type);
        Append(t);
        break;
      default:
        Append(t);
        break;
    }
    // A fold may have read the end of input as its look-ahead.
    if (mTokens.back()->type == T::EOF_) {
      PlaceEndOfInput();
      return;
    }
  }
}

void ZLexerWithAllocator::PlaceEndOfInput() {
  if (mTokens.size() < 2) return;
  ZToken& eof = *mTokens.back();
  const ZToken* last = mTokens[mTokens.size() - 2];
  if (const ZToken* folded = FoldedLast(last->get_End())) last = folded;
  const char* const end = last->get_End();
  const char* lineStart = nullptr;
  std::uint32_t line = last->line;
  for (const char* p = last->start; p < end; ++p) {
    if (*p != '\n' && *p != '\r') continue;
    if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    ++line;
    lineStart = p + 1;
  }
  eof.line = line;
  // A last token without a line break counted its extra bytes as it was
  // scanned: they need no second count.
  eof.column = static_cast<std::uint16_t>(lineStart ? (end - lineStart) - CountExtraBytes(lineStart, end) + 1
                                                    : last->column + (end - last->start) - last->extraBytes);
}

const ZToken* ZLexerWithAllocator::FoldedLast(const char* end) const {
  auto const found =
      std::lower_bound(mFolded.begin(), mFolded.end(), end,
                       [](auto const& fold, const char* e) { return fold.first->get_End() < e; });
  return found != mFolded.end() && found->first->get_End() == end ? found->second : nullptr;
}

void ZLexerWithAllocator::FoldPairs(ZToken* first, const int (*pairs)[2], std::size_t count) {
  ZToken* next = LA(true);
  if (int folded = Lookup(pairs, count, next->type)) {
    first->type = static_cast<std::int16_t>(folded);
    Append(first);
    mFolded.emplace_back(first, next);
    return;
  }
  Append(first);
  Append(next);
}

void ZLexerWithAllocator::FoldThree(ZToken* first, ZToken* read, int third, int folded) {
  ZToken* last = LA(true);
  if (last->type == third) {
    first->type = static_cast<std::int16_t>(folded);
    Append(first);
    mFolded.emplace_back(first, last);
    return;
  }
  Append(first);
  Append(read);
  Append(last);
}

void ZLexerWithAllocator::FoldBackupOrRestore(ZToken* first, bool restore) {
  ZToken* next = LA(true);
  switch (next->type) {
    case T::LITERAL_database:
      first->type =
          static_cast<std::int16_t>(restore ? T::IMG_RESTORE_BACKUP_DATABASE : T::IMG_BACKUP_DATABASE);
      Append(first);
      return;
    case T::LITERAL_project:
      first->type =
          static_cast<std::int16_t>(restore ? T::IMG_RESTORE_BACKUP_PROJECT : T::IMG_BACKUP_PROJECT);
      Append(first);
      return;
    case T::LITERAL_sqlite:
      FoldThree(first, next, T::LITERAL_database,
                restore ? T::IMG_RESTORE_BACKUP_DATABASE_SQLITE : T::IMG_BACKUP_DATABASE_SQLITE);
      return;
    case T::LITERAL_duckdb:
      FoldThree(first, next, T::LITERAL_database,
                restore ? T::IMG_RESTORE_BACKUP_DATABASE_DUCKDB : T::IMG_BACKUP_DATABASE_DUCKDB);
      return;
    default:
      Append(first);
      Append(next);
  }
}

void ZLexerWithAllocator::FoldShow(ZToken* first) {
  ZToken* next = LA(true);
  if (next->type == T::LITERAL_index)
    return FoldThree(first, next, T::LITERAL_styles, T::IMG_SHOW_INDEX_STYLES);
  if (next->type == T::LITERAL_server) return FoldThree(first, next, T::LITERAL_log, T::IMG_SHOW_SERVER_LOG);
  if (int folded = Lookup(kShow, Count(kShow), next->type)) {
    first->type = static_cast<std::int16_t>(folded);
    Append(first);
    mFolded.emplace_back(first, next);
    return;
  }
  Append(first);
  Append(next);
}

void ZLexerWithAllocator::FoldInsert(ZToken* first) {
  ZToken* next = LA(true);
  if (next->type == T::LITERAL_into || next->type == T::IDENT) {
    first->type = T::IMG_INSERT_INTO;
    Append(first);
    if (next->type == T::IDENT) Append(next);
    return;
  }
  Append(first);
  Append(next);
}

void ZLexerWithAllocator::FoldCreate(ZToken* first) {
  // Modifiers such as "or replace", "temporary" or "unique" may stand
  // between "create" and the object keyword; they are kept after the
  // command token.
  constexpr std::size_t kMaxModifiers = 7;
  std::array<ZToken*, kMaxModifiers> collected{};
  std::size_t n = 0;
  while (n < kMaxModifiers) {
    const State before = Save();
    ZToken* t = LA(true);
    // "on" and ',' end the modifiers: CREATE is a trigger event there
    // ("before create, drop on database"), never a command.
    if (t->type == T::LITERAL_on || t->type == T::COMMA) {
      Restore(before);
      break;
    }
    int folded = Lookup(kCreate, Count(kCreate), t->type);
    if (!folded && t->type == T::LITERAL_binary && LA(false)->type == T::LITERAL_link) {
      LA(true);
      folded = T::IMG_CREATE_BINARY_LINK;
    }
    if (folded) {
      first->type = static_cast<std::int16_t>(folded);
      break;
    }
    if (IsFtsWord(*t)) t->type = T::IMG_FTS;
    collected[n++] = t;
    if (t->type == T::EOF_) break;
  }
  Append(first);
  for (std::size_t i = 0; i < n; ++i) Append(collected[i]);
}

void ZLexerWithAllocator::FoldBegin(ZToken* first) {
  const State before = Save();
  ZToken* next = LA(true);
  if (next->type == T::LITERAL_tran || next->type == T::LITERAL_transaction) {
    // A transaction has no END of its own to wait for.
    first->type = T::IMG_BEGIN_TRANSACTION;
    Append(first);
    return;
  }
  mBlocks.push_back(T::LITERAL_begin);
  Append(first);
  Restore(before);
}

bool ZLexerWithAllocator::AtStatementStart() const {
  if (mTokens.empty()) return true;
  switch (mTokens.back()->type) {
    case T::SEMI:
    case T::LITERAL_begin:
    case T::LITERAL_do:
    case T::LITERAL_loop:
    case T::LITERAL_repeat:
    case T::LITERAL_end:
    case T::IMG_END_CASE:
    case T::IMG_END_IF:
    case T::IMG_END_LOOP:
    case T::IMG_END_REPEAT:
    case T::IMG_END_WHILE:
    case T::LITERAL_iterate:
    case T::LITERAL_leave:
      return true;
    case T::LITERAL_then:
    case T::LITERAL_else:
      return mBlocks.empty() || mBlocks.back() != kCaseExpression;
    default:
      // ITERATE and LEAVE take the loop's name and no ';' after it.
      return mTokens.size() >= 2 && (mTokens[mTokens.size() - 2]->type == T::LITERAL_iterate ||
                                     mTokens[mTokens.size() - 2]->type == T::LITERAL_leave);
  }
}

void ZLexerWithAllocator::FoldEnd(ZToken* first) {
  // END and the keyword of an open block fold into one token, looked for
  // below the top but not below an open BEGIN, which this END closes first
  // (BEGIN ... END IF x THEN inside an IF branch is a block and the next IF
  // statement).
  const State before = Save();
  const int next = LA(true)->type;
  int folded = 0;
  switch (next) {
    case T::LITERAL_case:
      folded = T::IMG_END_CASE;
      break;
    case T::LITERAL_if:
      folded = T::IMG_END_IF;
      break;
    case T::LITERAL_loop:
      folded = T::IMG_END_LOOP;
      break;
    case T::LITERAL_repeat:
      folded = T::IMG_END_REPEAT;
      break;
    case T::LITERAL_while:
      folded = T::IMG_END_WHILE;
      break;
    default:
      break;
  }
  if (folded) {
    for (std::size_t i = mBlocks.size(); i-- > 0 && mBlocks[i] != T::LITERAL_begin;) {
      if (mBlocks[i] != next) continue;
      mBlocks.resize(i);
      first->type = static_cast<std::int16_t>(folded);
      Append(first);
      return;
    }
  }
  // A plain END closes a BEGIN block or a CASE expression, and with it any
  // block left open above it.
  for (std::size_t i = mBlocks.size(); i-- > 0;) {
    if (mBlocks[i] != T::LITERAL_begin && mBlocks[i] != T::LITERAL_case && mBlocks[i] != kCaseExpression)
      continue;
    mBlocks.resize(i);
    break;
  }
  Append(first);
  Restore(before);
}

const char* ZLexerWithAllocator::GetUnescapedLiteral(const ZToken& token, unsigned& length) {
  const char* text = token.start + token.quoteLength;
  const std::uint32_t inner = token.get_ByteLength() - 2u * token.quoteLength;
  length = inner;
  if (token.record != ZToken::kString) return text;
  auto& s = const_cast<ZStringToken&>(static_cast<const ZStringToken&>(token));
  if (s.escapes == 0) return text;
  if (!s.unescaped) {
    char* copy = static_cast<char*>(mPool.Allocate(inner + 1));
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < inner; ++i) {
      const char c = text[i];
      if (i + 1 < inner &&
          ((c == '\'' && text[i + 1] == '\'') || (c == '\\' && (text[i + 1] == '\'' || text[i + 1] == '\\'))))
        ++i;
      copy[n++] = text[i];
    }
    copy[n] = '\0';
    s.unescaped = copy;
    s.unescapedLength = n;
  }
  length = s.unescapedLength;
  return s.unescaped;
}

const char* ZLexerWithAllocator::GetNormalTokenStr(const ZToken& token, unsigned& length) {
  if (token.type == T::STRING_LITERAL) return GetUnescapedLiteral(token, length);
  length = token.get_ByteLength() - 2u * token.quoteLength;
  return token.start + token.quoteLength;
}

}  // namespace tqr::zsql
