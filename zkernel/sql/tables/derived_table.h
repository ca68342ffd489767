// The table of a FROM item over a query: a subquery (derived table), a WITH
// name or a view. The query is prepared in an environment of its own and run
// when the statement is prepared, and its result is copied into a temporary
// result table, whose fields the statement's field references bind to. Every
// run of the statement runs the query again and refills the same table, so
// no run sees another run's rows; only the run that follows the preparation
// at once, before any other statement ran, takes the rows copied then.
//
// A subquery or WITH query sees none of the statement's tables, but it sees
// the variables of the statement's environment: a block's variables and,
// inside a subquery, the enclosing query's columns. One that reads them is
// correlated, and its rows are never taken from its preparation.
//
// The table's columns are the result's, renamed in order by a column list
// when one is given (a list shorter than the result fails with xViewError
// ERR_VIEW_COLUMNS_TOO_MUCH naming the owner); a name met twice becomes
// unique ("a" in a table of two fields becomes "a_3"). A record id column
// becomes ULong, an object id LLong.
//
// The copy lives in memory while the rows it copies take at most
// kResultTableInMemoryBytes, and in the database's temporary volume above
// that (CreateTemporaryResultTable).
//
// The table goes with this object, unless the cursor of the last run that
// showed it is still held: that cursor takes it over and drops it when it
// closes. Earlier cursors never own it, so a new run cannot lose its table to
// an old cursor closing.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class I_DatabaseEx;
class I_View;
class Node_Explain;
}  // namespace tqr

namespace tqr::zsql {

// The rule by which every result makes a repeated column name unique: the
// name takes "_" and the column's position, again while `taken` still
// finds it.
String RenamedColumn(String name, uint32_t position, std::function<bool(String const&)> const& taken);

// The names a result's columns took so far, found in any letter case (by
// their case-folded forms, as caseCompare matches them): a result of many
// columns asks for each new name once, not against every earlier column.
class TakenColumnNames {
 public:
  TakenColumnNames() = default;
  // Holds the names of the table's fields.
  explicit TakenColumnNames(I_Table& table);

  bool Contains(String const& name) const;
  void Add(String const& name);
  // The name, or when taken its renaming by RenamedColumn at `position`;
  // the name returned is taken from then on.
  String TakeUnique(String name, uint32_t position);

 private:
  std::unordered_set<std::u16string> mFolded;
};

class Node_QueryExpr;
class SqlEnvironment;
struct WithScope;

// The most bytes of rows a temporary result table copies into memory.
inline constexpr uint64_t kResultTableInMemoryBytes = 10485760;

// The bytes of rows a copy of the table takes: its storage's size; for an
// indirect table, which stores only its record numbers, the share of its
// base table's size that its records are; 0 for a table of no storage.
uint64_t ResultSourceBytes(I_Table* source);

// An empty result table of the database, on disk (its temporary volume) when
// the source's rows take more than kResultTableInMemoryBytes, else in memory.
smart_ptr<I_Table> CreateTemporaryResultTable(I_Table* source, I_Database& database);

// The enumerated type a field's values take, which the field carries or else
// (grouped and aggregated rows) its values; null for another field.
smart_ptr<I_Unknown> EnumTypeOfField(I_Field const& field);

// The properties a result column copied from the field is made with, by
// the type it is made of: its length, segment size, enumerated type or
// array items; null for a type that needs none.
smart_ptr<I_PropertyContainer> CopiedColumnProperties(uint32_t type, I_Field& field);

// The column `name` of `type` made in `table` for the rows of `sources`'
// columns. A String column of a table ends its texts at the first zero: a
// String column whose texts keep their zeros (KeepsZerosOfStrings) is copied
// into VarChar records that show a String column, or into a Text column
// when longer than a VarChar holds.
smart_ptr<I_Field> CreateCopyColumn(I_Table& table, String const& name, uint32_t type,
                                    smart_ptr<I_PropertyContainer> properties,
                                    std::initializer_list<I_Field const*> sources);

// A result column that shows the field's values compares them as the field
// does: its locale and collation attributes, wherever the field takes them.
void ShowCollationOf(I_Field const& field, I_Field& column);

// Whether the two fields' values compare alike: the same locale and the same
// collation attributes; false for a field that is not a text.
bool ShareCollation(I_Field const& left, I_Field const& right);

// A fresh copy of a query tree, to be prepared and run on its own.
smart_ptr<Node_QueryExpr> CloneQueryTree(Node_QueryExpr const& query);

// While a block prepares its statements, none of them has run: a query in
// FROM opened then is opened for its columns, and changes no sequence; the
// statement's run makes its rows.
class StPreparingBlock {
 public:
  StPreparingBlock();
  ~StPreparingBlock();
  StPreparingBlock(StPreparingBlock const&) = delete;
  StPreparingBlock& operator=(StPreparingBlock const&) = delete;
};
// Whether a block prepares its statements now, on this thread.
bool PreparingBlock();

// Whether a view's query is being prepared or run on this thread: what is
// read now is read inside it, directly or through the routines it calls.
bool ViewIsOpening();

class DerivedTable {
 public:
  // `seesVariables`: the query may name the variables of the environment it
  // is opened in, and NEW and OLD of its trigger (a view's query names only
  // its own tables).
  DerivedTable(smart_ptr<Node_QueryExpr> query, std::vector<String> columnNames, String ownerName,
               bool seesVariables = false);
  ~DerivedTable();
  // A copy of the query of the innermost WITH of the name in scope; null
  // when none is. A WITH whose own query is being opened is refused:
  // xFeatureError "Recursive With".
  static std::unique_ptr<DerivedTable> OfWith(String const& name);
  DerivedTable(DerivedTable const&) = delete;
  DerivedTable& operator=(DerivedTable const&) = delete;

  // Prepares and runs the query, and copies its result. A query that leaves
  // no cursor fails with xCardinalitySQLError ERR_SUBQUERY_RETURN_NO_CURSOR.
  smart_ptr<Table> Open(SqlEnvironment& environment);
  // Prepares the query and runs nothing of its own: get_Used tells what it
  // reads. A FROM item's own query runs as its preparation asks.
  void Prepare(SqlEnvironment& environment);
  // Prepares the query, and tells its columns without running it: what the
  // rows hold cannot fail it. None for a query whose columns only its run
  // fixes. A FROM item's own query runs as its preparation asks. A column
  // list that no longer fits fails as Open does.
  std::optional<uint32_t> PreparedColumnCount(SqlEnvironment& environment);
  // Before a run of the statement: the rows of this run.
  void Refresh(Node_Explain* explain);
  // The cursor of this run over the table's rows.
  void put_ShownBy(smart_ptr<I_Cursor> cursor) { mShownBy = std::move(cursor); }

  smart_ptr<Table> const& get_Table() const { return mTable; }
  // Opened only for its columns and what it reads (a view's definition
  // checked): its rows serve no run, and it changes no sequence.
  void put_ForColumnsOnly(bool forColumns) { mForColumnsOnly = forColumns; }
  // Opened while the statement runs, for rows that this run reads at once.
  // Otherwise a query that calls user-defined functions is only tried when
  // opened, for its columns: what the functions change is taken back, and
  // the statement's runs, each inside its own undo, make the rows.
  void put_ServesThisRun(bool serves) { mServesThisRun = serves; }
  // The view whose query this is. A view opened again while its own query
  // is being prepared or run, with no routine call between, reads itself
  // without end: xFeatureError "Recursive view "<name>"".
  void put_View(I_View const* view) { mView = view; }
  // Two result columns of one name fail with xViewError
  // ERR_VIEW_COLUMN_NAME_NOT_UNIQUE (owner, name) instead of being renamed.
  void put_RefuseRepeatedNames(bool refuse) { mRefuseRepeatedNames = refuse; }
  // The tables and views the query read, once opened, and the stored
  // functions it calls: a view's column keeps the type a function gave.
  std::vector<smart_ptr<I_Unknown>> get_Used() const;
  // Called once, when the table has been opened.
  void put_OnOpened(std::function<void(DerivedTable const&)> onOpened) { mOnOpened = std::move(onOpened); }

 private:
  void MakeEnvironment(SqlEnvironment& environment);
  // Prepares the query, noting the stored functions it calls.
  void PrepareQuery();
  smart_ptr<I_Cursor> RunQuery(Node_Explain* explain);
  // The empty table of the result's columns.
  void MakeTable(I_Cursor& result, I_DatabaseEx& database);
  void CopyColumns(I_Table& source);

  smart_ptr<Node_QueryExpr> mQuery;
  std::vector<String> mColumnNames;
  String mOwnerName;
  // Only while the table is opened.
  WithScope* mWith = nullptr;
  I_View const* mView = nullptr;
  std::unique_ptr<SqlEnvironment> mEnvironment;
  smart_ptr<Table> mTable;
  std::vector<String> mCalledFunctions;
  bool mSeesVariables = false;
  // The rows copied at preparation serve the run that follows it at once;
  // never those copied while a block prepared.
  bool mFresh = false;
  uint64_t mOpenedAfterRun = 0;
  smart_ptr<I_Cursor> mShownBy;
  bool mRefuseRepeatedNames = false;
  bool mForColumnsOnly = false;
  bool mServesThisRun = false;
  std::function<void(DerivedTable const&)> mOnOpened;
};

}  // namespace tqr::zsql
