// Re-pointing a condition to another table: field references find their
// field's counterpart by id and identity, predicates that keep field state
// rebind it, and a table without the field leaves the reference as it was.
#include "zkernel/sql/predicates/table_rebind.h"

#include <gtest/gtest.h>

#include "../expressions/fields/field_tables.h"
#include "test_predicates.h"
#include "zkernel/sql/expressions/constants/enode_number.h"

namespace tqr {
namespace {

class TableRebind : public test::FieldTablesTest {
 protected:
  // A table with the columns a (LLong) and b (Double) and one record a = value.
  smart_ptr<I_Table> TableWith(char16_t const* name, int64_t value) {
    smart_ptr<I_Table> table = NewTable(name);
    I_FieldEx* a = AddField(*table, u"a", kTypeLLong);
    AddField(*table, u"b", kTypeDouble);
    table->SetBlank(kValueAccess_ForAdd);
    a->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(value);
    table->AddRecord();
    return table;
  }
  static I_FieldEx* FieldOf(I_Table& table, uint16_t position) {
    return static_cast<I_FieldEx*>(table.get_Field(position)->QueryInterface(kIID_FieldEx));
  }
};

// Reports whether it was asked to rebind, and counts its search-state resets.
class RebindingPred final : public ENode_Pred {
 public:
  explicit RebindingPred(smart_ptr<I_ENode> operand) : ENode_Pred(std::move(operand)) {}
  RebindingPred(RebindingPred const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RebindingPred(*this)); }
  bool RebindToTable(I_Table* table) override {
    mTable = table;
    return true;
  }
  void ResetSearchState() override { ++mResets; }
  I_Table* mTable = nullptr;
  int mResets = 0;
};

TEST_F(TableRebind, AFieldReferenceFindsItsCounterpart) {
  smart_ptr<I_Table> first = TableWith(u"first", 1);
  smart_ptr<I_Table> second = TableWith(u"second", 2);
  smart_ptr<ENode_Field> reference = MakeFieldNode(nullptr, FieldOf(*first, 1), kTriggerReferencing_None);
  EXPECT_EQ(reference->get_LLong(1), 1);

  EXPECT_EQ(FindMatchingField(second.get(), reference.get()).get(), second->get_Field(1).get());
  EXPECT_EQ(reference->get_BoundField(), FieldOf(*first, 1)) << "finding changes nothing";
  EXPECT_EQ(RebindFieldToTable(second.get(), reference.get()), reference.get());
  EXPECT_EQ(reference->get_BoundField(), FieldOf(*second, 1));
  EXPECT_EQ(reference->get_LLong(1), 2) << "the reference reads the other table";
}

TEST_F(TableRebind, ATableWithoutTheFieldLeavesTheReference) {
  smart_ptr<I_Table> first = TableWith(u"first", 1);
  smart_ptr<I_Table> other = NewTable(u"other");
  AddField(*other, u"a", kTypeDouble);  // same id and name, another type
  AddField(*other, u"c", kTypeDouble);
  smart_ptr<ENode_Field> a = MakeFieldNode(nullptr, FieldOf(*first, 1), kTriggerReferencing_None);
  smart_ptr<ENode_Field> b = MakeFieldNode(nullptr, FieldOf(*first, 2), kTriggerReferencing_None);
  for (ENode_Field* reference : {a.get(), b.get()}) {
    I_FieldEx* const before = reference->get_BoundField();
    EXPECT_FALSE(FindMatchingField(other.get(), reference));
    EXPECT_EQ(RebindFieldToTable(other.get(), reference), nullptr);
    EXPECT_EQ(reference->get_BoundField(), before);
  }
  smart_ptr<I_ENode> constant(new ENode_Int(3));
  EXPECT_EQ(RebindFieldToTable(first.get(), constant.get()), nullptr) << "no field reference";
  EXPECT_TRUE(IsSameFieldIdentity(FieldOf(*first, 1), FieldOf(*first, 1)));
  EXPECT_FALSE(IsSameFieldIdentity(FieldOf(*first, 1), nullptr));
}

TEST_F(TableRebind, AWholeTreeIsRebound) {
  smart_ptr<I_Table> first = TableWith(u"first", 1);
  smart_ptr<I_Table> second = TableWith(u"second", 2);
  smart_ptr<I_ENode> reference = MakeFieldNode(nullptr, FieldOf(*first, 1), kTriggerReferencing_None);
  smart_ptr<RebindingPred> inner(new RebindingPred(reference));
  smart_ptr<test::NotPred> root(new test::NotPred(inner));
  RebindNodeToTable(second.get(), root.get(), nullptr);
  EXPECT_EQ(inner->mTable, second.get());
  EXPECT_EQ(inner->mResets, 1);
  EXPECT_EQ(static_cast<ENode_Field*>(reference.get())->get_BoundField(), FieldOf(*second, 1));
}

}  // namespace
}  // namespace tqr
