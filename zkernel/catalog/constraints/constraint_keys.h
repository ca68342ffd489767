// The one-field key constraints: primary key, unique key, plain index and
// foreign key. A key is checked through its field's own index; attaching a
// key marks the column indexed and unique, and a key that cannot be
// enforced over the records already there leaves the field as it found it.
#pragma once

#include <cstdint>

#include "zkernel/catalog/constraints/constraint_imp.h"

namespace tqr {

// What a primary key and a unique key share: the skip rules, the dependent
// links, switching the index with the enabled flag, and the field's state
// before attaching.
class Constraint_Key_1 : public Constraint_Imp_1, public DependableFromLink {
 public:
  void CheckDelete(uint32_t recID) override { CheckDeletionAllowed(recID); }
  uint32_t FindDuplicate() override;
  void CascadeUpdate(uint32_t recID) override { CascadeUpdateLinks(recID); }
  void CascadeDelete(uint32_t recID) override { CascadeDeleteLinks(recID); }
  void put_IsEnabled(bool enabled) override;

 protected:
  Constraint_Key_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary);

  // False when the check is skipped (disabled, or an identity field);
  // otherwise a calculated field has computed its current value, for an
  // update of record `updated` (not 0) from that record's unchanged values.
  bool PrepareCheck(uint32_t updated = 0);
  // Remembers the field's nullable, indexed and unique flags.
  void RememberField();
  void MarkColumnUnique();
  // Takes back the marks of MarkColumnUnique, so that the records can be
  // searched before the unique index exists.
  void UnmarkColumn();
  // Puts back the remembered flags after a failed index build.
  void UndoAttach();
  // Whether another one-field key of `kind` on the table uses the field.
  bool OtherKeyUsesField(EConstraintKind kind) const;

 private:
  // The column's index flags while the key is disabled.
  uint16_t mDisabledFlags = 0;
  bool mAttached = false;
  bool mWasNullable = false;
  bool mWasIndexed = false;
  bool mWasUnique = false;
};

class Constraint_PrimaryKey_1 final : public Constraint_Key_1 {
 public:
  Constraint_PrimaryKey_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
      : Constraint_Key_1(std::move(name), level, field, temporary) {}

  EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }
  void CheckInsert() override;
  void CheckUpdate(uint32_t recID) override;
  void CheckUpdateAll(I_Set const* records) override;
  void CheckExistingRecords() override;
  void OnAttach() override;
  void OnDetach() override;

 private:
  [[noreturn]] void Violation() const;
};

// Any number of NULLs may share a unique key.
class Constraint_Unique final : public Constraint_Key_1 {
 public:
  Constraint_Unique(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
      : Constraint_Key_1(std::move(name), level, field, temporary) {}

  EConstraintKind get_Kind() const override { return kConstraint_Unique; }
  void CheckInsert() override;
  void CheckUpdate(uint32_t recID) override;
  void CheckUpdateAll(I_Set const* records) override;
  void CheckExistingRecords() override;
  void OnAttach() override;
  void OnDetach() override;

 private:
  [[noreturn]] void Violation() const;
};

// An index on the field; it checks nothing.
class Constraint_Index final : public Constraint_Imp_1 {
 public:
  Constraint_Index(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
      : Constraint_Imp_1(std::move(name), level, field, temporary) {}

  EConstraintKind get_Kind() const override { return kConstraint_Index; }
  void CheckExistingRecords() override;
  void OnDetach() override;
};

// A reference from the pointer field of one table to the key of another
// (or the same) table, implemented by a link that the key's constraint
// knows as a dependent.
class Constraint_ForeignKey final : public Constraint_Imp_1 {
 public:
  // `referenced` is the key's primary key or unique constraint.
  Constraint_ForeignKey(String name, EConstraintLevel level, I_FieldEx* pointerField,
                        smart_ptr<I_ReferentialLink> link, smart_ptr<I_Constraint> referenced,
                        bool temporary);

  EConstraintKind get_Kind() const override { return kConstraint_ForeignKey; }
  void CheckInsert() override;
  void CheckUpdate(uint32_t recID) override;
  bool UsesLink(I_Link const* link) const override;
  smart_ptr<I_Link> get_Link() const override;
  void OnAttach() override;
  void OnDetach() override;

  // The key bears its link's name, which the link stores: a renamed link
  // renames its key, as the next open names it.
  void FollowLinkName(String const& name) { TakeName(name); }

  I_Constraint* get_ReferencedConstraint() const { return mReferenced.get(); }
  // True when the referenced key lies in the referencing table.
  bool get_IsSelfReference() const { return mSelfReference; }

 protected:
  void StoreDefinition() override;

 private:
  DependableFromLink* Referenced() const;

  smart_ptr<I_ReferentialLink> mLink;
  smart_ptr<I_Constraint> mReferenced;
  bool mSelfReference;
};

}  // namespace tqr
