// The common part of every constraint class: its name, kind, level, enabled
// and temporary flags and its schema definition; the one-field and
// many-field bases; the list of links that depend on a key; and the helpers
// the table uses over its list of constraints (look-up by name, generated
// names, running the constraints of changed fields).
//
// Schema definition of a stored constraint, by property id in its owner's
// store: 147 name (text), 148 kind, 149 level, 150 check text (check kinds),
// 151 id of the constraint's field (one-field kinds with a field). A
// temporary constraint writes nothing and only counts a schema change.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/constraints/i_referential_link.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_TableEx;

// Schema property ids of a constraint's definition.
inline constexpr uint32_t kConstraintProp_Name = 147;
inline constexpr uint32_t kConstraintProp_Kind = 148;
inline constexpr uint32_t kConstraintProp_Level = 149;
inline constexpr uint32_t kConstraintProp_CheckText = 150;
inline constexpr uint32_t kConstraintProp_FieldID = 151;

class Constraint_Imp : public UnknownImpl<I_Constraint>, public I_SchemaStorable_Impl, public noncopyable {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool Diagnose(I_OStream* stream, uint32_t level, Node_Explain* explain) override;
  void CheckInsert() override {}
  void CheckUpdate(uint32_t) override {}
  void CheckUpdateAll(I_Set const*) override {}
  void CheckDelete(uint32_t) override {}
  uint32_t FindDuplicate() override { return 0; }
  void CascadeUpdate(uint32_t) override {}
  void CascadeDelete(uint32_t) override {}

  bool get_IsEnabled() const override { return mEnabled; }
  void put_IsEnabled(bool enabled) override { mEnabled = enabled; }
  EConstraintLevel get_Level() const override { return mLevel; }
  bool get_IsTemporary() const override { return mTemporary; }
  bool get_IsCompound() const override { return false; }
  String const& get_Name() const override { return mName; }
  void put_Name(String const& name) override;
  void put_Name(char16_t const* name) override;

  bool UsesLink(I_Link const*) const override { return false; }
  smart_ptr<I_Link> get_Link() const override { return {}; }
  I_Index* get_Index() const override { return nullptr; }
  void CheckExistingRecords() override {}
  void OnDetach() override {}
  void OnAttach() override {}

  bool get_IsPersistent() const override { return !mTemporary; }

  // Made for a field's Indexed or Unique flag and never stored: every open
  // makes it again, named after the names the table and field have then.
  bool get_IsOfFieldFlags() const { return mOfFieldFlags; }
  void MarkOfFieldFlags() { mOfFieldFlags = true; }

 protected:
  Constraint_Imp(String name, EConstraintLevel level, bool temporary)
      : mName(std::move(name)), mLevel(level), mTemporary(temporary) {
    put_SchemaKind(ESchemaKind::kConstraint);
  }

  void StoreDefinition() override;
  // The constraint's own properties after name, kind and level.
  virtual void StoreOwnDefinition() {}
  // The calculated-field warning of the diagnosis, for each field in turn.
  virtual bool DiagnoseFields(I_OStream*) { return true; }
  // The table the constraint belongs to, no reference added; null when it
  // knows none.
  virtual I_TableEx* OwnerTable() const { return nullptr; }
  // The name in the registers of the table and the database, nothing
  // written into the schema.
  void TakeName(String name);

 private:
  // A listed constraint's name moves in the database's register of names:
  // refused (xConstraintError 0x2350A) when another constraint holds `to`.
  // Answers the list of the table that lists it; null when none does.
  I_Constrainable* MoveRegisteredName(String const& to) const;

  String mName;
  EConstraintLevel mLevel;
  bool mEnabled = true;
  bool mTemporary;
  bool mOfFieldFlags = false;
};

// A constraint over one field (none for a check that reads no field).
class Constraint_Imp_1 : public Constraint_Imp {
 public:
  I_FieldEx* get_Field(uint16_t position) const override;
  void put_Field(uint16_t position, I_FieldEx* field) override;
  uint16_t get_FieldCount() const override { return mField ? 1 : 0; }
  bool UsesField(I_Field const* field) const override;
  I_Index* get_Index() const override;

 protected:
  Constraint_Imp_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary);

  I_FieldEx* Field() const { return mField.get(); }
  // The field's table, no reference added; null without one.
  I_TableEx* Table() const;
  String TableName() const;
  // "table.field", as the unique violation names its object.
  String QualifiedFieldName() const;
  void StoreOwnDefinition() override;
  bool DiagnoseFields(I_OStream* stream) override;
  I_TableEx* OwnerTable() const override { return Table(); }

 private:
  smart_ptr<I_FieldEx> mField;
};

// A constraint over two or more fields, in table order.
class Constraint_Imp_N : public Constraint_Imp {
 public:
  I_FieldEx* get_Field(uint16_t position) const override;
  void put_Field(uint16_t position, I_FieldEx* field) override;
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
  bool UsesField(I_Field const* field) const override;

 protected:
  Constraint_Imp_N(String name, EConstraintLevel level, std::vector<smart_ptr<I_FieldEx>> fields,
                   bool temporary);
  bool DiagnoseFields(I_OStream* stream) override;
  // The table of the first field.
  I_TableEx* OwnerTable() const override;

 private:
  std::vector<smart_ptr<I_FieldEx>> mFields;
};

// The links that refer to a key (a primary key or unique constraint): they
// are asked before the key's record changes or goes, and run their actions
// after.
class DependableFromLink {
 public:
  explicit DependableFromLink(I_TableEx* table) : mTable(table) {}

  void AddDependentLink(smart_ptr<I_ReferentialLink> link);
  void RemoveDependentLink(I_ReferentialLink const* link);
  bool get_HasDependentLinks() const { return !mLinks.empty(); }

  // Throw ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION (table, link name) at the
  // first link that refuses; record 0 is the table's current record.
  void CheckUpdateAllowed(uint32_t recID);
  void CheckDeletionAllowed(uint32_t recID);
  void CascadeUpdateLinks(uint32_t recID);
  void CascadeDeleteLinks(uint32_t recID);
  // Throws ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY while any link depends
  // on the key.
  void RefuseIfReferenced(String const& constraintName) const;

 private:
  String KeyTableName() const;

  I_TableEx* mTable;
  std::vector<smart_ptr<I_ReferentialLink>> mLinks;
};

// Logs the "Constraint warning" when warnings are on and the field is
// calculated by a method less than immutable.
void WarnCalculatedFieldInConstraint(I_FieldEx* field, String const& constraintName);

// The first constraint named `name` (without regard to case), with its
// position from 1 in `position`; null, and `position` untouched, when none.
smart_ptr<I_Constraint> FindConstraintByName(std::deque<smart_ptr<I_Constraint>> const& constraints,
                                             String const& name, uint32_t* position = nullptr);

// Prefix by kind, the table's name, "_" and `fieldsPart`: the name a
// constraint given none gets when the table has no constraint of that name.
String GeneratedConstraintName(EConstraintKind kind, String const& tableName, String const& fieldsPart);
// GeneratedConstraintName; a name the table already has gets 1, 2, ... appended.
String MakeUniqueConstraintName(String const& fieldsPart, EConstraintKind kind, I_Constrainable& table);
// The same with the fields part made from the constraint's fields; `owner`
// is the table or one of its fields.
String MakeUniqueConstraintName(I_Unknown* owner, I_Constraint& constraint);

// CheckUpdate or CascadeUpdate (recID) of the constraints whose positions
// (from 1) the set holds, in ascending order.
void CallCheckUpdateFor(I_Set const& positions, uint32_t recID,
                        std::deque<smart_ptr<I_Constraint>> const& constraints);
void CallCascadeUpdateFor(I_Set const& positions, uint32_t recID,
                          std::deque<smart_ptr<I_Constraint>> const& constraints);

}  // namespace tqr
