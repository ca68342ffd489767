// CREATE TYPE, ALTER TYPE and DROP TYPE of the user-defined types of the
// statement's database. Only enumerations are made: a list of value names,
// with further lists of the same values per locale, stored in one byte per
// value (255 values at most) or two (65535). The nodes check the request
// when prepared and call the type objects of the catalogue when executed.
//
// CREATE OR REPLACE builds the new type under a free name of its own first
// and drops the old one only once the new one is whole; then the new one
// takes the name. A type that cannot be built, or an old one that cannot go
// (it is in use), leaves the database as it was.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {
class Type_Enum;
}

namespace tqr::zsql {

class Node_Type_Create final : public SqlNode {
 public:
  Node_Type_Create(String name, bool orReplace, bool ifNotExists, smart_ptr<ENode_TypeDef> definition,
                   String under);

  smart_ptr<I_Node> Clone() const override;
  // "CreateType", the name, "OrReplace", "IfExists", "mInstantiable" and
  // "mFinal" with their values, then the definition and the UNDER type.
  void Print(I_OStream& stream) override;
  // The existing type (OR REPLACE, IF NOT EXISTS) or a free name; the
  // definition: an enumeration of 255 or 65535 values at most
  // (xFeatureError "Not enum8 or enum16"), no more values than that
  // (ERR_TYPE_INSUFFICIENT_SPACE), locale lists as long as the value list
  // (ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT), valid and distinct value names.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // The options the walker sets (kept, not used).
  uint8_t mInstantiable = 1;
  uint8_t mFinal = 0;

 private:
  // A new type of the name, filled from the definition; dropped again when
  // filling fails.
  smart_ptr<I_Type> BuildType(SqlEnvironment& environment, String const& name) const;

  String mName;
  bool mOrReplace;
  bool mIfNotExists;
  smart_ptr<ENode_TypeDef> mDefinition;
  String mUnder;
  smart_ptr<I_Type> mExisting;
  smart_ptr<I_Type> mCreated;
};

// The part of ALTER TYPE after the name; ALTER TYPE hands it the type
// before it prepares it.
class Node_Alter_Type_Action : public SqlNode {
 public:
  // Enumeration actions ask for the enumerated face here
  // (ERR_TYPE_WRONG_CATEGORY without one).
  virtual void put_Type(smart_ptr<I_Type> type);

 protected:
  Node_Alter_Type_Action() = default;
  // The type's enumeration, or ERR_TYPE_WRONG_CATEGORY.
  Type_Enum& EnumOf() const;

  smart_ptr<I_Type> mType;
};

class Node_Alter_Type_Rename final : public Node_Alter_Type_Action {
 public:
  explicit Node_Alter_Type_Rename(String newName) : mNewName(std::move(newName)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_Type_Rename(mNewName); }
  void Print(I_OStream& stream) override;
  // The new name must be free.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mNewName;
};

// ADD VALUES: new values, then per locale the translations (of the new
// values for a locale the type has, of all values for a new one).
class Node_Alter_Type_AddValues final : public Node_Alter_Type_Action {
 public:
  explicit Node_Alter_Type_AddValues(smart_ptr<ArrayOfStrings> values);
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // A locale the statement already lists: ERR_TYPE_LOCALE_NAME_NOT_UNIQUE.
  void AddLocale(String const& locale, smart_ptr<ArrayOfStrings> values);
  void put_Type(smart_ptr<I_Type> type) override;
  // Valid names (ERR_ENUM_VALUE_INVALID), none twice or already held
  // (ERR_DATABASE_AMBIGUOUS_IDENTIFIER), locale lists of the length their
  // locale needs (ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT).
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  smart_ptr<ArrayOfStrings> mValues;
  smart_ptr<ArrayOfStrings> mLocales;
  ArrayOfSmartPtrs<smart_ptr<ArrayOfStrings>> mLocaleValues;
};

class Node_Alter_Type_Change final : public Node_Alter_Type_Action {
 public:
  Node_Alter_Type_Change(String locale, String oldValue, String newValue)
      : mLocale(std::move(locale)), mOld(std::move(oldValue)), mNew(std::move(newValue)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_Type_Change(mLocale, mOld, mNew); }
  void Print(I_OStream& stream) override;
  // A valid new name not yet in the locale; an old one that is.
  void PreprocessSql(SqlEnvironment& environment) override;
  // No locale, or "en": the base list.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mLocale;
  String mOld;
  String mNew;
};

class Node_Alter_Type_Drop_Locale final : public Node_Alter_Type_Action {
 public:
  explicit Node_Alter_Type_Drop_Locale(String locale) : mLocale(std::move(locale)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_Type_Drop_Locale(mLocale); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mLocale;
};

class Node_Alter_Type final : public SqlNode {
 public:
  Node_Alter_Type(String name, smart_ptr<Node_Alter_Type_Action> action)
      : mName(std::move(name)), mAction(std::move(action)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // The type must exist (ERR_TYPE_NOT_FOUND); then the action prepares.
  void PreprocessSql(SqlEnvironment& environment) override;
  // The action, then a flush of the database.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  smart_ptr<Node_Alter_Type_Action> mAction;
};

class Node_Type_Drop final : public SqlNode {
 public:
  // Behaviour: 0 none written, 1 CASCADE, 2 RESTRICT.
  Node_Type_Drop(String name, bool ifExists, int32_t behaviour)
      : mName(std::move(name)), mIfExists(ifExists), mBehaviour(behaviour) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Type_Drop(mName, mIfExists, mBehaviour); }
  void Print(I_OStream& stream) override;
  // ERR_TYPE_NOT_FOUND without IF EXISTS; a built-in type:
  // ERR_TYPE_HAS_INTERNAL_CATEGORY.
  void PreprocessSql(SqlEnvironment& environment) override;
  // Without CASCADE or RESTRICT the derived types go first (unless one is
  // in use, ERR_TYPE_IN_USE); with either, derived types refuse the drop
  // (ERR_TYPE_HAS_DESCENDANTS).
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  bool mIfExists;
  int32_t mBehaviour;
};

// The walker's builders; names in UTF-8.
smart_ptr<I_SqlNode> CreateNode_Type_Create(std::string const& name, bool orReplace, bool ifNotExists,
                                            smart_ptr<ENode_TypeDef> definition, std::string const& under,
                                            uint8_t instantiable, uint8_t final);
smart_ptr<I_SqlNode> CreateNode_Alter_Type(std::string const& name, smart_ptr<Node_Alter_Type_Action> action);
smart_ptr<I_SqlNode> CreateNode_Type_Drop(std::string const& name, bool ifExists, int32_t behaviour);
smart_ptr<Node_Alter_Type_Action> CreateNode_Alter_Type_Rename(std::string const& name);
smart_ptr<Node_Alter_Type_AddValues> CreateNode_Alter_Type_AddValues(smart_ptr<ArrayOfStrings> values);
smart_ptr<Node_Alter_Type_Action> CreateNode_Alter_Type_Change(std::string const& locale,
                                                               std::string const& oldValue,
                                                               std::string const& newValue);
smart_ptr<Node_Alter_Type_Action> CreateNode_Alter_Type_Drop_Locale(std::string const& locale);
// A new value list for the walker, and one UTF-8 text added to it.
smart_ptr<ArrayOfStrings> NewTypeValueList();
void AddTypeValue(ArrayOfStrings& list, std::string const& utf8);

}  // namespace tqr::zsql
