// One column definition of CREATE TABLE: the field's name, its type as
// written, the options that stay with the field (NOT NULL, DEFAULT, WORDS,
// HASH, COMPRESSED, TEMPORARY, AUTOINCREMENT) and the table it is made in.
// The options that are constraints (UNIQUE, INDEXED, PRIMARY KEY) are table
// constraints beside it. Preparation checks the definition without touching
// the database; execution creates the field and gives it its default.
//
// A calculated column (METHOD) keeps its formula's text; SERIAL32 and
// SERIAL64 are Long and LLong columns whose default takes the next value of
// a sequence made for them; a column of a user-defined type is an Enum8 or
// Enum16 column of that enumeration. TEMPORARY is left to the kernel, which
// allows it for a calculated column only.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class Node_FieldDef final : public SqlNode {
 public:
  // The longest field name a definition may give.
  static constexpr uint32_t kMaxNameLength = 128;

  Node_FieldDef(String name, smart_ptr<ENode_TypeDef> type);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;

  // The type (arrays and the refused kinds aside) must be known, the name
  // well formed (xFieldError ERR_FIELD_BAD_NAME), a default constant
  // (xFeatureError "Result of not-const expression as a default value").
  void PreprocessSql(SqlEnvironment& environment) override;
  // Creates the field in the table set with put_Table, then its default,
  // which existing records take.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // The field's default from the definition: a text method as its default
  // expression, anything else as a value of the field's type.
  void ApplyDefault(I_Field& field) const;
  // Refuses, with the value's own error, a default that the field's type
  // cannot take; sets nothing.
  void CheckDefaultFits(I_Field& field) const;
  // A serial column's sequence, made when the field is made or converted;
  // nothing for a column of another type.
  void MakeSerialSequence(SqlEnvironment& environment);
  // Drops the sequence that MakeSerialSequence made, for a column that its
  // statement could not add after all; nothing when it made none.
  void DropSerialSequence(SqlEnvironment& environment);

  // The creation flags of the field (I_Table::CreateField).
  uint16_t MakeFlags() const;
  // The options of the field's type (lengths, precision, array items) and
  // its formula.
  smart_ptr<PropertyContainer> MakeProperties() const;
  // The value type code the field is created with.
  uint32_t get_CreationType() const;

  void put_Table(smart_ptr<I_Table> table) { mTable = std::move(table); }
  String const& get_Name() const { return mName; }
  ENode_TypeDef const* get_Type() const { return mType.get(); }

  smart_ptr<I_ENode> mDefault;
  // The formula of a calculated column; empty for a stored one.
  String mMethod;
  bool mAutoIncrement = false;
  bool mCompressed = false;
  bool mNotNull = false;
  bool mTemporary = false;
  bool mWords = false;
  bool mHashed = false;

 private:
  Node_FieldDef(Node_FieldDef const& other);

  // The options of a type other than an array's.
  void AddTypeProperties(PropertyContainer& properties) const;

  // The default as a value of the field's type; null for a field without
  // values.
  smart_ptr<I_Value> DefaultValueFor(I_Field& field) const;
  // Writes the field's default expression into each record of the table.
  void WriteDefaultExpression(I_Field& field);

  String mName;
  smart_ptr<ENode_TypeDef> mType;
  // Resolved by preparation; 0 before.
  uint16_t mTypeCode = 0;
  // SERIAL32 or SERIAL64 as written; 0 for any other type.
  uint16_t mSerialType = 0;
  // The enumeration of an Enum8 or Enum16 column.
  smart_ptr<I_Unknown> mEnumType;
  smart_ptr<I_Table> mTable;
  // The default of a serial column: its sequence's next value.
  String mSerialDefault;
  // The name of the sequence MakeSerialSequence made.
  String mSerialSequence;
};

using FieldDefList = ArrayOfSmartPtrs<smart_ptr<Node_FieldDef>>;

// A METHOD default's text compiled for a field of the table as the field
// compiles it: refused (the compiler's error, or xFieldError
// ERR_FIELD_WRONG_DEFAULT_EXPRESSION for one that reads a field) before the
// field takes it, which would clear its default value first.
void CheckDefaultExpressionCompiles(I_Table* table, String const& text, String const& field);

}  // namespace tqr::zsql
