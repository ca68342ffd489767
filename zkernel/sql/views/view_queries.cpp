#include "zkernel/sql/views/view_queries.h"

#include <optional>

#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/objects/view.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/views/node_view_def.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {
namespace {

// A view's definition as the view keeps it; only copies of it ever run.
class KeptViewDefinition final : public UnknownImpl<tqr::I_SqlNode> {
 public:
  explicit KeptViewDefinition(smart_ptr<SqlTreeCloneProducer> producer) : mProducer(std::move(producer)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
    return kTable;
  }
  void Run(void*) override { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Running a view's definition"); }
  smart_ptr<Node_ViewDef> Copy() const {
    smart_ptr<zsql::I_SqlNode> copy = mProducer ? mProducer->CloneTree() : nullptr;
    return smart_ptr<Node_ViewDef>(dynamic_cast<Node_ViewDef*>(copy.get()));
  }

 private:
  smart_ptr<SqlTreeCloneProducer> mProducer;
};

// The definition of a view kept with its text only. A text that does not
// define a view: xViewError ERR_VIEW_ERROR naming the view.
smart_ptr<Node_ViewDef> ParseViewDefinition(SqlEnvironment& environment, I_View& view) {
  SqlParser parser;
  smart_ptr<zsql::I_SqlNode> parsed = parser.ParseSingleCommand(environment.mSqlDatabase, view.get_Text());
  smart_ptr<Node_ViewDef> definition(dynamic_cast<Node_ViewDef*>(parsed.get()));
  if (!definition || !definition->mQuery) throw xViewError(ERR_VIEW_ERROR, view.get_Name().c_str());
  return definition;
}

String UpperCased(String text) {
  text.toUpper();
  return text;
}

}  // namespace

void RecordUncompiledViewsNaming(SqlEnvironment& environment, I_Table& table) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) return;
  String const name = UpperCased(table.get_Name());
  for (uint32_t i = 1; i <= database->get_ViewCount(); ++i) {
    smart_ptr<I_View> view = database->get_View(i);
    auto* own = dynamic_cast<View*>(view.get());
    if (!own || own->get_HasCompiledQuery() || UpperCased(own->get_Text()).find(name.c_str()) < 0) continue;
    try {
      // What it reads is told by its preparation; no row of it is made.
      StRestoreValue<bool> const noSelection(environment.mNoSelection, true);
      std::shared_ptr<DerivedTable> probe = MakeViewTable(environment, *view);
      probe->Prepare(environment);
      RecordViewDependencies(*view, probe->get_Used());
    } catch (xException const& error) {
      uint32_t const code = error.get_ErrorCode();
      // Never prepared either: a view reading itself, a text of no view.
      if (!NoLongerPrepares(code) && code != ERR_FEATURE_NOT_SUPPORTED && code != ERR_VIEW_ERROR) throw;
    }
  }
}

uint32_t ViewColumnCount(SqlEnvironment& environment, I_View& view) {
  StRestoreValue<bool> const noSelection(environment.mNoSelection, true);
  try {
    // Told by the compiled query; only a query whose columns its run fixes
    // is run.
    if (std::optional<uint32_t> count = MakeViewTable(environment, view)->PreparedColumnCount(environment))
      return *count;
    std::shared_ptr<DerivedTable> result = MakeViewTable(environment, view);
    smart_ptr<Table> opened = result->Open(environment);
    return opened ? opened->get_FieldCount() : 0;
  } catch (xException const& error) {
    uint32_t const code = error.get_ErrorCode();
    if (NoLongerPrepares(code) || code == ERR_VIEW_COLUMNS_TOO_FEW || code == ERR_VIEW_COLUMNS_TOO_MUCH)
      return 0;
    throw;
  }
}

bool ReadsSomethingGone(uint32_t errorCode) {
  switch (errorCode) {
    case ERR_DB_IDENTIFIER_NOT_FOUND:
    case ERR_TABLE_NOT_FOUND:
    case ERR_FIELD_NOT_FOUND:
    case ERR_VIEW_NOT_FOUND:
    case ERR_METHOD_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

bool NoLongerPrepares(uint32_t errorCode) {
  return ReadsSomethingGone(errorCode) || errorCode == ERR_CONVERT_NOT_ALLOWED;
}

void RecordViewDependencies(I_View& view, std::vector<smart_ptr<I_Unknown>> const& used) {
  auto* consumer = dynamic_cast<Consumer_Imp*>(&view);
  if (!consumer) return;
  for (smart_ptr<I_Unknown> const& object : used)
    if (object.get() != static_cast<I_Unknown*>(&view)) consumer->RegisterUsed(object, View::kQueryUse);
}

smart_ptr<tqr::I_SqlNode> KeepViewDefinition(Node_ViewDef& definition) {
  return smart_ptr<tqr::I_SqlNode>(new KeptViewDefinition(
      SqlTreeCloneProducer::MakeProducer(true, smart_ptr<zsql::I_SqlNode>(&definition))));
}

smart_ptr<Node_ViewDef> CopyViewDefinition(SqlEnvironment& environment, I_View& view) {
  if (auto* kept = dynamic_cast<KeptViewDefinition*>(view.get_SqlNode().get())) return kept->Copy();
  // Loaded from the schema with its text only: parsed now, once.
  smart_ptr<Node_ViewDef> definition = ParseViewDefinition(environment, view);
  smart_ptr<tqr::I_SqlNode> keep = KeepViewDefinition(*definition);
  // The view reads what a copy of its query reads now; no row of it is made.
  {
    StRestoreValue<bool> const noSelection(environment.mNoSelection, true);
    DerivedTable probe(CloneQueryTree(*definition->mQuery), definition->get_ColumnNames(), view.get_Name());
    probe.put_ForColumnsOnly(true);
    probe.put_View(&view);
    probe.Open(environment);
    RecordViewDependencies(view, probe.get_Used());
  }
  view.put_SqlNode(keep);
  return definition;
}

std::shared_ptr<DerivedTable> MakeViewTable(SqlEnvironment& environment, I_View& view) {
  smart_ptr<Node_ViewDef> definition;
  smart_ptr<tqr::I_SqlNode> keep;
  if (auto* kept = dynamic_cast<KeptViewDefinition*>(view.get_SqlNode().get())) {
    definition = kept->Copy();
  } else {
    // Loaded with its text only: the table's own opening tells what the
    // view reads, where a probe of its own would open every view below it
    // once more.
    definition = ParseViewDefinition(environment, view);
    keep = KeepViewDefinition(*definition);
  }
  if (!definition || !definition->mQuery) throw xViewError(ERR_VIEW_ERROR, view.get_Name().c_str());
  auto made =
      std::make_shared<DerivedTable>(definition->mQuery, definition->get_ColumnNames(), view.get_Name());
  made->put_View(&view);
  if (keep)
    made->put_OnOpened([owner = smart_ptr<I_View>(&view), keep](DerivedTable const& opened) {
      RecordViewDependencies(*owner, opened.get_Used());
      owner->put_SqlNode(keep);
    });
  return made;
}

}  // namespace tqr::zsql
