// The constraints over indexed columns: PRIMARY KEY, UNIQUE and INDEX, each
// with its index style (0 none given, 1 DEFAULT, 2 HASH) and its columns.
//
// Over one column each is a constraint of the table, named as the statement
// says or after the table and the column (PK_t_a, U_t_a, I_t_a; U_t_a1 when
// that is taken), and the column's index takes the constraint's name, so that
// DROP INDEX finds it by that name. UNIQUE and INDEX over several columns are
// a compound index of that name instead (HASH is refused for one); PRIMARY
// KEY over several columns is refused.
#pragma once

#include <cstdint>

#include "zkernel/sql/definitions/table_constraint.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::zsql {

class Node_Tbl_Constraint_Key : public Node_Tbl_Constraint {
 public:
  static constexpr int32_t kStyleNone = 0;
  static constexpr int32_t kStyleDefault = 1;
  static constexpr int32_t kStyleHash = 2;

  int32_t get_IndexStyle() const { return mIndexStyle; }
  uint32_t ColumnCount() const;
  String const& ColumnName(uint32_t position) const;
  IndexColumn_List const* get_Columns() const { return mColumns.get(); }

 protected:
  Node_Tbl_Constraint_Key(String name, smart_ptr<IndexColumn_List> columns, int32_t style, int32_t level);
  Node_Tbl_Constraint_Key(Node_Tbl_Constraint_Key const& other);

  void PrintBody(I_OStream& stream) override;
  virtual char const* BodyLabel() const = 0;

  // A named constraint may not take the name of a constraint of the table,
  // nor of an index of the database, full-text ones included (xIndexError
  // ERR_INDEX_EXISTS).
  void CheckNames(SqlEnvironment& environment) const;

  // The columns' names joined by "_": the part of a generated name.
  String NamesPart() const;
  // The properties of a one-field constraint: `property` naming the field,
  // and the index style when one is given.
  smart_ptr<PropertyContainer> OneFieldProperties(I_Property* property) const;
  // Makes and stores the constraint of the kind over one field; its index
  // is named as the constraint.
  void MakeOneFieldConstraint(I_Field& field, String const& name, smart_ptr<PropertyContainer> properties);

  int32_t mIndexStyle;
  smart_ptr<IndexColumn_List> mColumns;
};

// UNIQUE and INDEX differ only in their kind and their checks.
class Node_Tbl_Constraint_Indexing : public Node_Tbl_Constraint_Key {
 public:
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void CheckForTable(SqlEnvironment& environment) override;

 protected:
  using Node_Tbl_Constraint_Key::Node_Tbl_Constraint_Key;

 private:
  bool IsUnique() const { return get_Kind() == kConstraint_Unique; }
  void MakeCompoundIndex();
};

class Node_Tbl_Constraint_Unique final : public Node_Tbl_Constraint_Indexing {
 public:
  Node_Tbl_Constraint_Unique(String name, smart_ptr<IndexColumn_List> columns, int32_t style, int32_t level)
      : Node_Tbl_Constraint_Indexing(std::move(name), std::move(columns), style, level) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Tbl_Constraint_Unique(*this); }
  EConstraintKind get_Kind() const override { return kConstraint_Unique; }

 private:
  Node_Tbl_Constraint_Unique(Node_Tbl_Constraint_Unique const&) = default;
  char const* BodyLabel() const override { return "Unique_Constraint"; }
};

class Node_Tbl_Constraint_Index final : public Node_Tbl_Constraint_Indexing {
 public:
  Node_Tbl_Constraint_Index(String name, smart_ptr<IndexColumn_List> columns, int32_t style, int32_t level)
      : Node_Tbl_Constraint_Indexing(std::move(name), std::move(columns), style, level) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Tbl_Constraint_Index(*this); }
  EConstraintKind get_Kind() const override { return kConstraint_Index; }

 private:
  Node_Tbl_Constraint_Index(Node_Tbl_Constraint_Index const&) = default;
  char const* BodyLabel() const override { return "Index_Constraint"; }
};

class Node_Tbl_Constraint_Primary final : public Node_Tbl_Constraint_Key {
 public:
  Node_Tbl_Constraint_Primary(String name, smart_ptr<IndexColumn_List> columns, int32_t style, int32_t level)
      : Node_Tbl_Constraint_Key(std::move(name), std::move(columns), style, level) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Tbl_Constraint_Primary(*this); }
  EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }

  // One column only (xFeatureError "Multiple field based constraint"); on
  // an existing table no second primary key
  // (ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED) and a free name.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void CheckForTable(SqlEnvironment& environment) override;

 private:
  Node_Tbl_Constraint_Primary(Node_Tbl_Constraint_Primary const&) = default;
  char const* BodyLabel() const override { return "Primary_Constraint"; }
  void RefuseSeveralColumns() const;
};

}  // namespace tqr::zsql
