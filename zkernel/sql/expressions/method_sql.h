// The method of a calculated field written in SQL: it keeps the expression
// text, compiles it against the field's table into an expression tree when
// first needed, and evaluates the tree into the field's value for a record.
// A text that does not compile leaves the method without a tree: it then
// computes NULL, and each failed compilation is logged as a warning.
//
// Formulas may read other calculated fields; one that comes back to itself,
// however long the way, fails its evaluation with xMethodError instead of
// recursing without end.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_Table;
class I_TableEx;

// The text-keeping part of a method, and its flags word (1 at construction),
// which only the field classes interpret.
class Method_Imp : public UnknownImpl<I_Method> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  String const& get_Text() const override { return mText; }
  // Assigns the text and drops what was compiled of the old one.
  void put_Text(String const& text) override;
  uint32_t get_Flags() const { return mFlags; }
  void put_Flags(uint32_t flags) { mFlags = flags; }

  virtual void DropExpression() = 0;

 protected:
  explicit Method_Imp(String text) : mText(std::move(text)) {}

  String mText;

 private:
  uint32_t mFlags = 1;
};

class Method_SQL final : public Method_Imp {
 public:
  // The kind under which the field registers what its formula uses.
  static constexpr int32_t kMethodExpressionUse = 8;

  // `expression` may be null: the text then compiles when first needed.
  Method_SQL(smart_ptr<I_ENode> expression, String text);

  // Keeps the object's table face (not counted: the table owns the field).
  void put_Table(I_Unknown* object);
  I_TableEx* get_Table() const { return mTable; }
  I_Field* get_Field() const { return mField; }
  I_ENode* get_Expression() const { return mExpression.get(); }

  // Compiles the text; errors are logged and then pass to the caller.
  bool Compile();
  // Compiles when there is no tree yet, swallowing a failure (logged).
  bool get_IsCompiled();
  // 1 without a tree, else the tree's.
  int32_t get_Stability();
  void DropExpression() override;
  // The tree forgets the values it loaded.
  void ResetLoaded();
  bool UsesField(I_Field const* field) const;
  void put_ValueSource(void* source);
  // The printed tree when its stability is below `level`; empty without a tree.
  String get_TextBelowStability(int32_t level);
  // The record's value into `value`; NULL without a tree. Throws xMethodError
  // when the formula reaches itself again through other calculated fields.
  void EvaluateInto(uint32_t record, I_Value& value);
  // Registers the field as the consumer of what the formula uses. A tree
  // that comes back to the field is dropped (a warning tells it).
  void put_Field(I_Field* field);
  // Throws xMethodError ERR_METHOD_BAD_EXPRESSION when the formula, compiled
  // or not yet, reads its own field, itself or through other formulas of the
  // table; what a new calculated field checks before it is kept.
  void CheckDoesNotReadItself() const;

  // I_Method
  void CalculateValue(uint32_t recID, I_Value& value) override { EvaluateInto(recID, value); }
  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  // Refused with xDBError ERR_DB_READ_ONLY, before anything changes, for a
  // stored field of a read-only schema. A text that does not compile is
  // refused too, and the old text and tree stay. A stored field's new text
  // goes to the schema.
  void put_Text(String const& text) override;
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override;
  String get_DeterministicNodeText(int32_t level) const override;
  bool get_IsDirty() const override;
  // The values the tree loaded are read again.
  void Recalculate() override { ResetLoaded(); }
  void AttachToField(I_Field* field) override { put_Field(field); }

 private:
  bool TryCompile();
  void WarnIfNotCompiled() const;
  void RegisterUsed(std::vector<smart_ptr<I_Goods>> goods);

  smart_ptr<I_ENode> mExpression;
  // A tree keeps the values it read: the threads of the parallel diagnose,
  // which run without the engine lock, evaluate it one at a time. Rings are
  // refused, so a formula waiting on another never waits on itself.
  std::mutex mEvaluation;
  I_TableEx* mTable = nullptr;
  I_Field* mField = nullptr;
  // What the formula uses while its field is not known yet.
  std::vector<smart_ptr<I_Goods>> mPendingGoods;
  bool mEvaluating = false;
};

// A new method over `text` for a field of `table`, compiled when it can be
// (a failure leaves it uncompiled); fits SetFieldMethodFactory.
smart_ptr<I_Method> MakeSqlMethod(I_Table* table, String const& text);

// True when the tree reads `field`, itself or through the formulas of the
// calculated fields of `table` that it reads (those not compiled yet are
// compiled for the question alone).
bool FormulaReadsField(I_ENode& tree, I_Field const* field, I_Table const& table);

}  // namespace tqr
