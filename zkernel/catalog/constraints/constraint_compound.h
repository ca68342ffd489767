// The constraints over a compound index of a table: a plain compound index,
// which checks nothing and only owns its index, and a compound unique key,
// which refuses a second record with the same values in all the index's
// fields. A key with a NULL part is no key: any number of records may hold
// one. Both are table level. The index is the table's; the constraint fills
// it when it joins a table that holds records, and takes it out of the table
// when it leaves.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/constraints/constraint_imp.h"

namespace tqr {

class I_Database;
class Index_Imp;
class Index_String;
class I_TableEx;

class Constraint_Compound_Imp : public Constraint_Imp {
 public:
  bool Diagnose(I_OStream*, uint32_t, Node_Explain*) override { return true; }
  bool get_IsCompound() const override { return true; }

  // The index's fields, in index order.
  I_FieldEx* get_Field(uint16_t position) const override;
  void put_Field(uint16_t, I_FieldEx*) override {}
  uint16_t get_FieldCount() const override;
  bool UsesField(I_Field const* field) const override;
  I_Index* get_Index() const override { return mIndex.get(); }

  // Fills the index from the records; on failure the index leaves the table.
  void CheckExistingRecords() override;
  void OnDetach() override;

  // The table moved the index into another object (its file follows its
  // place in the table's list).
  void put_Index(smart_ptr<I_Index> index) { mIndex = std::move(index); }

 protected:
  Constraint_Compound_Imp(String name, smart_ptr<I_Index> index, bool temporary);

  Index_Imp* Paged() const;
  // The table of the index's first field, no reference added.
  I_TableEx* Table() const;
  I_TableEx* OwnerTable() const override { return Table(); }
  // A new key of the current record's values; for an update of record
  // `updated` (not 0) the stored fields not changed are read from it.
  smart_ptr<I_Value> CurrentKey(uint32_t updated) const;
  // False when the checks are skipped: disabled, or the index holds no key.
  // A thrown-out index is made again first, so that the check sees every key.
  bool IndexReady();
  // Every record's key into the emptied index.
  void Fill();
  // The key of every record, in record order.
  void ForEachRecordKey(std::function<void(I_Value const&, uint32_t)> const& visit) const;

 private:
  smart_ptr<I_Index> mIndex;
};

class Constraint_Index_Compound final : public Constraint_Compound_Imp {
 public:
  Constraint_Index_Compound(String name, smart_ptr<I_Index> index, bool temporary)
      : Constraint_Compound_Imp(std::move(name), std::move(index), temporary) {}

  EConstraintKind get_Kind() const override { return kConstraint_Index; }
};

class Constraint_Unique_Compound final : public Constraint_Compound_Imp {
 public:
  Constraint_Unique_Compound(String name, smart_ptr<I_Index> index, bool temporary)
      : Constraint_Compound_Imp(std::move(name), std::move(index), temporary) {}

  EConstraintKind get_Kind() const override { return kConstraint_Unique; }
  void CheckInsert() override;
  void CheckUpdate(uint32_t recID) override;
  void CheckUpdateAll(I_Set const* records) override;
  uint32_t FindDuplicate() override;
  void CheckExistingRecords() override;

 private:
  // "table.index", as the violation names its object.
  [[noreturn]] void Violation() const;
  // The first record holding the key, 0 for none. A key of a text index
  // keeps only the first units of a long text: there the first record other
  // than `except` whose whole values are the key's.
  uint32_t FirstHolder(I_Value const& key, uint32_t except = 0) const;
  // The index when its keys may be texts, else null.
  Index_String* Texts() const;
};

// The constraint that owns a compound index of a table, not yet added to it.
smart_ptr<I_Constraint> MakeCompoundConstraint(String const& name, smart_ptr<I_Index> index, bool unique,
                                               bool temporary);

// The compound index of the table by name, when it is one of the table's;
// null otherwise.
smart_ptr<I_Index> FindCompoundIndexOfTable(I_Database& database, String const& name, I_TableEx const& table);

}  // namespace tqr
