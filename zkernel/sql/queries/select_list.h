// The select list of a SELECT term: its elements in written order
// (an expression with an optional alias, *, **, t.* and t.**), prepared
// against the statement's tables, and the result columns they name: ORDER BY
// finds a column by alias or name through FindColumn. An element without an
// alias names its column "No_name" and the column's position.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Collator;
class Table_Indirect;
struct ShownColumn;
}  // namespace tqr

namespace tqr::zsql {

class SelectList_Elem : public SqlNode {
 public:
  // What get_Kind answers.
  static constexpr int32_t kKindStar = 0;
  static constexpr int32_t kKindDoubleStar = 1;
  static constexpr int32_t kKindExpression = 2;

  virtual bool get_HasAlias() const { return false; }
  virtual bool get_IsAggregate() const { return false; }
  virtual bool get_HasWindowFunction() const { return false; }
  // 1 for a field description that ends in '*', 2 for '**', else 0.
  virtual int32_t get_StarKind() const { return 0; }
  // Adds the element's columns to the result table.
  virtual void AddColumns(Table_Indirect& table) = 0;
  // The 1-based position of the named column among the columns this element
  // gives, or 0; `before` grows by the element's columns when it is not the
  // one named.
  virtual uint32_t MatchColumn(String const& qualifier, String const& name, I_Collator* collation,
                               uint32_t& before, bool* explicitAlias) = 0;
  // A column that is neither grouped nor aggregated is refused.
  virtual void CheckGroupBy(ArrayOfENodes const& groupBy);
  virtual String get_Alias() const { return String(); }
  virtual int32_t get_Kind() const { return kKindExpression; }

  bool mIncludeMethodFields = false;
  smart_ptr<ViewColumnNames> mColumnNames;
  uint32_t mColumnCount = 0;

 protected:
  SelectList_Elem() = default;
  // The method-field flag; the column names and count are not copied.
  SelectList_Elem(SelectList_Elem const& other);
};

class SelectList_Elem_Expr final : public SelectList_Elem {
 public:
  SelectList_Elem_Expr(smart_ptr<I_ENode> expression, String alias);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // Resolves the expression; an unnamed plain field reference takes its
  // column's name as alias.
  void PreprocessSql(SqlEnvironment& environment) override;

  bool get_HasAlias() const override { return mHasAlias; }
  bool get_IsAggregate() const override;
  bool get_HasWindowFunction() const override;
  int32_t get_StarKind() const override;
  void AddColumns(Table_Indirect& table) override;
  uint32_t MatchColumn(String const& qualifier, String const& name, I_Collator* collation, uint32_t& before,
                       bool* explicitAlias) override;
  void CheckGroupBy(ArrayOfENodes const& groupBy) override;
  String get_Alias() const override { return get_AliasName(); }
  // The alias given or set, else the name of the column that an unnamed plain
  // column reads.
  String const& get_AliasName() const { return mAlias.isEmpty() && mNamedBy ? mNamedBy->get_Name() : mAlias; }
  void put_AliasName(String alias) {
    mAlias = std::move(alias);
    mNamedBy = nullptr;
  }

  // The alias a column takes that has none given: "No_name" and its position.
  static String DefaultName(uint32_t position);
  // The field a plain column reference shows; null for another expression
  // and for a trigger's NEW or OLD, which reads no field of the rows.
  I_Field* get_PlainField() const;
  // Names the column at the position as AddColumns does, and answers the name.
  String const& NameColumn(uint32_t position);

  smart_ptr<I_ENode> mExpression;
  bool mHasAlias;

 private:
  SelectList_Elem_Expr(SelectList_Elem_Expr const& other);

  String mAlias;
  // The descriptor an unnamed plain column was written as: its name is the
  // column's, read where it is kept instead of copied for every run.
  smart_ptr<ENode_Field_Desc> mNamedBy;
};

// *, and ** (every column of the table's full collection, RecID and OID
// first): the FROM tables' columns.
class SelectList_Elem_Star : public SelectList_Elem {
 public:
  SelectList_Elem_Star() = default;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void AddColumns(Table_Indirect& table) override;
  uint32_t MatchColumn(String const& qualifier, String const& name, I_Collator* collation, uint32_t& before,
                       bool* explicitAlias) override;
  int32_t get_Kind() const override { return kKindStar; }

  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Table>>> mTables;

 protected:
  SelectList_Elem_Star(SelectList_Elem_Star const& other) : I_Unknown(other), SelectList_Elem(other) {}
  virtual bool get_Double() const { return false; }
};

class SelectList_Elem_DoubleStar final : public SelectList_Elem_Star {
 public:
  SelectList_Elem_DoubleStar() = default;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  int32_t get_Kind() const override { return kKindDoubleStar; }

 protected:
  bool get_Double() const override { return true; }

 private:
  SelectList_Elem_DoubleStar(SelectList_Elem_DoubleStar const& other)
      : I_Unknown(other), SelectList_Elem_Star(other) {}
};

// t.* and t.**: the columns of one FROM table, found by alias or name.
class SelectList_Elem_TableStar : public SelectList_Elem {
 public:
  explicit SelectList_Elem_TableStar(String tableName) : mTableName(std::move(tableName)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void AddColumns(Table_Indirect& table) override;
  uint32_t MatchColumn(String const& qualifier, String const& name, I_Collator* collation, uint32_t& before,
                       bool* explicitAlias) override;
  int32_t get_Kind() const override { return kKindStar; }

  String mTableName;
  smart_ptr<I_Table> mTable;
  uint32_t mTableMark = 0;

 protected:
  SelectList_Elem_TableStar(SelectList_Elem_TableStar const& other)
      : I_Unknown(other), SelectList_Elem(other), mTableName(other.mTableName) {}
  virtual bool get_Double() const { return false; }
};

class SelectList_Elem_TableDoubleStar final : public SelectList_Elem_TableStar {
 public:
  explicit SelectList_Elem_TableDoubleStar(String tableName)
      : SelectList_Elem_TableStar(std::move(tableName)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  int32_t get_Kind() const override { return kKindDoubleStar; }

 protected:
  bool get_Double() const override { return true; }

 private:
  SelectList_Elem_TableDoubleStar(SelectList_Elem_TableDoubleStar const& other)
      : I_Unknown(other), SelectList_Elem_TableStar(other) {}
};

using SelectElements = ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>;

class Node_SelectList final : public SqlNode {
 public:
  // Takes over the elements and notes what kinds of element it holds.
  explicit Node_SelectList(smart_ptr<SelectElements> elements);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // Prepares the elements in order; a field description ending in a star is
  // expanded in place into one element per column.
  void PreprocessSql(SqlEnvironment& environment) override;

  void AttachColumnNames(smart_ptr<ViewColumnNames> names);
  void AddColumnsToTable(Table_Indirect& table);
  // When every element is one plain column of a field: the columns
  // AddColumnsToTable would add, named as it names them; false, with
  // nothing named, otherwise.
  bool NamePlainColumns(std::pmr::vector<ShownColumn>& columns);
  // The 1-based result column named so, or 0.
  uint32_t FindColumn(String const& qualifier, String const& name, I_Collator* collation) const;
  // As FindColumn, but a star over every table (* and **) answers for none
  // of its columns, which it only counts: it may show a name once for each
  // table that has it.
  uint32_t FindExpressionColumn(String const& qualifier, String const& name, I_Collator* collation) const;

  // The columns the prepared list shows: every column a star stands for,
  // one for each other element.
  uint32_t CountShownColumns() const;

  uint32_t get_Count() const { return mElements ? mElements->get_Count() : 0; }
  SelectList_Elem* get_Element(uint32_t position) const { return mElements->get_ItemAt(position).get(); }

  smart_ptr<SelectElements> mElements;
  bool mHasPlain = false;
  bool mHasAggregate = false;
  bool mHasWindow = false;
  bool mIncludeMethodFields = false;
  smart_ptr<ViewColumnNames> mColumnNames;

 private:
  Node_SelectList(Node_SelectList const& other);
  uint32_t ExpandStar(uint32_t position, SqlEnvironment& environment);
};

}  // namespace tqr::zsql
