#include "zkernel/sql/changes/merge_builders.h"

#include "zkernel/sql/changes/node_merge.h"
#include "zkernel/sql/queries/node_query_values.h"
#include "zkernel/sql/tables/node_table_ref.h"

namespace tqr::zsql {
namespace {

String MergeName(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

}  // namespace

smart_ptr<I_SqlNode> CreateNode_Merge(std::string const& target, std::string const& targetAlias,
                                      std::string const& source, smart_ptr<Node_QueryExpr> query,
                                      std::string const& sourceAlias, smart_ptr<Node_JoinSpec> on,
                                      MergeActions const& actions) {
  smart_ptr<Node_Table_NonJoin> into(
      new Node_Table_NonJoin(String(), MergeName(target), MergeName(targetAlias)));
  smart_ptr<Node_Table_NonJoin> from =
      query ? smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(MergeName(sourceAlias), std::move(query)))
            : smart_ptr<Node_Table_NonJoin>(
                  new Node_Table_NonJoin(String(), MergeName(source), MergeName(sourceAlias)));
  return smart_ptr<I_SqlNode>(new Node_Merge(std::move(into), std::move(from), std::move(on), actions));
}

MergeActionPtr CreateNode_MergeDelete(int32_t kind) {
  return MergeActionPtr(new Node_Merge_Action_Delete(static_cast<Node_Merge_Action::EKind>(kind)));
}

MergeActionPtr CreateNode_MergeUpdate(int32_t kind, smart_ptr<ArrayOfENodes> targets,
                                      smart_ptr<ArrayOfENodes> values) {
  return MergeActionPtr(new Node_Merge_Action_Update(static_cast<Node_Merge_Action::EKind>(kind),
                                                     std::move(targets), std::move(values)));
}

MergeActionPtr CreateNode_MergeInsert(smart_ptr<ArrayOfENodes> columns, smart_ptr<ArrayOfENodes> row) {
  InsertActionPtr insert;
  if (row) {
    ArrayOfENodeRows rows(1);
    rows.AddItem(row);
    insert =
        CreateNode_Insert_Source(std::move(columns), smart_ptr<Node_QueryExpr>(new Node_QueryValues(rows)));
  } else {
    insert = CreateNode_Insert_Default();
  }
  return MergeActionPtr(new Node_Merge_Action_Insert(std::move(insert)));
}

}  // namespace tqr::zsql
