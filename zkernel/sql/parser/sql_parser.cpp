#include "zkernel/sql/parser/sql_parser.h"

#include <malloc.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/context/client_status.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/expressions/query_pool_log.h"
#include "zkernel/sql/parser/database_changer.h"
#include "zkernel/sql/parser/parser_error_report.h"
#include "zkernel/sql/parser/sql_redaction.h"
#include "zkernel/sql/parser/syntax_node.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/statements/query_pool.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/system/clocks.h"
#include "zshared/values/sql/i_sql_connection.h"

namespace tqr::zsql {
namespace {

String Redacted(const String& text) {
  const std::u16string redacted = RedactSqlSecrets(text.view());
  return String(redacted.data(), static_cast<int>(redacted.size()));
}

I_Database* DatabaseObjectOf(I_SqlDatabaseEx* database) {
  return database ? database->get_DatabaseObject() : nullptr;
}

// The active database of the local connection, as the dump loader and the
// statements after USE take it.
I_SqlDatabaseEx* ActiveDatabase() {
  smart_ptr<I_SqlDatabase> active = GetLocalConnection()->get_ActiveDatabase();
  return active ? static_cast<I_SqlDatabaseEx*>(active->QueryInterface(I_SqlDatabaseEx::kInterfaceId))
                : nullptr;
}

}  // namespace

const char* SqlGrammarParser::getTokenName(int type) const {
  return TokenNameAt(getTokenNames(), getNumTokens(), type);
}

SqlParser::SqlParser() : mFactory(SyntaxNode::kTypeName, &SyntaxNode::factory), mParser(mStream) {
  mParser.initializeASTFactory(mFactory);
  mParser.put_SyntaxNodes(true);
  mFactory.setMaxNodeType(kAstFactorySize - 1);
  mParser.setASTFactory(&mFactory);
}

void SqlParser::put_DoAllCommands(bool on) {
  mAllCommands = on;
  mStream.put_AllCommands(on);
  mParser.put_AllCommands(on);
  if (on) mDatabaseOverride = nullptr;
}

void SqlParser::ThrowSyntaxError(const std::string& message) {
  throw xSQLParserError(ERR_SQL_PARSER_ERROR, message);
}

// ---- parsing

void SqlParser::Parse_UTF8(I_SqlDatabaseEx* database, const char* begin, const char* end, bool scan) {
  I_Database* object = DatabaseObjectOf(database);
  // A name followed by '(' is an aggregate call when the database knows an
  // aggregate of that name: the same text parses differently elsewhere.
  mParser.put_UdfAggregateTest([object](std::string_view name) {
    return IsExtensionAggregateName(std::string(name).c_str(), object);
  });
  StActiveNodeStock activeNodes(mNodes);
  try {
    if (scan) {
      mStream.put_SqlString(begin, end);
      mStream.GetAllTokens();
      mStream.put_ReadIndex(0);
    }
    mParser.ResetForParse();
    // The last text's trees are dropped: their nodes serve this one.
    mParser.DropTrees();
    mNodes.Collect();
    mParser.put_TextStart(begin);
    mParser.statements();
  } catch (const antlr::RecognitionException& e) {
    mParser.reportError(e);
    if (mAllCommands) ThrowSyntaxError(e.toString());
    throw;
  } catch (const antlr::ANTLRException& e) {
    mParser.reportError(e.toString());
    if (mAllCommands) ThrowSyntaxError(e.toString());
    throw;
  }
}

void SqlParser::Parse_UTF16(I_SqlDatabaseEx* database, const char16_t* begin, const char16_t* end) {
  std::string utf8;
  Utf16ToUtf8(std::u16string_view(begin, static_cast<std::size_t>(end - begin)), utf8);
  Parse_UTF8(database, utf8.data(), utf8.data() + utf8.size(), true);
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>> SqlParser::Walk(I_SqlDatabaseEx* database) {
  // Every tree walker of the process shares the runtime's one null tree
  // (TreeParser::ASTNULL), whose count is not atomic: walks of parsers
  // leased by threads at once take turns. The engine lock serves: every
  // kernel call takes it first, so it can stand against no other lock.
  StGlobalEngineLock lock;
  // The walker lets go of the last node it read before the lock goes: it
  // may be that null tree, and else it would keep its part of the syntax
  // tree from the parser's next text.
  struct DropWalkerTrees {
    SqlTreeWalker& walker;
    ~DropWalkerTrees() { walker.DropTrees(); }
  } dropTrees{mWalker};
  mWalker.put_Database(DatabaseObjectOf(database));
  mWalker.ForgetDeclaredFunctions();
  mWalker.ForgetBinds();
  try {
    return mWalker.statements(mParser.getAST());
  } catch (const antlr::NoViableAltException& e) {
    const std::string& sizeless = mParser.get_SizelessArrayError();
    if (e.node && e.node->getType() == ZSQLTokenTypes::NODE_ARRAY_TYPE && !sizeless.empty())
      ThrowSyntaxError(sizeless);
    ThrowSyntaxError(e.toString());
  } catch (const antlr::ANTLRException& e) {
    ThrowSyntaxError(e.toString());
  }
}

void SqlParser::ParseCommand(I_SqlDatabaseEx* database, const String& text, smart_ptr<BindValues> binds,
                             smart_ptr<I_Location> bindFile, SqlEnvironmentList& environments,
                             bool keepClones) {
  const std::u16string_view source = text.view();
  Utf16ToUtf8(source, mUtf8);
  mParser.put_StartOffset(0);
  Parse_UTF8(database, mUtf8.data(), mUtf8.data() + mUtf8.size(), true);

  // Where each statement's own text lies, found before anything is walked:
  // a text whose statements do not line up is a syntax error whatever they
  // say. A text of one statement is its own. The texts themselves are cut
  // once a long text's tokens are gone, not on top of them.
  std::size_t statementCount = 0;
  for (antlr::AST* tree = mParser.getAST().get(); tree; tree = LinkAccess::Right(tree).get())
    ++statementCount;
  struct Span {
    std::uint32_t from, length;
  };
  std::vector<Span> spans(statementCount > 1 ? statementCount : 0);
  const std::vector<std::uint32_t>& positions = mParser.get_StatementPositions();
  for (size_t i = 0; i < spans.size(); ++i) {
    const std::uint32_t start = 2 * i < positions.size() ? positions[2 * i] : 0;
    const std::uint32_t end = 2 * i + 1 < positions.size() ? positions[2 * i + 1] : 0;
    // Statements in a row without ';' leave the positions out of step.
    if (end < start || start == 0 || end - 1 > source.size()) ThrowSyntaxError("Parser error");
    spans[i] = {start - 1, end - start};
  }

  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>> nodes = Walk(database);
  if (mUtf8.size() > kKeptScanBytes) ForgetLongText();
  if (binds && binds->get_Count() == 0) binds = nullptr;
  for (uint32_t i = 1; i <= nodes->get_Count() && i <= statementCount; ++i) {
    // Taken out of the list, which is emptied for the next text anyway.
    smart_ptr<I_SqlNode> node = std::move(nodes->get_ItemAt(i));
    const auto ownText = [&] {
      const Span& span = spans[i - 1];
      return SharedText(String(source.data() + span.from, static_cast<int>(span.length)));
    };
    auto environment = std::make_unique<SqlEnvironment>(
        database, statementCount == 1 ? TextOfOneStatement(text) : ownText(), binds, bindFile);
    if (keepClones) environment->mProducer = SqlTreeCloneProducer::MakeProducer(true, node);
    environment->mNode = std::move(node);
    environment->mBindPlaces = mWalker.get_HighestBind();
    environments.push_back(std::move(environment));
  }
  mWalker.put_SpareStatements(std::move(nodes));
}

void SqlParser::ForgetLongText() {
  // As the next parse would, but before the statements run, beside the
  // values their literals make; and an idle parser keeps no long text.
  {
    StActiveNodeStock activeNodes(mNodes);
    mParser.DropTrees();
    mNodes.Collect();
  }
  mNodes.ForgetLongTexts(kKeptScanBytes);
  // The walked statements keep no token: the records and the list's room
  // (a pointer per three bytes of text) go before the statements' own
  // environments are made.
  mStream.ForgetTokens();
  std::string().swap(mUtf8);
  // What went lies mostly below blocks still in use: the heap gives it back
  // to the system only when asked, and the statements' environments come
  // from the object pool, which cannot take it over.
  malloc_trim(0);
}

SharedText SqlParser::TextOfOneStatement(const String& text) {
  // A long text gets a block of its own: an idle parser keeps no long text.
  if (text.length() > kKeptTextUnits) return SharedText(String(text));
  mTextRoom.Reuse(text);
  return mTextRoom;
}

smart_ptr<I_SqlNode> SqlParser::ParseSingleCommand(I_SqlDatabaseEx* database, const String& text) {
  if (text.length() == 0) return nullptr;
  const bool previous = mAllCommands;
  put_DoAllCommands(true);
  try {
    Utf16ToUtf8(text.view(), mUtf8);
    mParser.put_StartOffset(0);
    Parse_UTF8(database, mUtf8.data(), mUtf8.data() + mUtf8.size(), true);
  } catch (...) {
    put_DoAllCommands(previous);
    throw;
  }
  put_DoAllCommands(previous);
  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>> nodes = Walk(database);
  return nodes->get_Count() > 0 ? nodes->get_ItemAt(1) : nullptr;
}

// ---- running

uint32_t SqlParser::SqlExecute(StCancellationScope& scope, I_SqlDatabaseEx* database, const String& text,
                               smart_ptr<BindValues> binds) {
  // The result lives for the call alone: only its count goes to the caller.
  QueryResult result;
  SqlQuery_(scope, result, database, text, kCursor_Server, kLock_ReadOnly, kDirection_Random,
            std::move(binds), nullptr);
  return result.get_AsULong();
}

smart_ptr<I_Cursor> SqlParser::SqlSelect(StCancellationScope& scope, I_SqlDatabaseEx* database,
                                         const String& text, ECursorLocation location, ELockType lockType,
                                         ECursorDirection direction, smart_ptr<BindValues> binds) {
  // The result lives for the call alone: only its cursor goes to the caller.
  QueryResult result;
  SqlQuery_(scope, result, database, text, location, lockType, direction, std::move(binds), nullptr);
  return result.get_AsCursor();
}

smart_ptr<QueryResult> SqlParser::SqlQuery(StCancellationScope& scope, I_SqlDatabaseEx* database,
                                           const String& text, ECursorLocation location, ELockType lockType,
                                           ECursorDirection direction, smart_ptr<BindValues> binds) {
  smart_ptr<QueryResult> result(new QueryResult());
  SqlQuery_(scope, *result, database, text, location, lockType, direction, std::move(binds), nullptr);
  return result;
}

smart_ptr<QueryResult> SqlParser::SqlQueryEx(StCancellationScope& scope, I_SqlDatabaseEx* database,
                                             const String& text, uint16_t options, ECursorLocation location,
                                             ELockType lockType, ECursorDirection direction,
                                             smart_ptr<BindValues> binds, smart_ptr<I_Location> bindFile) {
  smart_ptr<QueryResult> result(new QueryResult(options));
  // The result's lists collect what the run reports, and are taken away
  // again however the run ends.
  struct Collectors {
    explicit Collectors(QueryResult& r) {
      InitQueryOptions(r.get_Warnings(), r.get_Tunes(), r.get_Outputs());
    }
    ~Collectors() { InitQueryOptions(nullptr, nullptr, nullptr); }
  } collectors(*result);
  SqlQuery_(scope, *result, database, text, location, lockType, direction, std::move(binds),
            std::move(bindFile));
  return result;
}

void SqlParser::SqlQuery_(StCancellationScope& scope, QueryResult& result, I_SqlDatabaseEx* database,
                          const String& text, ECursorLocation location, ELockType lockType,
                          ECursorDirection direction, smart_ptr<BindValues> binds,
                          smart_ptr<I_Location> bindFile) {
  if (text.length() == 0) return;
  // Only a connection shows the status: the text is redacted (scanned once
  // more) only for one that does.
  StClientStatus status(GetClientContext()->ClientHandler ? Redacted(text) : String());
  StDatabaseChanger changer(database);
  StQueryPoolPlan plan(database, text, binds, bindFile, mEnvironmentsRoom);
  SqlEnvironmentList& environments = plan.get_Environments();
  SqlEnvironment* running = nullptr;
  try {
    if (!plan.get_Found()) ParseCommand(database, text, binds, bindFile, environments, plan.get_Candidate());
    RequirePlacesForUsingValues(environments);
    StGlobalEngineLock lock;
    CancellationScopeNode node(scope);
    CheckCancellation();
    LogQueryPoolLookup(text, plan.get_Found());
    uint32_t total = 0;
    bool counted = false;
    const size_t shown = ShownStatement(environments);
    for (size_t i = 0; i < environments.size(); ++i) {
      SqlEnvironment& environment = *environments[i];
      running = &environment;
      // The clock is read only for a database that keeps statement times.
      bool const timed = environment.mSqlDatabase && KeepsStatementTimes(*environment.mSqlDatabase);
      uint64_t const started = timed ? GetUnixTime_Microseconds() : 0;
      environment.mCursorLocation = location;
      environment.mLockType = lockType;
      environment.mCursorDirection = direction;
      environment.mRunsOnce = true;
      CheckCancellation();
      environment.Prepare();
      environment.Execute();
      if (environment.mDatabaseChanged) {
        // USE: the change outlasts the text, and the rest of the text runs there.
        changer.NoChangesRequired();
        RetargetFollowingEnvironments(environments, i + 1);
      }
      total += environment.mAffectedCount;
      counted = counted || environment.mCountsRecords;
      // Flags add up over the statements: a statement that sets none keeps
      // those of the statements before it.
      if (environment.mQueryFlags != kNoQueryFlags)
        result.SetFlags(static_cast<EQueryFlags>(environment.mQueryFlags));
      if (environment.mSqlDatabase)
        RecordStatementRun(*environment.mSqlDatabase, environment,
                           timed ? GetUnixTime_Microseconds() - started : 0);
      // Only the last statement's result is shown (empty ones after it
      // aside): an earlier one's goes now, so that its cursor keeps no table
      // from being dropped by a later statement of the text.
      if (i != shown) environment.mResultCursor = nullptr;
    }
    running = nullptr;
    if (!environments.empty()) {
      SqlEnvironment& last = *environments.back();
      if (total != 0 || counted) result.put_AsULong(total);
      if (I_Database* object = last.get_Database()) result.put_LastRecID(object->get_LastInserted_RecID());
      if (environments[shown]->mResultCursor) result.put_AsCursor(environments[shown]->mResultCursor);
    }
  } catch (const xException& e) {
    plan.DoNotCache();
    // A text that does not parse ran nothing: the variables keep the
    // error before it.
    if (e.get_ErrorCode() != ERR_SQL_PARSER_ERROR) {
      StGlobalEngineLock lock;
      if (running)
        SqlDatabase::SetLastErrorVariables(*running, e);
      else
        SqlDatabase::SetLastErrorVariables(text, e);
    }
    throw;
  } catch (...) {
    plan.DoNotCache();
    throw;
  }
}

// ---- dumps

const char* SqlParser::SqlExecuteDumpCommand(I_SqlDatabaseEx* database, const char* command, const char* stop,
                                             unsigned offset, smart_ptr<I_Location> bindFile,
                                             unsigned& executed, unsigned* failed, std::uint32_t firstLine,
                                             std::uint32_t firstColumn, bool terminatorAdded) {
  const char* bufferStart = command - offset;
  const bool scan = offset == 0;
  const std::uint32_t before = static_cast<std::uint32_t>(offset) -
                               static_cast<std::uint32_t>(ZLexer::CountExtraBytes(bufferStart, command));
  mParser.put_StartOffset(before);
  if (scan) {
    mStream.put_SqlString(command, stop);
    mStream.put_Origin(firstLine, firstColumn);
    mStream.GetAllTokens();
    mStream.put_ReadIndex(0);
  } else {
    mStream.RewindTo(before);
  }
  // Nothing but blanks and comments left: the buffer is done.
  const auto& tokens = mStream.get_Tokens();
  if (mStream.get_ReadIndex() >= tokens.size() ||
      tokens[mStream.get_ReadIndex()]->type == ZSQLTokenTypes::EOF_)
    return stop;

  I_SqlDatabaseEx* target = mDatabaseOverride ? mDatabaseOverride : database;
  const ZToken& first = *tokens[mStream.get_ReadIndex()];
  try {
    Parse_UTF8(target, command, stop, false);
  } catch (const antlr::ANTLRException& e) {
    // The ";" added after the file's end is no text of the file: a command
    // the file's end cuts short is named where its own text ends, as the
    // file's text alone names it. The command is parsed again from its
    // first token without the ";"; nothing of it runs.
    const std::string message = e.toString();
    if (terminatorAdded && stop - command >= 2 && first.start < stop - 2) {
      const char* const from = first.start;
      const std::uint32_t line = first.line, column = first.column;
      try {
        mParser.put_StartOffset(0);
        mStream.put_SqlString(from, stop - 2);
        mStream.put_Origin(line, column);
        mStream.GetAllTokens();
        mStream.put_ReadIndex(0);
        Parse_UTF8(target, from, stop - 2, false);
      } catch (const antlr::ANTLRException& own) {
        ThrowSyntaxError(own.toString());
      }
    }
    ThrowSyntaxError(message);
  }

  antlr::RefAST tree = mParser.getAST();
  if (!tree) return nullptr;
  // A statement runs only with its semicolon: text that ends before one may
  // be a statement the caller's buffer cut short, whose front would parse.
  const char* next = mParser.get_LastStatementEnd();
  if (!next || next < command || next > stop) ThrowSyntaxError("the statement does not end with \";\"");
  tree->setNextSibling(antlr::nullAST);

  const std::string_view commandText(command, static_cast<std::size_t>(next - command));
  // Made once, as the statement's own: a UTF-16 copy of it beside the
  // String doubled a long statement's text while it ran.
  String text = Utf8ToString(commandText);
  // A statement that parses but that the walker refuses (a kind this build
  // does not run) fails as one that fails to run: the dump goes on past it.
  try {
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>> nodes = Walk(target);
    if (nodes->get_Count() == 0) return next;
    smart_ptr<I_SqlNode> node = nodes->get_ItemAt(1);
    if (dynamic_cast<Node_EmptyExpr*>(node.get())) return next;
    StGlobalEngineLock lock;
    SqlEnvironment environment(target, std::move(text), nullptr, bindFile);
    environment.mDumpReplay = true;
    environment.mNode = node;
    {
      // What a statement that runs notes on its way (a name looked up
      // before it is made, a column indexed again) is no news to the one
      // loading a dump: only a statement that fails is reported, below.
      StWarningsModeSaver quiet(0);
      environment.Prepare();
      environment.Execute();
    }
    ++executed;
    if (environment.mDatabaseChanged) mDatabaseOverride = ActiveDatabase();
  } catch (const xException& e) {
    if (failed) ++*failed;
    if (gWarningsMode.Get() != 0) {
      const std::u16string redacted = Utf8ToUtf16(RedactSqlSecretsUtf8(commandText));
      String line(redacted.data(), static_cast<int>(redacted.size()));
      line += String(u" :: ");
      line += e.get_ErrorString();
      LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", line.c_str());
    }
  } catch (...) {
    // A dump goes on past a command that fails to run, whatever the failure:
    // it is logged and counted as failed, not as run.
    if (failed) ++*failed;
    if (gWarningsMode.Get() != 0) {
      const std::u16string redacted = Utf8ToUtf16(RedactSqlSecretsUtf8(commandText));
      String line(redacted.data(), static_cast<int>(redacted.size()));
      line += String(u" :: UNKNOWN ERROR");
      LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", line.c_str());
    }
  }
  return next;
}

}  // namespace tqr::zsql
