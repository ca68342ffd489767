// A view's INSTEAD OF trigger lent to the view's temporary table for one
// data change, and given back; and lent, when the database opens, to an
// empty table of the view's columns, so that its body is compiled and what
// it uses is registered without the view's query being run.
#include <string>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zkernel/sql/tables/node_table_join.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zkernel/sql/views/node_view_def.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::zsql {
namespace {

// Whether the FROM item, a join's operands included, names tables of the
// database only.
bool NamesTablesOnly(I_DatabaseEx& database, Node_TableRef* item) {
  if (smart_ptr<Node_Table_Join> nested = Node_Table_Join::NestedJoinOf(item)) item = nested.get();
  if (auto* join = dynamic_cast<Node_Table_Join*>(item)) {
    for (smart_ptr<Node_Table_NonJoin> const& operand : join->get_Operands())
      if (!NamesTablesOnly(database, operand.get())) return false;
    return !join->get_Operands().empty();
  }
  auto* table = dynamic_cast<Node_Table_NonJoin*>(item);
  if (!table || table->mSubquery || !table->mQualifier.isEmpty() || table->mName.isEmpty()) return false;
  StWarningsModeSaver quiet(0);
  return !database.get_View(table->mName) && database.get_Table(table->mName);
}

// The view's query parsed from its text, when preparing it runs nothing: a
// SELECT whose FROM items are tables of the database, joined or not (a
// query in FROM, a view or a WITH name runs its query while it is
// prepared). Null otherwise.
smart_ptr<Node_QuerySelect> ParseViewSelect(I_SqlDatabaseEx* sql, I_DatabaseEx& database, I_View& view,
                                            std::vector<String>& columnNames) {
  smart_ptr<I_SqlNode> parsed;
  {
    StSqlParserLease parser;
    parsed = parser->ParseSingleCommand(sql, view.get_Text());
  }
  auto* definition = dynamic_cast<Node_ViewDef*>(parsed.get());
  auto* select = definition ? dynamic_cast<Node_QuerySelect*>(definition->mQuery.get()) : nullptr;
  if (!select || !select->get_SelectList()) return nullptr;
  if (select->mTableExpr) {
    auto* tables = dynamic_cast<Node_TableExpr*>(select->mTableExpr.get());
    if (!tables || !tables->mFrom) return nullptr;
    for (uint32_t i = 1; i <= tables->mFrom->get_Count(); ++i)
      if (!NamesTablesOnly(database, tables->mFrom->get_ItemAt(i).get())) return nullptr;
  }
  columnNames = definition->get_ColumnNames();
  return smart_ptr<Node_QuerySelect>(select);
}

// The columns of the prepared select list, made in `table` as the view's
// rows would have them; false for a column it cannot tell without rows.
class ViewColumnMaker {
 public:
  ViewColumnMaker(I_Table& table, std::vector<String> names) : mTable(table), mNames(std::move(names)) {}

  bool Add(Node_SelectList& list) {
    for (uint32_t i = 1; i <= list.get_Count(); ++i) {
      SelectList_Elem* element = list.get_Element(i);
      if (auto* expression = dynamic_cast<SelectList_Elem_Expr*>(element)) {
        if (!expression->mExpression) return false;
        uint32_t length = 0;
        uint32_t const type = expression->mExpression->get_StorageValueType(&length, nullptr);
        String name = expression->get_AliasName();
        if (name.isEmpty()) name = SelectList_Elem_Expr::DefaultName(mMade + 1);
        if (!Make(name, type, length)) return false;
      } else if (element && element->get_Kind() == SelectList_Elem::kKindStar) {
        std::vector<I_Table*> shown;
        if (auto* star = dynamic_cast<SelectList_Elem_Star*>(element)) {
          for (uint32_t t = 1; star->mTables && t <= star->mTables->get_Count(); ++t)
            shown.push_back(star->mTables->get_ItemAt(t).get());
        } else if (auto* one = dynamic_cast<SelectList_Elem_TableStar*>(element)) {
          shown.push_back(one->mTable.get());
        }
        if (shown.empty()) return false;
        for (I_Table* source : shown) {
          if (!source) return false;
          for (uint16_t f = 1; f <= source->get_FieldCount(); ++f) {
            smart_ptr<I_Field> field = source->get_Field(f);
            if (!field || !Make(field->get_Name(), field->get_Type(), field->get_MaxLength())) return false;
          }
        }
      } else {
        return false;
      }
    }
    return mMade > 0;
  }

 private:
  bool Make(String name, uint32_t type, uint32_t length) {
    if (!mNames.empty()) {
      if (mMade >= mNames.size()) return false;
      name = mNames[mMade];
    }
    if (type == 0 || type == kTypeArray) return false;
    type = ResultColumnType(type);
    smart_ptr<I_PropertyContainer> properties;
    if (type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary) {
      properties = new PropertyContainer();
      properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length == 0 ? 1 : length)));
    }
    // A name met twice is made unique, as the view's rows make it.
    while (Has(name)) name += String(u"_") + String(std::to_string(mTable.get_FieldCount() + 1).c_str());
    mTable.CreateField(name, type, kFieldFlagNullable, properties);
    ++mMade;
    return true;
  }

  bool Has(String const& name) const {
    for (uint16_t i = 1; i <= mTable.get_FieldCount(); ++i)
      if (mTable.get_Field(i)->get_Name().caseCompare(name) == 0) return true;
    return false;
  }

  I_Table& mTable;
  std::vector<String> mNames;
  size_t mMade = 0;
};

}  // namespace

void Trigger::LendTo(I_TableEx& table) {
  if (mLentTo || mTime != kTriggeredTime_InsteadOf)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Data change through a view inside its own trigger");
  // The body is compiled again against the table's fields, and so again
  // when it is given back; what it uses stays used until then.
  ForgetBody();
  mLentTo = smart_ptr<I_TableEx>(&table);
  mTime = kTriggeredTime_Before;
  try {
    table.AddTrigger(smart_ptr<I_Trigger>(this));
  } catch (...) {
    mTime = kTriggeredTime_InsteadOf;
    mLentTo = nullptr;
    throw;
  }
}

void Trigger::GiveBack() {
  if (!mLentTo) return;
  // The table may hold the last reference but the caller's.
  smart_ptr<I_Trigger> const keep(this);
  smart_ptr<I_TableEx> const table = std::move(mLentTo);
  mLentTo = nullptr;
  table->RemoveTrigger(this);
  mTime = kTriggeredTime_InsteadOf;
  // The body compiled against the table goes; what it uses stays used
  // (the table lent is not among it), as a table's trigger keeps it.
  ForgetBody();
}

void Trigger::CompileForView() {
  if (!mView || !mSqlDatabase || mTime != kTriggeredTime_InsteadOf) return;
  I_DatabaseEx* database = mDatabase;
  if (!database) return;
  std::vector<String> names;
  smart_ptr<Node_QuerySelect> select = ParseViewSelect(mSqlDatabase, *database, *mView, names);
  if (!select) return;
  SqlEnvironment environment(mSqlDatabase, String(), nullptr, nullptr);
  select->PreprocessSql(environment);
  smart_ptr<Node_SelectList> list = select->get_SelectList();
  smart_ptr<I_Table> rows = CreateTemporaryResultTable(nullptr, *database);
  auto* kernel = rows ? static_cast<I_TableEx*>(rows->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  try {
    if (kernel && list && ViewColumnMaker(*rows, names).Add(*list)) {
      LendTo(*kernel);
      try {
        Compile();
      } catch (xException const&) {
        // Its first firing compiles it against the view's rows and reports
        // what fails then.
      }
      GiveBack();
    }
  } catch (...) {
    GiveBack();
    database->DropTable(rows);
    throw;
  }
  database->DropTable(rows);
}

}  // namespace tqr::zsql
