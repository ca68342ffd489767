// The environment one statement of an SQL text runs in: the database, the
// statement's own text, the bind values and the location of the bind file,
// the settings of the cursor it may leave, and what the run gives back (the
// affected count, the result cursor, the query flags). The parser facade
// makes one per statement, gives it the statement node, prepares it once and
// executes it once; a nested run of the same statement (a cursor's OPEN, a
// procedure body) works on a copy, so the outer results stay as they were.
//
// The statement nodes read and write the public fields directly: the markers
// a query expression sets for its table expression, the result flags, the
// select element being prepared.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/statements/prepared_statement_list.h"
#include "zkernel/sql/statements/shared_text.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr {
class I_Goods;
class Link_On_Values_2;
class Name_List;
}  // namespace tqr

namespace tqr::zsql {

class I_SqlDatabaseEx;
class SqlEnvironment;
class SqlTreeCloneProducer;

// The environments of one SQL text, in statement order; the list owns them.
using SqlEnvironmentList = std::vector<std::unique_ptr<SqlEnvironment>>;

// Every statement of a text has one for its run: it comes from the object
// pool.
class SqlEnvironment : public Environment, public PooledBlocks {
 public:
  // The database is not kept counted: its owner outlives the run. The binds
  // and the location are shared with the caller.
  SqlEnvironment(I_SqlDatabaseEx* database, SharedText text, smart_ptr<BindValues> binds,
                 smart_ptr<I_Location> location);
  // A copy for a nested run of the same statement: the database, the text,
  // the binds and location, the cursor settings, the flags and the affected
  // count; no node, producer, result cursor, prepared statements or return
  // value, and the per-query markers at their start values.
  SqlEnvironment(SqlEnvironment const& other);
  SqlEnvironment& operator=(SqlEnvironment const&) = delete;
  ~SqlEnvironment() override;

  // Makes the database current and prepares the node. An environment
  // without a node is a fault of its maker: xInternalError.
  void Prepare();
  // Checks for cancellation, makes the database current and runs the node
  // under an EXPLAIN entry when tunes are collected; then, with warnings on,
  // names the bind positions the statement never read. LEAVE, ITERATE and a
  // RETURN without a value that nothing consumed end the run as
  // xZSQL_Semantic naming them.
  void Execute();

  // Points the statement at another database (both faces).
  void SetSqlDatabase(I_SqlDatabaseEx* database);

  // The statements of PREPARE: this environment's, then its enclosing ones'.
  // Names compare as the database compares its identifiers.
  smart_ptr<I_SqlNode> FindPreparedStatement(String const& name) const;
  // This environment's own statement of the name, not an enclosing one's.
  smart_ptr<I_SqlNode> FindOwnPreparedStatement(String const& name) const;
  bool RemovePreparedStatement(String const& name);
  void AddPreparedStatement(String name, smart_ptr<I_SqlNode> statement);

  // A block's statement runs on the block's list of prepared statements,
  // lent to the statement's environment for the run: the block gets it
  // back when the statement ends, with what the statement changed when it
  // ended normally (Keep), and as it was lent when it failed or jumped out.
  class StPreparedStatementsLent {
   public:
    StPreparedStatementsLent(SqlEnvironment& lender, SqlEnvironment& borrower);
    ~StPreparedStatementsLent();
    StPreparedStatementsLent(StPreparedStatementsLent const&) = delete;
    StPreparedStatementsLent& operator=(StPreparedStatementsLent const&) = delete;
    void Keep() { mKept = true; }

   private:
    SqlEnvironment& mLender;
    SqlEnvironment& mBorrower;
    size_t mMark;
    bool mKept = false;
  };

  // The values of EXECUTE ... USING: a variable's value, or for a name that
  // is no variable a string value holding the name; null for no names.
  smart_ptr<BindValues> MakeUsingValues(Name_List const* names);

  // The tree producer and, by mode, a node for `target`: mode 1 leaves it
  // without a node, modes 2 and 3 give it a fresh clone of the tree.
  static void CopyForReuse(SqlEnvironment const& source, SqlEnvironment& target, int mode);
  // One new environment per cached one (database and text copied, binds and
  // location as given), each through CopyForReuse.
  static SqlEnvironmentList CloneEnvironments(SqlEnvironmentList const& cached, smart_ptr<BindValues> binds,
                                              smart_ptr<I_Location> location, int mode);

  // ---- the statement

  I_SqlDatabaseEx* mSqlDatabase = nullptr;
  // Shared with the nested environments and the cursor the statement leaves.
  SharedText mQueryText;
  smart_ptr<SqlTreeCloneProducer> mProducer;
  smart_ptr<I_SqlNode> mNode;
  // The environment of the run this one is nested in, not owned.
  SqlEnvironment* mEnclosing = nullptr;

  // ---- the cursor a statement leaves, and how it is built

  ECursorLocation mCursorLocation = kCursor_Server;
  ELockType mLockType = kLock_NoLocks;
  ECursorDirection mCursorDirection = kDirection_ForwardOnly;
  smart_ptr<I_Cursor> mResultCursor;
  // The result cursor is final: no ORDER BY or LIMIT is applied to it again.
  bool mResultFinal = false;
  smart_ptr<I_Unknown> mResultTarget;

  // ---- what the run reports

  uint32_t mAffectedCount = 0;
  // The statement changes records (INSERT, UPDATE, DELETE, MERGE, TRUNCATE,
  // LINK or UNLINK RECORDS, a key-value DELETE, an ALTER TABLE that adds,
  // changes or drops a column), or is a block, CALL or EXECUTE IMMEDIATE
  // that ran one: its count is the text's result also when it is 0, which
  // tells a change of no records from a statement that changes none by its
  // kind.
  bool mCountsRecords = false;
  uint16_t mQueryFlags = kNoQueryFlags;
  // Set by USE: the following statements of the text are re-targeted.
  bool mDatabaseChanged = false;
  // The dump loader runs the statement: USE and CREATE DATABASE take the
  // name of the database being loaded.
  bool mDumpReplay = false;
  // The statement's tree runs this once and goes with the run (a text run
  // through the parser facade): what a node keeps for its next run would
  // serve none. Not copied: a nested run may repeat its statements.
  bool mRunsOnce = false;

  // ---- names qualified by a database

  // A context that admits only its own database's names turns this off:
  // every database-qualified table name is then refused.
  bool mQualifiedNamesAllowed = true;
  // The other databases that the statement's qualified names reach, by
  // upper-cased name, filled as those names are resolved; null for a name
  // not held. The statement's own database is never held here.
  I_SqlDatabaseEx* FindOtherDatabase(String const& name) const;
  void AddOtherDatabase(String name, smart_ptr<I_SqlDatabaseEx> database);
  // The databases held, in the order they were reached.
  std::vector<I_SqlDatabaseEx*> get_OtherDatabases() const;
  // Moves with every schema change of the statement's database and of the
  // other databases it reached: a statement kept prepared whose stamp has
  // moved since it was prepared may read fields and tables that are gone.
  uint64_t get_SchemaStamp() const;

  // ---- binds

  // The bind positions read so far; made when warnings are on.
  smart_ptr<BitSet> mUsedBindPositions;
  // The highest bind position of the whole text the statement came from:
  // the statements of a text share one list of values.
  uint32_t mBindPlaces = 0;

  // ---- markers of query preparation, read by the table expression

  uint32_t mInheritedMode = 0;
  bool mQueryExprPrepared = false;
  bool mOrderByDeferred = false;
  bool mHasSetOperation = false;
  bool mIsSetOperand = false;
  bool mPreparingSetOperand = false;
  bool mUsedOuterReference = false;
  bool mKeepTables = true;
  // Result tables take only their columns, no records: the statement needs
  // only the shape of the result (a view's columns listed). A query in FROM
  // opened here takes the mark for its own run.
  bool mNoSelection = false;
  // The view whose query is tried here: a result the query makes in memory
  // refuses a repeated column name (ERR_VIEW_COLUMN_NAME_NOT_UNIQUE) instead
  // of renaming the later column. Empty for every other query.
  String mViewRefusingRepeatedNames;
  // The 1-based select-list element being prepared.
  int32_t mSelectElementNumber = 0;

  // ---- procedures

  // The value of the last RETURN.
  smart_ptr<I_ENode> mReturnValue;
  // The cursors declared by the block this statement runs in (the
  // procedures' CursorDefs); shared with the block, not copied.
  smart_ptr<I_Unknown> mCursorDeclarations;

 private:
  bool NamesCaseInsensitive() const;
  void WarnUnusedBinds() const;

  PreparedStatementList mPreparedStatements;
  // Counted, so that a database closed and released while a prepared
  // statement keeps this environment is never reached through a dangling
  // pointer.
  std::vector<std::pair<String, smart_ptr<I_SqlDatabaseEx>>> mOtherDatabases;
};

// The number of the statement run the calling thread is in or read the
// result of last: every Execute takes a number no other run on any thread
// has. What a node keeps for one run (an uncorrelated subquery's rows) is
// kept under it, also while its cursor is read after the run; read on another
// thread, it is computed again.
uint64_t CurrentStatementRun();
// The number of the last run any thread took: a run that takes the next one
// started after this was read, and none started in between.
uint64_t StatementRunsTaken();

// The EXPLAIN entry under which the steps of the calling thread's running
// statement that have no node handed to them (the subqueries an expression
// runs) open theirs; null when no tunes are collected.
Node_Explain* CurrentStatementExplain();

// Makes `entry` (null: none) the current statement entry for its lifetime.
class StStatementExplain {
 public:
  explicit StStatementExplain(Node_Explain* entry);
  ~StStatementExplain();
  StStatementExplain(StStatementExplain const&) = delete;
  StStatementExplain& operator=(StStatementExplain const&) = delete;

 private:
  Node_Explain* mSaved;
};

// The temporary links on values that the joins of one statement run opened
// stay open, their indexes built, until the run ends: a join that runs again
// in it (a subquery's, once for each outer row) builds none anew, and the
// statements after it find the columns free to change. Runs nest; a link
// goes with the innermost.
class StRunLinks {
 public:
  StRunLinks();
  ~StRunLinks();
  StRunLinks(StRunLinks const&) = delete;
  StRunLinks& operator=(StRunLinks const&) = delete;

  // Hands the open link to the calling thread's innermost run, which closes
  // it when it ends; false outside a run (the caller closes it).
  static bool KeepOpen(smart_ptr<Link_On_Values_2> link);

 private:
  void CloseAll();

  std::vector<smart_ptr<Link_On_Values_2>> mLinks;
  StRunLinks* mSaved;
};

// Gives the calling thread a run number of its own for its lifetime, and
// gives back the one before when it goes: a statement of a block or a
// condition of its control flow reads the tables as they stand when it runs,
// not as an earlier statement of the same block found them, while the
// statement around it (one that fired a trigger) keeps what it read.
class StStatementRun {
 public:
  StStatementRun();
  ~StStatementRun();
  StStatementRun(StStatementRun const&) = delete;
  StStatementRun& operator=(StStatementRun const&) = delete;

 private:
  uint64_t mSaved;
  StRunLinks mLinks;
};

// Marks, for its lifetime, the statement of `environment` as running on the
// calling thread: the tables its preparation found (its subqueries', views'
// and targets' included) are read or written until it ends. A table's schema
// change from inside it (a stored function it calls, a trigger it fires)
// would free the fields it is still reading, so such a change is refused
// instead (ThrowIfRunningStatementUses). Statements that only hold others
// (blocks, CALL, the control flow) mark nothing: their own statements mark
// themselves while they run.
class StRunningStatement {
 public:
  explicit StRunningStatement(Environment const& environment);
  // The table of a trigger whose body runs: whatever fired it (a statement,
  // or a link rule that one set off in another table) is changing it.
  explicit StRunningStatement(I_Table* table);
  ~StRunningStatement();
  StRunningStatement(StRunningStatement const&) = delete;
  StRunningStatement& operator=(StRunningStatement const&) = delete;

 private:
  friend void ThrowIfRunningStatementUses(I_Table& table);
  Environment::GoodsList const* mUses = nullptr;
  I_Goods* mTable = nullptr;
  StRunningStatement* mOuter;
};

// xTableError ERR_TABLE_IN_USE (the table's name, "a running statement")
// when a statement running on the calling thread reads or writes `table`.
// Other threads run no statement meanwhile: a statement holds the engine
// lock from its start to its end.
void ThrowIfRunningStatementUses(I_Table& table);

// After USE in statement `position` (1-based) of a text: the statements after
// it run against the local connection's new current database.
void RetargetFollowingEnvironments(SqlEnvironmentList& environments, size_t position);

// The statement whose result a text shows: the last one that is not empty
// (0 for a text of empty statements alone), so that a stray ';' at the end
// keeps the rows of the query before it.
size_t ShownStatement(const SqlEnvironmentList& environments);

// The number of values an EXECUTE or EXECUTE IMMEDIATE hands the text it
// runs on this thread (0 without USING). A value the text has no place for
// is the user's mistake, not one to drop, and a place without a value must
// not take the one an earlier EXECUTE left bound: the text run next checks
// them before any of its statements runs (RequirePlacesForUsingValues), and
// takes them.
class StUsingValues {
 public:
  explicit StUsingValues(uint32_t count);
  ~StUsingValues();
  StUsingValues(StUsingValues const&) = delete;
  StUsingValues& operator=(StUsingValues const&) = delete;

 private:
  uint32_t mOuter;
};

// Refuses with ERR_TOO_FEW_BINDING_PARAM values of the StUsingValues around
// the call that are not as many as the places of the text of the
// environments; a text run by no EXECUTE passes.
void RequirePlacesForUsingValues(SqlEnvironmentList const& environments);

// The row source of FETCH, a cursor assignment or SELECT ... INTO against its
// target variables: xCardinalitySQLError ERR_TOO_FEW_VALUES when it has more
// columns than targets, ERR_TOO_MUCH_VALUES when it has fewer, or more than one row where at most one is
// allowed.
void CheckTargetCardinality(I_Table& source, ArrayOfENodes const& variables, bool atMostOneRow);
// The source's current row, column i to variable i; every variable NULL when
// the source has no rows.
void AssignRowToVariables(I_Table& source, ArrayOfENodes const& variables);
// The values AssignRowToVariables gives the first `count` variables, as
// constant nodes.
std::vector<smart_ptr<I_ENode>> RowAsConstants(I_Table& source, uint32_t count);

// The column names of a view or WITH query, handed out in order.
class ViewColumnNames : public UnknownImpl<I_Unknown> {
 public:
  ViewColumnNames(String viewName, smart_ptr<Name_List> names);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // The next name; xViewError ERR_VIEW_COLUMNS_TOO_MUCH with the view's name
  // past the last.
  String NextName();
  void Restart() { mHandedOut = 0; }
  uint32_t get_Count() const { return mCount; }
  String const& get_ViewName() const { return mViewName; }

 private:
  String mViewName;
  smart_ptr<Name_List> mNames;
  uint32_t mHandedOut = 0;
  uint32_t mCount = 0;
};

}  // namespace tqr::zsql
