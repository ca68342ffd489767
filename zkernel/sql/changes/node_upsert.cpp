#include "zkernel/sql/changes/node_upsert.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_Upsert::Node_Upsert(String targetName, smart_ptr<Node_Insert_Action> action,
                         smart_ptr<ArrayOfENodes> targets, smart_ptr<ArrayOfENodes> values)
    : Node_Insert(std::move(targetName), std::move(action)),
      mUpdateTargets(std::move(targets)),
      mUpdateValues(std::move(values)) {}

Node_Upsert::Node_Upsert(Node_Upsert const& other)
    : I_Unknown(other),
      Node_Insert(other),
      mUpdateTargets(CloneENodes(other.mUpdateTargets.get())),
      mUpdateValues(CloneENodes(other.mUpdateValues.get())) {}

smart_ptr<I_Node> Node_Upsert::Clone() const {
  return new Node_Upsert(*this);
}

void Node_Upsert::Print(I_OStream& stream) {
  PrintNodeText(stream, "Upsert_Into_Table");
  stream.IndentRight();
  Node_Insert::Print(stream);
  uint32_t const count = mUpdateTargets ? mUpdateTargets->get_Count() : 0;
  for (uint32_t i = 1; i <= count; ++i) {
    PrintNodeText(stream, "=");
    I_ENode* value =
        mUpdateValues && i <= mUpdateValues->get_Count() ? mUpdateValues->get_ItemAt(i).get() : nullptr;
    PrintParsedNode(stream, mUpdateTargets->get_ItemAt(i).get());
    if (value)
      PrintParsedNode(stream, value);
    else
      PrintNodeText(stream, "NUL");
  }
  stream.IndentLeft();
}

void Node_Upsert::RefuseTargetView(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) return;
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  FindTableAndView(*database, mTargetName, table, view);
  if (view) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Upsert for view");
}

void Node_Upsert::PreprocessSql(SqlEnvironment& environment) {
  Node_Insert::PreprocessSql(environment);
  // The list reads the record the row meets, and the row through VALUE(g):
  // a source query's tables hold no record of the row then.
  SqlEnvironment target(environment);
  target.get_Tables().Clear();
  target.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable)));
  PrepareUpdateList(target);
  for (I_Goods* goods : target.get_GoodsUsed()) environment.AddGoodsUsed(goods, true);
}

void Node_Upsert::PrepareUpdateList(SqlEnvironment& environment) {
  uint32_t const count = mUpdateTargets ? mUpdateTargets->get_Count() : 0;
  if (!mUpdateValues || mUpdateValues->get_Count() != count)
    throw xCardinalitySQLError(ERR_SQL_SEMANTIC_ERROR);
  std::vector<SetPair> pairs;
  if (mUpdateTargets)
    pairs = ResolveSetTargets(*mUpdateTargets, mTable, environment,
                              [] { throw xCardinalitySQLError(ERR_SQL_SEMANTIC_ERROR); });
  auto upsert = std::make_shared<Node_Insert_Action::Upsert>();
  upsert->update.table = mTable;
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_ENode>& value = mUpdateValues->get_ItemAt(i);
    if (!value) throw xCardinalitySQLError(ERR_SQL_SEMANTIC_ERROR);
    if (auto* provider = dynamic_cast<ENode_DataProvider_Field_ForUpsert*>(value.get())) {
      auto* tableEx = dynamic_cast<I_TableEx*>(mTable.get());
      smart_ptr<I_Field> source = tableEx ? tableEx->get_FieldByName(provider->get_Name()) : nullptr;
      if (!source) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, provider->get_Name().c_str());
      if (IsBlobLikeType(source->get_Type()))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOB-like field for upsert");
      provider->Bind(dynamic_cast<I_FieldEx*>(source.get()), nullptr);
      upsert->providers.emplace_back(provider);
    } else if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment)) {
      value = std::move(replacement);
    }
    pairs[i - 1].value = value;
    upsert->update.pairs.push_back(std::move(pairs[i - 1]));
  }
  mAction->put_Upsert(std::move(upsert));
}

}  // namespace tqr::zsql
