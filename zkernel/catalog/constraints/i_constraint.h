// A constraint: a named rule a table enforces on its records (primary key,
// unique key, check, foreign key or index), and the table's face that keeps
// them. The table calls a constraint's checks before every insert, update and
// delete, and its cascades after; a check that refuses throws and changes
// nothing. The kernel holds the global engine lock around every call.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_FieldEx;
class I_Index;
class I_Link;
class I_OStream;
class I_Set;
class Node_Explain;

enum EConstraintKind : int32_t {
  kConstraint_PrimaryKey = 0,
  kConstraint_Unique = 1,
  kConstraint_Check = 2,
  kConstraint_ForeignKey = 3,
  kConstraint_Index = 4,
  // No concrete kind: refused wherever one is needed.
  kConstraint_Undefined = 5,
};

// Recorded and reported only; no check depends on it.
enum EConstraintLevel : int32_t {
  kConstraintLevel_Column = 0,
  kConstraintLevel_Table = 1,
};

class I_Constraint : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Constraint;

  // True when sound; `stream` and `explain` may be null.
  virtual bool Diagnose(I_OStream* stream, uint32_t level, Node_Explain* explain) = 0;

  // Checks of the table's current record before it is added, before it
  // replaces record `recID`, before the same new values go to every record
  // of `records`, and before record `recID` is deleted.
  virtual void CheckInsert() = 0;
  virtual void CheckUpdate(uint32_t recID) = 0;
  virtual void CheckUpdateAll(I_Set const* records) = 0;
  virtual void CheckDelete(uint32_t recID) = 0;
  // The record that already holds the current record's key, or 0.
  virtual uint32_t FindDuplicate() = 0;
  // Readies the constraint for the checks of a statement; a non-zero answer
  // is passed on to the table's caller. None of the kinds needs it yet.
  virtual int32_t Prepare() { return 0; }
  // The referential actions after an update, and on a delete.
  virtual void CascadeUpdate(uint32_t recID) = 0;
  virtual void CascadeDelete(uint32_t recID) = 0;

  virtual bool get_IsEnabled() const = 0;
  virtual void put_IsEnabled(bool enabled) = 0;
  virtual EConstraintKind get_Kind() const = 0;
  virtual EConstraintLevel get_Level() const = 0;
  virtual bool get_IsTemporary() const = 0;
  virtual bool get_IsCompound() const = 0;
  virtual String const& get_Name() const = 0;
  virtual void put_Name(String const& name) = 0;
  virtual void put_Name(char16_t const* name) = 0;

  // Fields by position from 1; null outside 1..count. No reference added.
  virtual I_FieldEx* get_Field(uint16_t position) const = 0;
  virtual void put_Field(uint16_t position, I_FieldEx* field) = 0;
  virtual uint16_t get_FieldCount() const = 0;
  virtual bool UsesField(I_Field const* field) const = 0;
  virtual bool UsesLink(I_Link const* link) const = 0;
  // The foreign key's link; null for the other kinds.
  virtual smart_ptr<I_Link> get_Link() const = 0;
  // The index that enforces the constraint; null for the check kinds. No
  // reference added.
  virtual I_Index* get_Index() const = 0;

  // Run when the constraint joins a table that already holds records.
  virtual void CheckExistingRecords() = 0;
  // Run before the table removes the constraint (may refuse), and after it
  // has added it.
  virtual void OnDetach() = 0;
  virtual void OnAttach() = 0;
};

// A table's list of constraints, kept in kind order (a primary key first).
class I_Constrainable : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Constrainable;

  virtual uint16_t get_ConstraintCount() const = 0;
  // Position from 1; null outside. No reference added.
  virtual I_Constraint* get_ConstraintAt(uint16_t position) const = 0;
  // Names compare without regard to case; null when none bears the name.
  virtual I_Constraint* get_ConstraintByName(String const& name) const = 0;
  // Whether a new constraint of this table may take the name: no
  // constraint of the table bears it (nor, for a table of a database, one
  // of another table).
  virtual bool get_IsConstraintNameFree(String const& name) const { return !get_ConstraintByName(name); }
  // While suspended, the fields' own index and unique flags add no
  // constraints of their own.
  virtual void put_SuspendConstraints(bool suspend) = 0;
  // Names an unnamed constraint, refuses a second primary key or a name in
  // use, lists the constraint in kind order and attaches it.
  virtual void AddConstraint(smart_ptr<I_Constraint> constraint) = 0;
  // Detaches (which may refuse) and unlists it.
  virtual void RemoveConstraint(I_Constraint* constraint) = 0;
  // A constraint of the list took another name.
  virtual void ConstraintRenamed() {}
};

}  // namespace tqr
