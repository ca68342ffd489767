// What a field compiles, for tests until the SQL layer compiles it: a method
// that computes a record's value from its id, and a default-expression
// compiler that knows integer sums of constants ("1 + 2") and field names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// A calculated value: the record id times a factor, NULL for the records a
// test names; its text and level are what a test gives.
class TestMethod final : public UnknownImpl<I_Method> {
 public:
  explicit TestMethod(String text, int32_t factor = 10, int32_t level = kDeterministic_Immutable)
      : mText(std::move(text)), mFactor(factor), mLevel(level) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
    return kTable;
  }

  void CalculateValue(uint32_t recID, I_Value& value) override {
    ++mCalculations;
    value.put_Long(static_cast<int32_t>(recID) * mFactor);
    for (uint32_t null : mNullRecords)
      if (null == recID) value.put_IsNull(true);
  }
  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  String const& get_Text() const override { return mText; }
  void put_Text(String const& text) override { mText = text; }
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override { return mLevel; }
  String get_DeterministicNodeText(int32_t) const override {
    return mLevel < 3 ? String(u"NOW()") : String();
  }
  bool get_IsDirty() const override { return mDirty; }
  void Recalculate() override { ++mRecalculations; }
  void AttachToField(I_Field* field) override { mField = field; }

  String mText;
  int32_t mFactor;
  int32_t mLevel;
  bool mEvaluating = false;
  bool mDirty = false;
  int mCalculations = 0;
  int mRecalculations = 0;
  I_Field* mField = nullptr;
  std::vector<uint32_t> mNullRecords;
};

// A compiled default expression: a constant, or a reference to a field.
class TestExpression final : public UnknownImpl<I_TableExpression> {
 public:
  TestExpression(int32_t constant, bool readsField) : mConstant(constant), mReadsField(readsField) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return mReadsField; }
  void EvaluateInto(I_Value& value) const override { value.put_Long(mConstant); }

 private:
  int32_t mConstant;
  bool mReadsField;
};

// "a + b + ..." of integers is a constant; a name of a field of the table
// reads that field; anything else is a compiler error.
inline smart_ptr<I_TableExpression> CompileTestExpression(I_Table* table, String const& text,
                                                          std::vector<smart_ptr<I_Unknown>>& readObjects) {
  std::string source = text.getBufferUtf8();
  if (table)
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
      if (table->get_Field(i)->get_Name() == text)
        return smart_ptr<I_TableExpression>(new TestExpression(0, true));
  int32_t sum = 0;
  size_t at = 0;
  while (at < source.size()) {
    while (at < source.size() && (source[at] == ' ' || source[at] == '+')) ++at;
    size_t end = at;
    while (end < source.size() && source[end] >= '0' && source[end] <= '9') ++end;
    if (end == at) throw xException(ERR_FIELD_WRONG_DEFAULT_EXPRESSION, "not a sum of integers");
    sum += std::stoi(source.substr(at, end - at));
    at = end;
    while (at < source.size() && source[at] == ' ') ++at;
  }
  // What the expression "reads": one object per compilation.
  readObjects.push_back(smart_ptr<I_Unknown>(new PropertyContainer()));
  return smart_ptr<I_TableExpression>(new TestExpression(sum, false));
}

// Installs the test compiler for a scope.
class TestExpressionScope {
 public:
  TestExpressionScope() : mPrevious(SetTableExpressionCompiler(&CompileTestExpression)) {}
  ~TestExpressionScope() { SetTableExpressionCompiler(mPrevious); }
  TestExpressionScope(TestExpressionScope const&) = delete;
  TestExpressionScope& operator=(TestExpressionScope const&) = delete;

 private:
  TableExpressionCompiler mPrevious;
};

}  // namespace tqr::test
