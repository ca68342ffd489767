#include "zkernel/sql/properties/property_builders.h"

#include "zkernel/sql/properties/database_properties.h"
#include "zkernel/sql/properties/global_switches.h"
#include "zkernel/sql/properties/object_properties.h"
#include "zkernel/sql/properties/session_properties.h"
#include "zkernel/sql/properties/small_object_properties.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {
namespace {

String PropertyTextOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

EObjectPropertyKind ObjectKindOf(EPropertyTarget kind) {
  switch (kind) {
    case EPropertyTarget::kField:
      return EObjectPropertyKind::kField;
    case EPropertyTarget::kLink:
      return EObjectPropertyKind::kLink;
    case EPropertyTarget::kProcedure:
      return EObjectPropertyKind::kProcedure;
    default:
      return EObjectPropertyKind::kTable;
  }
}

ESmallObjectKind SmallKindOf(EPropertyTarget kind) {
  switch (kind) {
    case EPropertyTarget::kTrigger:
      return ESmallObjectKind::kTrigger;
    case EPropertyTarget::kIndexStyle:
      return ESmallObjectKind::kIndexStyle;
    case EPropertyTarget::kIndex:
      return ESmallObjectKind::kIndex;
    case EPropertyTarget::kConstraint:
      return ESmallObjectKind::kConstraint;
    case EPropertyTarget::kSequence:
      return ESmallObjectKind::kSequence;
    default:
      return ESmallObjectKind::kType;
  }
}

smart_ptr<Node_SetProperty> SetNodeOf(PropertyTarget const& target) {
  switch (target.mKind) {
    case EPropertyTarget::kGlobal:
      return new Node_SetProperty_Global();
    case EPropertyTarget::kDatabase:
      return new Node_SetProperty_Database(PropertyTextOf(target.mName));
    case EPropertyTarget::kConnection:
      return new Node_SetProperty_Connection();
    case EPropertyTarget::kServer:
      return new Node_SetProperty_Server();
    case EPropertyTarget::kTable:
    case EPropertyTarget::kField:
    case EPropertyTarget::kLink:
    case EPropertyTarget::kProcedure:
      return new Node_SetProperty_Object(ObjectKindOf(target.mKind), PropertyTextOf(target.mName),
                                         target.mField);
    default:
      return new Node_SetProperty_SmallObject(SmallKindOf(target.mKind), PropertyTextOf(target.mName),
                                              PropertyTextOf(target.mSecondName));
  }
}

smart_ptr<Node_GetProperty> GetNodeOf(PropertyTarget const& target) {
  switch (target.mKind) {
    case EPropertyTarget::kGlobal:
      return new Node_GetProperty_Global();
    case EPropertyTarget::kDatabase:
      return new Node_GetProperty_Database(PropertyTextOf(target.mName));
    case EPropertyTarget::kConnection:
      return new Node_GetProperty_Connection();
    case EPropertyTarget::kServer:
      return new Node_GetProperty_Server();
    case EPropertyTarget::kTable:
    case EPropertyTarget::kField:
    case EPropertyTarget::kLink:
    case EPropertyTarget::kProcedure:
      return new Node_GetProperty_Object(ObjectKindOf(target.mKind), PropertyTextOf(target.mName),
                                         target.mField);
    default:
      return new Node_GetProperty_SmallObject(SmallKindOf(target.mKind), PropertyTextOf(target.mName),
                                              PropertyTextOf(target.mSecondName));
  }
}

}  // namespace

smart_ptr<PropertyName_List> NewPropertyNameList() {
  return smart_ptr<PropertyName_List>(new PropertyName_List());
}

void AddPropertyName(PropertyName_List& names, std::string const& utf8) {
  names.AddName(PropertyTextOf(utf8));
}

smart_ptr<I_SqlNode> CreateNode_SetProperty(PropertyTarget const& target, smart_ptr<PropertyName_List> names,
                                            smart_ptr<ArrayOfENodes> values) {
  smart_ptr<Node_SetProperty> node = SetNodeOf(target);
  node->put_Lists(std::move(names), std::move(values));
  return smart_ptr<I_SqlNode>(node.get());
}

smart_ptr<Node_QueryExpr> CreateNode_GetProperty(PropertyTarget const& target,
                                                 smart_ptr<PropertyName_List> names) {
  smart_ptr<Node_GetProperty> node = GetNodeOf(target);
  node->put_Names(std::move(names));
  return smart_ptr<Node_QueryExpr>(node.get());
}

}  // namespace tqr::zsql
