// The two bases of the property statements: SET PROPERTY name, ... [OF
// target] TO value, ... writes named properties of a target, GET PROPERTY
// name, ... [OF target] reads them as a query of one row (so it also stands
// as a scalar subquery). One subclass per target kind resolves the target
// when prepared and says what each name means.
//
// A name is, tried in this order: a built-in property of the kind (its
// table), for databases, tables and fields a member of the encryption group
// and then of the collation group, otherwise a user-defined property kept
// with the target as a stored property (a named text persisted with the
// schema). SET applies the names in order and undoes nothing when a later
// one fails; values are evaluated in name order, each only when its name is
// applied. A bare word as a value (SET PROPERTY Strength OF TABLE t TO
// kIdentical) is its own text; a name beginning with "@" is a variable.
//
// The nodes keep, in order: the number of names (set when prepared), the
// target's localizable, encryptable and schema-storable faces (plain
// pointers into the target the kind keeps counted; null when it has none),
// the names and, for SET, the values; then the kind's own fields. The dump
// writes "Set_Property" or "Get_Property", then one level deeper the kind's
// target lines (DumpTarget), the names, and for SET a line "=" and the
// values.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/properties/property_tables.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr {
class I_Localizable;
class I_Encryptable;
class I_SchemaStorable_Impl;
class I_Unknown;
}  // namespace tqr

namespace tqr::zsql {

class Node_GetProperty;

class Node_SetProperty : public SqlNode {
 public:
  void Print(I_OStream& stream) override;
  // More names than values: xCardinalitySQLError ERR_TOO_FEW_VALUES; more
  // values than names: ERR_TOO_MUCH_VALUES. Prepares every value. Each kind
  // resolves its target first and checks its built-in names after.
  void PreprocessSql(SqlEnvironment& environment) override;
  // Applies name 1 to n in order, then marks the schema as changed.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  void put_Lists(smart_ptr<PropertyName_List> names, smart_ptr<ArrayOfENodes> values);

 protected:
  Node_SetProperty() = default;
  // Shares the name list and clones the values through the clone registries;
  // the faces and resolved objects are not copied.
  Node_SetProperty(Node_SetProperty const& other);

  virtual void DumpTarget(I_OStream& stream) = 0;
  virtual void ApplyName(SqlEnvironment& environment, uint32_t index) = 0;
  // A user-defined name: created, changed or (for the NULL literal) removed
  // in the schema-storable face's container and stored at once. Nothing
  // without the face.
  virtual void SetStoredProperty(SqlEnvironment& environment, uint32_t index);
  // What finds the target again when a failing statement around this one
  // takes a property back: the object of the name as it is then (a view
  // dropped and made again since is another object), or none; by default
  // the target itself.
  virtual std::function<smart_ptr<I_Unknown>()> TargetFinder(SqlEnvironment& environment) const;
  // Whether the name is one of the target's built-in properties (its
  // collation and encryption groups among them), whose value the target
  // keeps itself.
  virtual bool IsBuiltInName(String const&) const { return false; }
  // A GET PROPERTY of the same target, which reads a built-in value before
  // it is set; none for a kind without built-in values to set.
  virtual smart_ptr<Node_GetProperty> MatchingGet() const { return nullptr; }

  // xDataSQLError ERR_INVALID_PARAMETER_VALUE when value i is the NULL
  // literal.
  void CheckValueNotNull(uint32_t index) const;
  // A collation member: nothing without the localizable face; a read-only
  // flag refuses; the texts go to their setters, the attributes as words.
  void SetLocalizableAttribute(CollationPropertyName id, uint16_t flags, uint32_t index);
  // The encryption group: refused when the target has the face (every
  // member is read-only), nothing otherwise.
  void SetEncryptionProperty() const;

  String const& NameAt(uint32_t index) const;
  I_ENode* ValueAt(uint32_t index) const;
  bool ValueIsNullLiteral(uint32_t index) const;
  // A built-in name set by a function or a trigger inside another
  // statement: `old` is set again when that one fails, or, when the target
  // `shared` the setting with its parent, it shares it again.
  void NoteBuiltInTakeBack(SqlEnvironment& environment, uint32_t index, smart_ptr<I_ENode> old,
                           bool shared) const;
  // Whether the target follows its parent's setting of the collation name,
  // which the target makes its own once set (the storage encoding is never
  // shared again); false for another name.
  bool SharesWithParent(String const& name) const;
  void ShareWithParent(String const& name) const;
  // Value i as text (NULL gives the empty text) or as an integer (NULL is
  // refused with xDataSQLError ERR_INVALID_PARAMETER_VALUE).
  String ValueText(uint32_t index) const;
  int64_t ValueInteger(uint32_t index) const;
  // Value i as an integer that a setter keeps in `Width`: one outside it
  // would be kept cut, another value than the one written, and is refused.
  template <typename Width>
  Width ValueInWidth(uint32_t index) const {
    int64_t const value = ValueInteger(index);
    if (value < int64_t{std::numeric_limits<Width>::min()} ||
        value > int64_t{std::numeric_limits<Width>::max()})
      throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    return static_cast<Width>(value);
  }
  // The faces of a resolved target, each null when it has none.
  void TakeFaces(I_Unknown* target, bool localizable, bool encryptable);

  uint32_t mNameCount = 0;
  I_Localizable* mLocalizable = nullptr;
  I_Encryptable* mEncryptable = nullptr;
  I_SchemaStorable_Impl* mStorable = nullptr;
  // Held for an undo of a stored property that may outlive the statement.
  smart_ptr<I_Unknown> mTarget;
  smart_ptr<PropertyName_List> mNames;
  smart_ptr<ArrayOfENodes> mValues;
  std::vector<bool> mNullLiterals;
};

class Node_GetProperty : public Node_QueryExpr {
 public:
  // The value of one name of the target as it is now, the target resolved
  // against `environment`'s database, without a query's run.
  smart_ptr<I_ENode> ValueNow(SqlEnvironment& environment, String const& name);
  uint16_t get_ColumnCount() const override;
  // The type of the one value of a one-name statement, as read when prepared.
  SingleColumn get_SingleColumn() const override { return {mSingleColumnType, false}; }
  void put_Names(smart_ptr<PropertyName_List> names) { mNames = std::move(names); }
  // The target's faces once prepared, each null when it has none.
  I_Localizable* get_Localizable() const { return mLocalizable; }
  I_Encryptable* get_Encryptable() const { return mEncryptable; }
  I_SchemaStorable_Impl* get_Storable() const { return mStorable; }

 protected:
  Node_GetProperty() = default;
  Node_GetProperty(Node_GetProperty const& other);

  void PrintBody(I_OStream& stream) override;
  virtual void DumpTarget(I_OStream& stream) = 0;
  // Resolves the target and counts the names.
  void DoPreprocessSql(SqlEnvironment& environment) override;
  virtual void Resolve(SqlEnvironment& environment) = 0;
  // One value node per name, the single row of the result.
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;
  virtual smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) = 0;
  ArrayOfENodeRows* get_MemoryRows() override { return mRows.get(); }
  void MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                        Node_Explain* explain) override;

  // A user-defined name: its text, or the empty string when absent.
  virtual smart_ptr<I_ENode> GetStoredProperty(uint32_t index) const;
  // The encryption group as 0 or 1; NULL without the face.
  smart_ptr<I_ENode> GetEncryptionProperty(EncryptionPropertyName id) const;
  // The collation group: the attributes as words, the texts as they are;
  // NULL without the face.
  smart_ptr<I_ENode> GetLocalizableAttribute(CollationPropertyName id) const;

  String const& NameAt(uint32_t index) const;
  void TakeFaces(I_Unknown* target, bool localizable, bool encryptable);
  // The number of user-defined properties of the target; 0 without the face.
  int64_t StoredPropertyCount() const;

  uint32_t mNameCount = 0;
  I_Localizable* mLocalizable = nullptr;
  I_Encryptable* mEncryptable = nullptr;
  I_SchemaStorable_Impl* mStorable = nullptr;
  smart_ptr<PropertyName_List> mNames;

 private:
  smart_ptr<ArrayOfENodeRows> mRows;
  I_ENode::ResultType mSingleColumnType = I_ENode::kResult_NULL;
};

// ---- shared helpers

// One column name per requested name: the name itself, or the empty text for
// one that is empty, longer than 128 units or begins with neither a letter,
// a digit nor "_", and for a name asked for before (letter case aside).
std::vector<String> MakePropertyColumnNames(PropertyName_List const& names);
// xDataSQLError ERR_INVALID_PARAMETER_VALUE for a value without a word.
String CollationAttributeValueToString(UColAttributeValue value);
String DateFormatToString(EDateFormat format);

// The value nodes of a GET PROPERTY row.
smart_ptr<I_ENode> MakePropertyInteger(int64_t value);
smart_ptr<I_ENode> MakePropertyText(String text);
smart_ptr<I_ENode> MakePropertyText(char const* ascii);
smart_ptr<I_ENode> MakePropertyNull();

// The collation attribute a collation member stands for; -1 for the texts.
int32_t CollationAttributeOf(CollationPropertyName id);

}  // namespace tqr::zsql
