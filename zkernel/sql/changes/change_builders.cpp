#include "zkernel/sql/changes/change_builders.h"

#include "zkernel/sql/changes/node_delete.h"
#include "zkernel/sql/changes/node_update.h"
#include "zkernel/sql/changes/node_upsert.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/upsert_data_provider.h"

namespace tqr::zsql {
namespace {

String NameOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

}  // namespace

smart_ptr<I_ENode> CreateNode_UpdateTarget(std::string const& column, smart_ptr<I_ENode> index) {
  smart_ptr<ENode_Field_Desc> target(new ENode_Field_Desc(NameOf(column)));
  if (index) target->put_Element(std::move(index));
  return smart_ptr<I_ENode>(target.get());
}

smart_ptr<I_ENode> CreateNode_UpsertValue(std::string const& column) {
  return MakeUpsertDataProvider(NameOf(column));
}

smart_ptr<I_SqlNode> CreateNode_Update(std::string const& target, smart_ptr<ArrayOfENodes> targets,
                                       smart_ptr<ArrayOfENodes> values, smart_ptr<I_ENode> where) {
  return smart_ptr<I_SqlNode>(
      new Node_Update(NameOf(target), std::move(targets), std::move(values), std::move(where)));
}

smart_ptr<I_SqlNode> CreateNode_Delete(std::string const& target, smart_ptr<I_ENode> where) {
  if (where) return smart_ptr<I_SqlNode>(new Node_DeleteSearched(NameOf(target), std::move(where)));
  return smart_ptr<I_SqlNode>(new Node_Delete(NameOf(target)));
}

smart_ptr<I_SqlNode> CreateNode_Truncate(std::string const& target) {
  return smart_ptr<I_SqlNode>(new Node_Truncate(NameOf(target)));
}

InsertPtr CreateNode_Upsert(std::string const& target, InsertActionPtr action,
                            smart_ptr<ArrayOfENodes> targets, smart_ptr<ArrayOfENodes> values) {
  return InsertPtr(new Node_Upsert(NameOf(target), std::move(action), std::move(targets), std::move(values)));
}

}  // namespace tqr::zsql
