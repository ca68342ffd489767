// Check constraints: an SQL truth expression over the table's current
// record that must not be false. The expression comes compiled, either as
// an expression node or as a table expression; a NULL (unknown) result
// passes, as only a false one refuses. A check registers as a consumer of
// what its expression reads, so that those objects know it depends on them.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/nodes/i_enode.h"

namespace tqr {

class I_TableEx;

// The expression of a check, however it was compiled.
struct CheckExpression {
  smart_ptr<I_ENode> mNode;
  smart_ptr<I_TableExpression> mCompiled;
  String mText;
};

// The evaluation shared by the one-field and the many-field check.
class Constraint_Check_Imp {
 public:
  Constraint_Check_Imp(CheckExpression expression, I_TableEx* table)
      : mExpression(std::move(expression)), mTable(table) {}
  virtual ~Constraint_Check_Imp() = default;
  Constraint_Check_Imp(Constraint_Check_Imp const&) = delete;
  Constraint_Check_Imp& operator=(Constraint_Check_Imp const&) = delete;

  String const& get_CheckText() const { return mExpression.mText; }
  // The same condition in other words (a field it reads took a new name):
  // the compiled form stays, the text is stored as the definition. Refused
  // with xDBError ERR_DB_READ_ONLY for a stored check of a read-only schema.
  void put_CheckText(String const& text);
  I_TableEx* get_CheckTable() const { return mTable; }

  // The kind by which what a check reads knows it: a sequence refuses to
  // go while a check draws from it, as the check would draw from nothing.
  static constexpr int32_t kConsumerKind = 9;

 protected:
  // False only when the expression answers false for the record (0: the
  // current record).
  bool Holds(uint32_t record, std::vector<I_FieldEx*> const& reads) const;
  void Refuse(String const& constraintName) const;
  // Every record, in record order; the fields read go back to the current
  // record afterwards.
  void CheckAllRecords(String const& constraintName, std::vector<I_FieldEx*> const& reads) const;
  // The check's schema part, where its text is stored.
  virtual Constraint_Imp& get_Storable() = 0;

 private:
  CheckExpression mExpression;
  // The table owns its constraints: not counted.
  I_TableEx* mTable;
};

// A check that reads one field, or none (then it concerns every field).
class Constraint_Check final : public UnknownJoined<Constraint_Imp_1, Consumer_Imp>,
                               public Constraint_Check_Imp {
 public:
  Constraint_Check(String name, EConstraintLevel level, I_FieldEx* field, CheckExpression expression,
                   I_TableEx* table, bool temporary);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  EConstraintKind get_Kind() const override { return kConstraint_Check; }
  void CheckInsert() override;
  void CheckUpdate(uint32_t) override { CheckInsert(); }
  void CheckExistingRecords() override;
  bool UsesField(I_Field const* field) const override;
  // A check is enforced by no index.
  I_Index* get_Index() const override { return nullptr; }
  int32_t get_ConsumerKind() const override { return kConsumerKind; }
  String get_ConsumerName() const override;

 protected:
  void StoreOwnDefinition() override;
  I_TableEx* OwnerTable() const override {
    return get_CheckTable() ? get_CheckTable() : Constraint_Imp_1::OwnerTable();
  }
  Constraint_Imp& get_Storable() override { return *this; }

 private:
  std::vector<I_FieldEx*> Reads() const;
};

// A check that reads two or more fields.
class Constraint_Check_N final : public UnknownJoined<Constraint_Imp_N, Consumer_Imp>,
                                 public Constraint_Check_Imp {
 public:
  Constraint_Check_N(String name, EConstraintLevel level, std::vector<smart_ptr<I_FieldEx>> fields,
                     CheckExpression expression, I_TableEx* table, bool temporary);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  EConstraintKind get_Kind() const override { return kConstraint_Check; }
  void CheckInsert() override;
  void CheckUpdate(uint32_t) override { CheckInsert(); }
  void CheckExistingRecords() override;
  int32_t get_ConsumerKind() const override { return kConsumerKind; }
  String get_ConsumerName() const override;

 protected:
  void StoreOwnDefinition() override;
  I_TableEx* OwnerTable() const override {
    return get_CheckTable() ? get_CheckTable() : Constraint_Imp_N::OwnerTable();
  }
  Constraint_Imp& get_Storable() override { return *this; }

 private:
  std::vector<I_FieldEx*> Reads() const;
};

}  // namespace tqr
