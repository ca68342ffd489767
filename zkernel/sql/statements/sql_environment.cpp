#include "zkernel/sql/statements/sql_environment.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/value_links/link_on_values_2.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/procedures/procedure_jumps.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/foundation/system/clocks.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_Database> NativeFaceOf(I_SqlDatabaseEx* database) {
  return database ? database->get_Database() : nullptr;
}

// The records of a row source: a cursor's, or a kernel table's.
uint32_t RecordCountOfSource(I_Table& source) {
  if (auto* cursor = static_cast<I_Cursor*>(source.QueryInterface(I_Cursor::kInterfaceId)))
    return cursor->get_RecordCount();
  if (auto* table = static_cast<I_TableEx*>(source.QueryInterface(I_TableEx::kInterfaceId)))
    return table->get_RecordCount();
  return 0;
}

}  // namespace

SqlEnvironment::SqlEnvironment(I_SqlDatabaseEx* database, SharedText text, smart_ptr<BindValues> binds,
                               smart_ptr<I_Location> location)
    : Environment(NativeFaceOf(database), std::move(binds), std::move(location)),
      mSqlDatabase(database),
      mQueryText(std::move(text)) {}

SqlEnvironment::SqlEnvironment(SqlEnvironment const& other)
    : Environment(other),
      mSqlDatabase(other.mSqlDatabase),
      mQueryText(other.mQueryText),
      mEnclosing(other.mEnclosing),
      mCursorLocation(other.mCursorLocation),
      mLockType(other.mLockType),
      mCursorDirection(other.mCursorDirection),
      mResultTarget(other.mResultTarget),
      mAffectedCount(other.mAffectedCount),
      mCountsRecords(other.mCountsRecords),
      mQueryFlags(other.mQueryFlags),
      mDatabaseChanged(other.mDatabaseChanged),
      mDumpReplay(other.mDumpReplay),
      mQualifiedNamesAllowed(other.mQualifiedNamesAllowed),
      mUsedBindPositions(other.mUsedBindPositions),
      mInheritedMode(other.mInheritedMode),
      mNoSelection(other.mNoSelection),
      mSelectElementNumber(other.mSelectElementNumber),
      mOtherDatabases(other.mOtherDatabases) {}

SqlEnvironment::~SqlEnvironment() {
  // What the run produced goes before the node that produced it.
  // Most statements kept none.
  if (!mPreparedStatements.IsEmpty()) mPreparedStatements = PreparedStatementList();
  mCursorDeclarations = nullptr;
  mReturnValue = nullptr;
  mResultCursor = nullptr;
  mResultTarget = nullptr;
  mNode = nullptr;
  mProducer = nullptr;
  mOtherDatabases.clear();
}

void SqlEnvironment::SetSqlDatabase(I_SqlDatabaseEx* database) {
  mSqlDatabase = database;
  SetDatabase(NativeFaceOf(database).get());
}

void SqlEnvironment::Prepare() {
  SetCurrentDb(get_Database());
  if (!mNode)
    ThrowInternalError(ERR_INTERNAL_ERROR, "ZSQL_SqlEnvironment", "SqlEnvironment::ParsedInvariant", 435);
  smart_ptr<I_SqlNode> node = mNode;
  node->PreprocessSql(*this);
}

namespace {
// Numbers are handed out across threads, so that no two runs share one; each
// thread knows the last it took.
std::atomic<uint64_t> gStatementRuns{0};
constinit thread_local uint64_t tStatementRun __attribute__((tls_model("initial-exec"))) = 0;
constinit thread_local Node_Explain* tStatementExplain __attribute__((tls_model("initial-exec"))) = nullptr;
constinit thread_local StRunLinks* tRunLinks __attribute__((tls_model("initial-exec"))) = nullptr;
}  // namespace

StRunLinks::StRunLinks() : mSaved(tRunLinks) {
  tRunLinks = this;
}

StRunLinks::~StRunLinks() {
  tRunLinks = mSaved;
  if (!mLinks.empty()) CloseAll();
}

void StRunLinks::CloseAll() {
  for (auto it = mLinks.rbegin(); it != mLinks.rend(); ++it) {
    try {
      if ((*it)->get_IsOpen()) (*it)->Close();
    } catch (xException const&) {
      // The run is over and has no caller left to tell: an index that
      // could not be dropped goes when its link goes.
    }
  }
}

bool StRunLinks::KeepOpen(smart_ptr<Link_On_Values_2> link) {
  if (!tRunLinks || !link) return false;
  tRunLinks->mLinks.push_back(std::move(link));
  return true;
}

uint64_t CurrentStatementRun() {
  return tStatementRun;
}

uint64_t StatementRunsTaken() {
  return gStatementRuns.load();
}

Node_Explain* CurrentStatementExplain() {
  return tStatementExplain;
}

StStatementRun::StStatementRun() : mSaved(tStatementRun) {
  tStatementRun = ++gStatementRuns;
}

StStatementRun::~StStatementRun() {
  tStatementRun = mSaved;
}

StStatementExplain::StStatementExplain(Node_Explain* entry) : mSaved(tStatementExplain) {
  tStatementExplain = entry;
}

StStatementExplain::~StStatementExplain() {
  tStatementExplain = mSaved;
}

namespace {
constinit thread_local StRunningStatement* tRunningStatement __attribute__((tls_model("initial-exec"))) =
    nullptr;
}  // namespace

StRunningStatement::StRunningStatement(Environment const& environment)
    : mUses(&environment.get_GoodsUsed()), mOuter(tRunningStatement) {
  tRunningStatement = this;
}

StRunningStatement::StRunningStatement(I_Table* table)
    : mTable(table ? static_cast<I_Goods*>(table->QueryInterface(I_Goods::kInterfaceId)) : nullptr),
      mOuter(tRunningStatement) {
  tRunningStatement = this;
}

StRunningStatement::~StRunningStatement() {
  tRunningStatement = mOuter;
}

void ThrowIfRunningStatementUses(I_Table& table) {
  if (!tRunningStatement) return;
  auto* goods = static_cast<I_Goods*>(table.QueryInterface(I_Goods::kInterfaceId));
  if (!goods) return;
  for (StRunningStatement const* running = tRunningStatement; running; running = running->mOuter)
    if (running->mTable == goods ||
        (running->mUses &&
         std::find(running->mUses->begin(), running->mUses->end(), goods) != running->mUses->end()))
      throw xTableError(ERR_TABLE_IN_USE, table.get_Name().c_str(), u"a running statement");
}

void SqlEnvironment::Execute() {
  tStatementRun = ++gStatementRuns;
  CheckCancellation();
  SetCurrentDb(get_Database());
  smart_ptr<Node_Explain> explain;
  if (gTunesMode.Get() != 0) {
    explain = new Node_Explain();
    explain->mSubject = String(u"SQL QUERY");
    explain->mStartTime = GetTimeStamp_Milliseconds();
  }
  smart_ptr<I_SqlNode> node = mNode;
  if (!node)
    ThrowInternalError(ERR_INTERNAL_ERROR, "ZSQL_SqlEnvironment", "SqlEnvironment::ParsedInvariant", 435);
  {
    StStatementExplain current(explain.get());
    StRunLinks links;
    RefuseEscapedJump([&] { node->Execute(*this, explain.get()); }, false);
  }
  WarnUnusedBinds();
  if (!explain) return;
  explain->mEndTime = GetTimeStamp_Milliseconds();
  const uint16_t mode = gTunesMode.Get();
  if ((mode & kCollectIntoList) && gTunes) {
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    explain->Print(*stream);
    gTunes->Append(text);
  }
  if (mode & kLogToFile)
    if (smart_ptr<I_OStream> log = GetTunesLog()) explain->Print(*log);
}

void SqlEnvironment::WarnUnusedBinds() const {
  // Most texts bind nothing: the mode, a per-thread read, is asked last.
  BindValues* binds = get_BindValues();
  if (!binds || gWarningsMode.Get() == 0) return;
  const uint32_t count = binds->get_Count();
  const uint32_t used = mUsedBindPositions ? mUsedBindPositions->get_Count() : 0;
  if (used >= count) return;
  String text(u"Query: \"");
  text += mQueryText;
  text += String(u"\". Unused bind item position(s): ");
  if (!mUsedBindPositions) {
    text += String(u"ALL");
  } else {
    bool first = true;
    for (uint32_t position = 1; position <= count; ++position) {
      if (mUsedBindPositions->Include(position)) continue;
      if (!first) text += String(u", ");
      text.addUInt(position);
      first = false;
    }
  }
  LogWarning("Unused binding items detected", text.c_str(), true);
}

// ---- other databases

I_SqlDatabaseEx* SqlEnvironment::FindOtherDatabase(String const& name) const {
  for (auto const& [held, database] : mOtherDatabases)
    if (held == name) return database.get();
  return nullptr;
}

void SqlEnvironment::AddOtherDatabase(String name, smart_ptr<I_SqlDatabaseEx> database) {
  for (auto& [held, kept] : mOtherDatabases)
    if (held == name) {
      kept = std::move(database);
      return;
    }
  mOtherDatabases.emplace_back(std::move(name), std::move(database));
}

std::vector<I_SqlDatabaseEx*> SqlEnvironment::get_OtherDatabases() const {
  std::vector<I_SqlDatabaseEx*> databases;
  databases.reserve(mOtherDatabases.size());
  for (auto const& entry : mOtherDatabases) databases.push_back(entry.second.get());
  return databases;
}

uint64_t SqlEnvironment::get_SchemaStamp() const {
  // The counters only grow while their databases are open; a database that
  // closes counts as a change too.
  auto countOf = [](I_SqlDatabaseEx* database) -> uint64_t {
    I_DatabaseEx* object = database ? database->get_DatabaseObject() : nullptr;
    return object && object->get_IsOpen() ? object->get_SchemaChangesCounter(true) + 1 : 0;
  };
  uint64_t stamp = countOf(mSqlDatabase);
  for (auto const& entry : mOtherDatabases) stamp += countOf(entry.second.get());
  return stamp;
}

// ---- prepared statements

bool SqlEnvironment::NamesCaseInsensitive() const {
  I_DatabaseEx* database = mSqlDatabase ? mSqlDatabase->get_DatabaseObject() : nullptr;
  return database && !database->get_IdentsCaseSensitive();
}

smart_ptr<I_SqlNode> SqlEnvironment::FindPreparedStatement(String const& name) const {
  const bool insensitive = NamesCaseInsensitive();
  for (SqlEnvironment const* environment = this; environment; environment = environment->mEnclosing)
    if (smart_ptr<I_SqlNode> found = environment->mPreparedStatements.Find(name, insensitive)) return found;
  return nullptr;
}

smart_ptr<I_SqlNode> SqlEnvironment::FindOwnPreparedStatement(String const& name) const {
  return mPreparedStatements.Find(name, NamesCaseInsensitive());
}

bool SqlEnvironment::RemovePreparedStatement(String const& name) {
  const bool insensitive = NamesCaseInsensitive();
  for (SqlEnvironment* environment = this; environment; environment = environment->mEnclosing)
    if (environment->mPreparedStatements.Remove(name, insensitive)) return true;
  return false;
}

void SqlEnvironment::AddPreparedStatement(String name, smart_ptr<I_SqlNode> statement) {
  mPreparedStatements.Add(std::move(name), std::move(statement));
}

SqlEnvironment::StPreparedStatementsLent::StPreparedStatementsLent(SqlEnvironment& lender,
                                                                   SqlEnvironment& borrower)
    : mLender(lender), mBorrower(borrower) {
  borrower.mPreparedStatements = std::move(lender.mPreparedStatements);
  lender.mPreparedStatements = PreparedStatementList();
  mMark = borrower.mPreparedStatements.BeginLending();
}

SqlEnvironment::StPreparedStatementsLent::~StPreparedStatementsLent() {
  mBorrower.mPreparedStatements.EndLending(mMark, mKept);
  mLender.mPreparedStatements = std::move(mBorrower.mPreparedStatements);
  mBorrower.mPreparedStatements = PreparedStatementList();
}

smart_ptr<Environment::BindValues> SqlEnvironment::MakeUsingValues(Name_List const* names) {
  if (!names) return nullptr;
  smart_ptr<BindValues> values(new BindValues(static_cast<uint32_t>(names->get_Names().size())));
  for (String const& name : names->get_Names()) {
    smart_ptr<I_ENode> variable = FindVariable(*this, name);
    smart_ptr<I_Value> value = variable ? variable->get_Value() : nullptr;
    if (!variable) {
      value = internal::CreateValue_String(internal::kValueNullable, name.length(), nullptr);
      value->put_String(name);
    }
    values->AddItem(std::move(value));
  }
  return values;
}

// ---- reuse

void SqlEnvironment::CopyForReuse(SqlEnvironment const& source, SqlEnvironment& target, int mode) {
  target.mProducer = source.mProducer;
  target.mBindPlaces = source.mBindPlaces;
  if (mode == 1)
    target.mNode = nullptr;
  else if (mode == 2 || mode == 3)
    target.mNode = source.mProducer ? source.mProducer->CloneTree() : nullptr;
}

SqlEnvironmentList SqlEnvironment::CloneEnvironments(SqlEnvironmentList const& cached,
                                                     smart_ptr<BindValues> binds,
                                                     smart_ptr<I_Location> location, int mode) {
  SqlEnvironmentList copies;
  copies.reserve(cached.size());
  for (std::unique_ptr<SqlEnvironment> const& environment : cached) {
    auto copy =
        std::make_unique<SqlEnvironment>(environment->mSqlDatabase, environment->mQueryText, binds, location);
    CopyForReuse(*environment, *copy, mode);
    copies.push_back(std::move(copy));
  }
  return copies;
}

// ---- services of the statements

void RetargetFollowingEnvironments(SqlEnvironmentList& environments, size_t position) {
  smart_ptr<I_SqlDatabase> active = GetLocalConnection()->get_ActiveDatabase();
  auto* database =
      active ? static_cast<I_SqlDatabaseEx*>(active->QueryInterface(I_SqlDatabaseEx::kInterfaceId)) : nullptr;
  for (size_t i = position; i < environments.size(); ++i) environments[i]->SetSqlDatabase(database);
}

namespace {
// No EXECUTE hands the text its values: the caller bound them.
constexpr uint32_t kNoUsingValues = UINT32_MAX;
// Read by every text and prepared run: a slot of the library's own, not
// looked up through the dynamic loader.
constinit thread_local uint32_t tUsingValues __attribute__((tls_model("initial-exec"))) = kNoUsingValues;
}  // namespace

StUsingValues::StUsingValues(uint32_t count) : mOuter(std::exchange(tUsingValues, count)) {}

StUsingValues::~StUsingValues() {
  tUsingValues = mOuter;
}

void RequirePlacesForUsingValues(SqlEnvironmentList const& environments) {
  uint32_t const given = std::exchange(tUsingValues, kNoUsingValues);
  if (given == kNoUsingValues) return;
  uint32_t const places = environments.empty() ? 0 : environments.front()->mBindPlaces;
  if (given != places) throw xDynamicSQLError(ERR_TOO_FEW_BINDING_PARAM);
}

size_t ShownStatement(const SqlEnvironmentList& environments) {
  size_t shown = environments.empty() ? 0 : environments.size() - 1;
  while (shown > 0 && dynamic_cast<Node_EmptyExpr*>(environments[shown]->mNode.get())) --shown;
  return shown;
}

void CheckTargetCardinality(I_Table& source, ArrayOfENodes const& variables, bool atMostOneRow) {
  const uint32_t columns = source.get_FieldCount();
  const uint32_t targets = variables.get_Count();
  if (columns < targets) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  if (columns > targets) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  if (atMostOneRow && RecordCountOfSource(source) > 1) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
}

std::vector<smart_ptr<I_ENode>> RowAsConstants(I_Table& source, uint32_t count) {
  const uint32_t records = RecordCountOfSource(source);
  std::vector<smart_ptr<I_ENode>> row;
  row.reserve(count);
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Field> field = records != 0 ? source.get_Field(static_cast<uint16_t>(i)) : nullptr;
    // A BLOB's value is the reference of its data; the row gives the data.
    smart_ptr<I_Value> value = !field                              ? nullptr
                               : IsBlobLikeType(field->get_Type()) ? CurrentBlobDataValue(*field)
                                                                   : field->get_Value();
    if (!value || value->get_IsNull())
      row.emplace_back(new ENode_Null());
    else if (uint32_t const type = value->get_Type(); type == kTypeFixedBinary || type == kTypeVarBinary)
      // Bytes go into a variable as they are, as SET gives them.
      row.push_back(MakeHeldBytesNode(*value));
    else
      row.push_back(ValueToENode(value->Clone(true)));
  }
  return row;
}

void AssignRowToVariables(I_Table& source, ArrayOfENodes const& variables) {
  std::vector<smart_ptr<I_ENode>> const row = RowAsConstants(source, variables.get_Count());
  for (uint32_t i = 1; i <= variables.get_Count(); ++i)
    if (I_ENode* variable = variables.get_ItemAt(i).get()) variable->Assign(row[i - 1]);
}

// ---- column names of views

ViewColumnNames::ViewColumnNames(String viewName, smart_ptr<Name_List> names)
    : mViewName(std::move(viewName)),
      mNames(std::move(names)),
      mCount(mNames ? static_cast<uint32_t>(mNames->get_Names().size()) : 0) {}

INTERFACE_ITEM const* ViewColumnNames::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
  return kTable;
}

String ViewColumnNames::NextName() {
  ++mHandedOut;
  if (mHandedOut <= mCount) return mNames->get_Names()[mHandedOut - 1];
  throw xViewError(ERR_VIEW_COLUMNS_TOO_MUCH, mViewName.c_str());
}

}  // namespace tqr::zsql
