// SET PROPERTY and GET PROPERTY of one schema object named in the statement:
// a table or view (OF TABLE; a table wins over a view of the same name), a
// field (OF FIELD table.field), a link and a stored procedure or function.
// Their built-in properties are read-only, but a table's IndexChanges; a
// table and a field also answer the encryption and collation groups (a field
// that is no string field has no collation, so SET of a member does nothing
// and GET gives NULL); every other name is a user-defined property stored
// with the object.
#pragma once

#include "zkernel/sql/properties/property_statement.h"

namespace tqr {
class I_Table;
class I_Field;
class I_Link;
class I_View;
class I_StoredProcedure;
}  // namespace tqr

namespace tqr::zsql {

enum class EObjectPropertyKind : uint8_t { kTable, kField, kLink, kProcedure };

// The object a statement names, resolved against the environment's
// database: xTableError ERR_TABLE_NOT_FOUND, xFieldError ERR_FIELD_NOT_FOUND,
// xLinkError ERR_LINK_NOT_FOUND, xStoredProcedureError ERR_SP_NOT_FOUND when
// it has none of the name.
struct ResolvedPropertyObject {
  smart_ptr<I_Table> mTable;
  smart_ptr<I_View> mView;
  smart_ptr<I_Field> mField;
  smart_ptr<I_Link> mLink;
  smart_ptr<I_StoredProcedure> mProcedure;
  // The one the properties belong to.
  I_Unknown* get_Target() const;
};

class Node_SetProperty_Object final : public Node_SetProperty {
 public:
  Node_SetProperty_Object(EObjectPropertyKind kind, String name, smart_ptr<I_ENode> field);
  smart_ptr<I_Node> Clone() const override { return new Node_SetProperty_Object(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;

 protected:
  void DumpTarget(I_OStream& stream) override;
  void ApplyName(SqlEnvironment& environment, uint32_t index) override;
  std::function<smart_ptr<I_Unknown>()> TargetFinder(SqlEnvironment& environment) const override;
  bool IsBuiltInName(String const& name) const override;
  smart_ptr<Node_GetProperty> MatchingGet() const override;

 private:
  Node_SetProperty_Object(Node_SetProperty_Object const& other);

  EObjectPropertyKind mKind;
  String mName;
  smart_ptr<I_ENode> mFieldReference;
  ResolvedPropertyObject mObject;
};

class Node_GetProperty_Object final : public Node_GetProperty {
 public:
  Node_GetProperty_Object(EObjectPropertyKind kind, String name, smart_ptr<I_ENode> field);
  smart_ptr<I_Node> Clone() const override { return new Node_GetProperty_Object(*this); }

 protected:
  void DumpTarget(I_OStream& stream) override;
  void Resolve(SqlEnvironment& environment) override;
  smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_GetProperty_Object(Node_GetProperty_Object const& other);
  smart_ptr<I_ENode> TableValue(TablePropertyName id) const;
  // The view's columns are counted when asked, as its base has them now.
  smart_ptr<I_ENode> ViewValue(SqlEnvironment& environment, ViewPropertyName id) const;
  smart_ptr<I_ENode> FieldValue(FieldPropertyName id) const;
  smart_ptr<I_ENode> LinkValue(LinkPropertyName id) const;
  smart_ptr<I_ENode> ProcedureValue(ProcedurePropertyName id) const;

  EObjectPropertyKind mKind;
  String mName;
  smart_ptr<I_ENode> mFieldReference;
  ResolvedPropertyObject mObject;
};

}  // namespace tqr::zsql
