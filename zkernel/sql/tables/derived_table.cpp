#include "zkernel/sql/tables/derived_table.h"

#include <algorithm>
#include <optional>
#include <string>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/names/hash_map.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/tables/memory_column.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/node_query_set_operation.h"
#include "zkernel/sql/queries/node_query_table.h"
#include "zkernel/sql/queries/node_query_values.h"
#include "zkernel/sql/queries/node_query_with.h"
#include "zkernel/sql/queries/set_operation_rows.h"
#include "zkernel/sql/sequences/sequence_functions.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/enums/value_enum.h"

namespace tqr::zsql {

String RenamedColumn(String name, uint32_t position, std::function<bool(String const&)> const& taken) {
  String const suffix = String(u"_") + String(std::to_string(position).c_str());
  do {
    name += suffix;
  } while (taken(name));
  return name;
}

TakenColumnNames::TakenColumnNames(I_Table& table) {
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) Add(table.get_Field(i)->get_Name());
}

bool TakenColumnNames::Contains(String const& name) const {
  return mFolded.contains(FoldedName(name));
}

void TakenColumnNames::Add(String const& name) {
  mFolded.insert(FoldedName(name));
}

String TakenColumnNames::TakeUnique(String name, uint32_t position) {
  if (Contains(name))
    name = RenamedColumn(std::move(name), position,
                         [this](String const& candidate) { return Contains(candidate); });
  Add(name);
  return name;
}

namespace {

smart_ptr<Environment::ParameterDefs> CopyOfDefinitions(Environment::ParameterDefs const* source) {
  smart_ptr<Environment::ParameterDefs> copy(new Environment::ParameterDefs());
  for (uint32_t i = 1; source && i <= source->get_Count(); ++i) copy->AddItem(source->get_ItemAt(i));
  return copy;
}

// What a name of a variable holds: the variable's definition (one kept per
// client) or its value node. Each with its count of holders: one more after
// a preparation is a variable that the prepared query reads.
using VariableHolds = std::vector<std::pair<I_Unknown*, uint32_t>>;

void AddHolds(Environment::ParameterDefs const* definitions, VariableHolds& holds) {
  for (uint32_t i = 1; definitions && i <= definitions->get_Count(); ++i) {
    ENode_ParameterDef* definition = definitions->get_ItemAt(i).get();
    if (!definition) continue;
    holds.emplace_back(definition, definition->get_RefsCount());
    if (I_ENode* value = definition->get_CurrentValueNode())
      holds.emplace_back(value, value->get_RefsCount());
  }
}

// A WITH query being opened: a reference to its own name inside it is a
// WITH that names itself.
class StOpeningWith {
 public:
  explicit StOpeningWith(WithScope* scope) : mScope(scope) {
    if (mScope) mScope->opening = true;
  }
  ~StOpeningWith() {
    if (mScope) mScope->opening = false;
  }
  StOpeningWith(StOpeningWith const&) = delete;
  StOpeningWith& operator=(StOpeningWith const&) = delete;

 private:
  WithScope* mScope;
};

// The views whose queries are being prepared or run on this thread, each
// with the depth of routine calls it was opened at: a function that its
// query calls may read the view again, as deep as routine calls go.
thread_local std::vector<std::pair<I_View const*, uint32_t>> tOpeningViews;

class StOpeningView {
 public:
  explicit StOpeningView(I_View const* view) : mOpens(view != nullptr) {
    if (!mOpens) return;
    std::pair<I_View const*, uint32_t> const entry(view, StRoutineCallDepth::get_Depth());
    if (std::find(tOpeningViews.begin(), tOpeningViews.end(), entry) != tOpeningViews.end()) {
      String text(u"Recursive view \"");
      text += view->get_Name();
      text += String(u"\"");
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
    }
    tOpeningViews.push_back(entry);
  }
  ~StOpeningView() {
    if (mOpens) tOpeningViews.pop_back();
  }
  StOpeningView(StOpeningView const&) = delete;
  StOpeningView& operator=(StOpeningView const&) = delete;

 private:
  bool mOpens;
};

// The columns of the prepared query's result, told without running it;
// none for a query whose columns only its run fixes.
std::optional<uint32_t> ShownColumnCount(Node_QueryExpr const& query) {
  if (auto const* select = dynamic_cast<Node_QuerySelect const*>(&query)) {
    if (!select->mSelectList || select->mPivotFlag || select->mIntoNames) return std::nullopt;
    uint32_t const count = select->mSelectList->CountShownColumns();
    return count ? std::optional<uint32_t>(count) : std::nullopt;
  }
  if (auto const* algebra = dynamic_cast<Node_RelationalAlgebra const*>(&query))
    return algebra->mLeft ? ShownColumnCount(*algebra->mLeft) : std::nullopt;
  if (auto const* with = dynamic_cast<Node_QueryWith const*>(&query))
    return with->mBody ? ShownColumnCount(*with->mBody) : std::nullopt;
  if (dynamic_cast<Node_QueryValues const*>(&query) || dynamic_cast<Node_QueryTable const*>(&query))
    if (uint16_t const count = query.get_ColumnCount()) return count;
  return std::nullopt;
}

thread_local uint32_t tPreparingBlocks = 0;
// The derived tables whose queries run while they are opened.
thread_local uint32_t tRunningOpens = 0;

}  // namespace

smart_ptr<I_Unknown> EnumTypeOfField(I_Field const& field) {
  smart_ptr<I_PropertyContainer> properties = field.get_Properties();
  smart_ptr<I_Property> type = properties ? properties->get_Property(u"EnumType") : nullptr;
  if (type) return type->get_I_Unknown();
  // Grouped and aggregated rows: their values know it.
  smart_ptr<I_Value> value = field.get_Value();
  if (auto* enum8 = dynamic_cast<Value_enum8 const*>(value.get()))
    return smart_ptr<I_Unknown>(enum8->get_EnumType().get());
  if (auto* enum16 = dynamic_cast<Value_enum16 const*>(value.get()))
    return smart_ptr<I_Unknown>(enum16->get_EnumType().get());
  return nullptr;
}

smart_ptr<I_PropertyContainer> CopiedColumnProperties(uint32_t type, I_Field& field) {
  if (type == kTypeArray) {
    // An array column is made only with its item type and count, which a
    // computed column's value holds.
    smart_ptr<I_Value> value = field.get_Value();
    auto* array = value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_I_ValueArray)) : nullptr;
    if (!array) return nullptr;
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(array->get_ItemsType())));
    properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(array->get_DimSize())));
    return properties;
  }
  if (type == kTypeEnum8 || type == kTypeEnum16) {
    // An enumerated column is made only with its type.
    smart_ptr<I_Unknown> enumType = EnumTypeOfField(field);
    if (!enumType) return nullptr;
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_EnumType(enumType)));
    return properties;
  }
  if (uint32_t const segment = BlobSegmentSizeOf(field)) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segment)));
    return properties;
  }
  if (type != kTypeString && type != kTypeVarChar && type != kTypeFixedBinary && type != kTypeVarBinary)
    return nullptr;
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(field.get_MaxLength())));
  return properties;
}

smart_ptr<I_Field> CreateCopyColumn(I_Table& table, String const& name, uint32_t type,
                                    smart_ptr<I_PropertyContainer> properties,
                                    std::initializer_list<I_Field const*> sources) {
  smart_ptr<I_Property> const length = properties ? properties->get_Property(u"maxlen") : nullptr;
  bool const keepsZeros =
      type == kTypeString && length && std::any_of(sources.begin(), sources.end(), [](I_Field const* source) {
        return source && KeepsZerosOfStrings(*source);
      });
  if (!keepsZeros) return table.CreateField(name, type, kFieldFlagNullable, std::move(properties));
  // Longer texts go into a Text column, which has no maximal length and
  // shows itself as Text.
  if (static_cast<uint32_t>(length->get_Long()) > ZVarChar::kMaxVarCharLength)
    return table.CreateField(name, kTypeText, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> column =
      table.CreateField(name, kTypeVarChar, kFieldFlagNullable, std::move(properties));
  if (auto* varChar = dynamic_cast<ZVarChar*>(column.get())) varChar->ShowAsString();
  return column;
}

void ShowCollationOf(I_Field const& field, I_Field& column) {
  auto* source = static_cast<I_Localizable*>(field.QueryInterface(kIID_Localizable));
  auto* shown =
      dynamic_cast<Localizable_Imp*>(static_cast<I_Localizable*>(column.QueryInterface(kIID_Localizable)));
  if (source && shown) shown->TakeCollationOf(*source);
}

bool ShareCollation(I_Field const& left, I_Field const& right) {
  auto* first = static_cast<I_Localizable*>(left.QueryInterface(kIID_Localizable));
  auto* second = static_cast<I_Localizable*>(right.QueryInterface(kIID_Localizable));
  return first && second && SameCollation(*first, *second);
}

StPreparingBlock::StPreparingBlock() {
  ++tPreparingBlocks;
}

StPreparingBlock::~StPreparingBlock() {
  --tPreparingBlocks;
}

bool PreparingBlock() {
  return tPreparingBlocks != 0;
}

bool ViewIsOpening() {
  return !tOpeningViews.empty();
}

uint64_t ResultSourceBytes(I_Table* source) {
  if (auto* cursor = dynamic_cast<I_Cursor*>(source)) {
    smart_ptr<I_Table> shown = cursor->get_Table();
    return shown.get() != source ? ResultSourceBytes(shown.get()) : 0;
  }
  auto* table = dynamic_cast<Table*>(source);
  if (!table) return 0;
  if (auto* indirect = dynamic_cast<Table_Indirect*>(table))
    if (Table* base = indirect->get_BaseTable().get()) {
      uint64_t const baseRecords = base->get_RecordCount();
      if (baseRecords == 0) return 0;
      uint64_t const records = std::min<uint64_t>(indirect->get_RecordCount(), baseRecords);
      uint64_t const bytes = ResultSourceBytes(base);
      // Rounded up: a share above the limit is never taken for one at it.
      return bytes / baseRecords * records + (bytes % baseRecords * records + baseRecords - 1) / baseRecords;
    }
  smart_ptr<I_Storage> storage = table->get_Storage();
  return storage ? storage->get_Size() : 0;
}

smart_ptr<I_Table> CreateTemporaryResultTable(I_Table* source, I_Database& database) {
  EStorageType const storage =
      ResultSourceBytes(source) > kResultTableInMemoryBytes ? kStorage_Disk : kStorage_RAM;
  return database.CreateTable(String(), kTblResultTable, storage, 0);
}

smart_ptr<Node_QueryExpr> CloneQueryTree(Node_QueryExpr const& query) {
  smart_ptr<I_SqlNode> copy =
      SqlTreeCloneProducer::MakeProducer(false, smart_ptr<I_SqlNode>(const_cast<Node_QueryExpr*>(&query)))
          ->CloneTree();
  return smart_ptr<Node_QueryExpr>(dynamic_cast<Node_QueryExpr*>(copy.get()));
}

DerivedTable::DerivedTable(smart_ptr<Node_QueryExpr> query, std::vector<String> columnNames, String ownerName,
                           bool seesVariables)
    : mQuery(std::move(query)),
      mColumnNames(std::move(columnNames)),
      mOwnerName(std::move(ownerName)),
      mSeesVariables(seesVariables) {}

std::unique_ptr<DerivedTable> DerivedTable::OfWith(String const& name) {
  WithScope* scope = FindWithScope(name);
  if (!scope) return nullptr;
  if (scope->opening) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Recursive With");
  Node_QueryWith const& with = *scope->with;
  // Each reference opens a copy of its own; the WITH's query never runs.
  smart_ptr<Node_QueryExpr> query = CloneQueryTree(*with.mCteQuery);
  std::vector<String> columns;
  if (with.mColumnList) columns = with.mColumnList->get_Names();
  auto made = std::make_unique<DerivedTable>(std::move(query), std::move(columns), with.mName, true);
  made->mWith = scope;
  return made;
}

DerivedTable::~DerivedTable() {
  if (!mTable) return;
  if (mShownBy && mShownBy->get_RefsCount() > 1) {
    // Someone still reads the last run's rows: the cursor drops the table.
    mShownBy->put_OwnsTable(smart_ptr<I_Table>(mTable.get()));
    return;
  }
  mShownBy = nullptr;
  mEnvironment = nullptr;
  // A table something still shows is left to its database: a drop here
  // would fail, and a destructor must not throw.
  if (mTable->get_DependentCount() != 0 || !mTable->get_HasNoConsumers()) return;
  if (I_Database* database = mTable->get_DatabasePtr(); database && database->get_IsOpen())
    database->DropTable(smart_ptr<I_Table>(mTable.get()));
}

void DerivedTable::MakeEnvironment(SqlEnvironment& environment) {
  // An environment of its own: the query sees none of the statement's
  // tables, and what it reads is its own list.
  mEnvironment =
      std::make_unique<SqlEnvironment>(environment.mSqlDatabase, environment.mQueryText,
                                       smart_ptr<Environment::BindValues>(environment.get_BindValues()),
                                       smart_ptr<I_Location>(environment.get_Location()));
  mEnvironment->mInheritedMode = environment.mInheritedMode;
  mEnvironment->mCursorLocation = environment.mCursorLocation;
  mEnvironment->mCursorDirection = environment.mCursorDirection;
  // The rows are copied out at once: the query's records need no lock.
  mEnvironment->mLockType = kLock_NoLocks;
  mEnvironment->mNoSelection = environment.mNoSelection;
  if (mRefuseRepeatedNames && mColumnNames.empty()) mEnvironment->mViewRefusingRepeatedNames = mOwnerName;
  if (mSeesVariables) {
    mEnvironment->put_Variables(CopyOfDefinitions(environment.get_Variables()));
    mEnvironment->put_ParameterDefs(CopyOfDefinitions(environment.get_ParameterDefs()));
    mEnvironment->put_Parent(environment.get_Parent());
    // Written in a trigger's body, it reads the row the trigger fires for.
    mEnvironment->put_RunningTrigger(environment.get_RunningTrigger());
  }
}

void DerivedTable::PrepareQuery() {
  std::vector<CalledRoutine> called;
  {
    StCalledFunctions const collecting(called);
    std::optional<StWithNamesHidden> hidden;
    if (mView) hidden.emplace();
    mQuery->PreprocessSql(*mEnvironment);
  }
  mCalledFunctions.clear();
  for (CalledRoutine const& call : called) {
    mCalledFunctions.push_back(call.name);
    // A routine that prepares this query hears of the calls too.
    NoteCalledRoutine(call.name, call.argumentCount);
  }
}

void DerivedTable::Prepare(SqlEnvironment& environment) {
  MakeEnvironment(environment);
  StRunningStatement running(*mEnvironment);
  {
    StOpeningView const openingView(mView);
    StOpeningWith opening(mWith);
    StSequencesUntouched const untouched(true);
    PrepareQuery();
  }
  mWith = nullptr;
  for (I_Goods* goods : mEnvironment->get_GoodsUsed()) environment.AddGoodsUsed(goods, true);
}

std::optional<uint32_t> DerivedTable::PreparedColumnCount(SqlEnvironment& environment) {
  Prepare(environment);
  std::optional<uint32_t> count = ShownColumnCount(*mQuery);
  if (!count || mColumnNames.empty()) return count;
  if (*count > mColumnNames.size()) throw xViewError(ERR_VIEW_COLUMNS_TOO_MUCH, mOwnerName.c_str());
  if (*count < mColumnNames.size()) throw xViewError(ERR_VIEW_COLUMNS_TOO_FEW, mOwnerName.c_str());
  return count;
}

smart_ptr<Table> DerivedTable::Open(SqlEnvironment& environment) {
  MakeEnvironment(environment);
  VariableHolds holds;
  if (mSeesVariables) {
    AddHolds(environment.get_ParameterDefs(), holds);
    for (Environment* level = &environment; level; level = level->get_Parent())
      AddHolds(level->get_Variables(), holds);
  }
  bool const forColumns = mForColumnsOnly || tPreparingBlocks != 0;
  // The query runs until its rows are copied out: the functions its select
  // list calls run while they are.
  StRunningStatement running(*mEnvironment);
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "A derived table without a database");
  smart_ptr<I_Cursor> result;
  bool tried = false;
  {
    // A SHOW in the query reads the views as it runs.
    StOpeningView const openingView(mView);
    StOpeningWith opening(mWith);
    StSequencesUntouched const untouched(forColumns);
    auto const prepare = [&] { PrepareQuery(); };
    tried = PreparesUdfCall(prepare) && !mServesThisRun;
    struct StRunningOpen {
      StRunningOpen() { ++tRunningOpens; }
      ~StRunningOpen() { --tRunningOpens; }
    } const runningOpen;
    if (tried) {
      StSequencesUntouched const unchanged(true);
      RunTakenBack([&] {
        result = RunQuery(nullptr);
        MakeTable(*result, *database);
        if (!mEnvironment->mNoSelection) CopySetRows(*result, *mTable);
      });
    } else {
      result = RunQuery(nullptr);
    }
  }
  mOpenedAfterRun = StatementRunsTaken();
  bool const readsVariables = std::any_of(
      holds.begin(), holds.end(), [](auto const& hold) { return hold.first->get_RefsCount() > hold.second; });
  // The WITH's scope ends with its preparation.
  mWith = nullptr;
  // What the query reads, the statement reads (a view records it).
  for (I_Goods* goods : mEnvironment->get_GoodsUsed()) environment.AddGoodsUsed(goods, true);
  if (tried) {
    mFresh = false;
  } else {
    // The cursor makes its rows as they are copied: a run for the columns
    // draws no more while it copies them than while it ran.
    StSequencesUntouched const untouched(forColumns);
    MakeTable(*result, *database);
    if (!mEnvironment->mNoSelection) CopySetRows(*result, *mTable);
    // Read for variables that held no value yet, the rows serve no run.
    mFresh = !readsVariables && !forColumns && !mEnvironment->mNoSelection;
  }
  if (mOnOpened) std::exchange(mOnOpened, nullptr)(*this);
  return mTable;
}

void DerivedTable::MakeTable(I_Cursor& result, I_DatabaseEx& database) {
  smart_ptr<I_Table> made = CreateTemporaryResultTable(&result, database);
  mTable = smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
  CopyColumns(result);
}

void DerivedTable::Refresh(Node_Explain* explain) {
  if (mFresh) {
    mFresh = false;
    // A statement run since (a block's statement before this one) may have
    // changed what the query reads.
    if (CurrentStatementRun() == mOpenedAfterRun + 1) return;
    // The query of the FROM item that opened this one, run as it is opened
    // itself, with no statement run since: the rows just copied are this
    // run's. A chain of views so runs each query once, not once for every
    // view above it.
    if (tRunningOpens != 0 && StatementRunsTaken() == mOpenedAfterRun) return;
  }
  // Opened for its columns alone, the table stays without rows.
  if (!mTable || !mEnvironment || mEnvironment->mNoSelection) return;
  StRunningStatement running(*mEnvironment);
  StOpeningView const openingView(mView);
  smart_ptr<I_Cursor> result = RunQuery(explain);
  mTable->DeleteAllRecords();
  // This run's rows decide the place, as the first run's did.
  mTable->MoveEmptyResultTo(ResultSourceBytes(result.get()) > kResultTableInMemoryBytes ? kStorage_Default
                                                                                        : kStorage_RAM);
  CopySetRows(*result, *mTable);
}

std::vector<smart_ptr<I_Unknown>> DerivedTable::get_Used() const {
  std::vector<smart_ptr<I_Unknown>> used;
  if (!mEnvironment) return used;
  for (I_Goods* goods : mEnvironment->get_GoodsUsed()) used.emplace_back(goods);
  auto* database = dynamic_cast<I_DatabaseEx*>(mEnvironment->get_Database());
  for (String const& name : mCalledFunctions)
    if (smart_ptr<I_StoredProcedure> function = database ? database->get_Procedure(name) : nullptr)
      used.emplace_back(function.get());
  return used;
}

smart_ptr<I_Cursor> DerivedTable::RunQuery(Node_Explain* explain) {
  CheckCancellation();
  mQuery->Execute(*mEnvironment, explain);
  smart_ptr<I_Cursor> result = mQuery->get_Result();
  // The rows are copied out by the caller: the environment kept for the next
  // run holds no cursor over the query's tables meanwhile.
  mEnvironment->mResultCursor = nullptr;
  if (!result) throw xCardinalitySQLError(ERR_SUBQUERY_RETURN_NO_CURSOR);
  return result;
}

void DerivedTable::CopyColumns(I_Table& source) {
  const uint16_t count = source.get_FieldCount();
  if (!mColumnNames.empty() && count > mColumnNames.size())
    throw xViewError(ERR_VIEW_COLUMNS_TOO_MUCH, mOwnerName.c_str());
  // A name left over would name no column, and the view would show fewer
  // columns than its definition lists.
  if (!mColumnNames.empty() && count < mColumnNames.size())
    throw xViewError(ERR_VIEW_COLUMNS_TOO_FEW, mOwnerName.c_str());
  TakenColumnNames taken(*mTable);
  for (uint16_t i = 1; i <= count; ++i) {
    smart_ptr<I_Field> field = source.get_Field(i);
    uint32_t type = OwnTypeOf(*field);
    if (type == kTypeRecID) type = kTypeULong;
    if (type == kTypeOID) type = kTypeLLong;
    // Every row's bytes, which the value held now does not bound.
    if (HoldsBlobBytes(*field)) type = kTypeBLOB;
    String name = mColumnNames.empty() ? field->get_Name() : mColumnNames[i - 1];
    if (mRefuseRepeatedNames && mColumnNames.empty() && taken.Contains(name))
      throw xViewError(ERR_VIEW_COLUMN_NAME_NOT_UNIQUE, mOwnerName.c_str(), name.c_str());
    name = taken.TakeUnique(std::move(name), mTable->get_FieldCount() + 1);
    smart_ptr<I_Field> column =
        CreateCopyColumn(*mTable, name, type, CopiedColumnProperties(type, *field), {field.get()});
    ShowCollationOf(*field, *column);
  }
}

}  // namespace tqr::zsql
