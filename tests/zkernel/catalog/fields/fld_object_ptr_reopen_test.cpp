// A pointer field of a database on disk after the database opens again: the
// field points at its target, the database and both tables list its link
// once however often the database is opened, a formula reads through it and
// the deletion rules act on deletions of target records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "support/set_members.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Members;
using Ids = std::vector<uint32_t>;

class ObjectPtrReopenTest : public test::LinkedTablesTest {
 protected:
  ZObjectPtr& Pointer() {
    I_Field* field = TableEx(*children).FindField(String(u"ptr"));
    EXPECT_NE(field, nullptr);
    auto* pointer = dynamic_cast<ZObjectPtr*>(field);
    EXPECT_NE(pointer, nullptr);
    return *pointer;
  }

  // How often each list holds the pointer's link.
  struct Listings {
    int database = 0;
    int own = 0;
    int target = 0;
  };
  Listings CountListings() {
    I_Link const* link = static_cast<I_Link*>(&Pointer());
    Listings counts;
    for (uint32_t i = 1; i <= Ex().get_LinkCount(); ++i)
      if (Ex().get_Link(i).get() == link) ++counts.database;
    for (uint32_t i = 1; i <= TableEx(*children).get_LinkCount(); ++i)
      if (TableEx(*children).get_Link(i).get() == link) ++counts.own;
    for (uint32_t i = 1; i <= TableEx(*parents).get_LinkCount(); ++i)
      if (TableEx(*parents).get_Link(i).get() == link) ++counts.target;
    return counts;
  }

  // The stored pointer of each existing child, NULL as -1.
  std::vector<int64_t> ChildPointers() {
    ZObjectPtr& pointer = Pointer();
    smart_ptr<I_Value> value = pointer.get_Value()->Clone(false);
    std::vector<int64_t> pointers;
    for (uint32_t record = 1; record <= TableEx(*children).get_PhysicalRecordCount(); ++record) {
      if (!TableEx(*children).get_RecordExists(record)) continue;
      pointer.ReadValueInto(record, *value);
      pointers.push_back(value->get_IsNull() ? -1 : int64_t{value->get_ULong()});
    }
    return pointers;
  }
};

TEST_F(ObjectPtrReopenTest, TheFieldKeepsItsTargetAndIsListedOnceAfterEachOpen) {
  for (int open = 0; open <= 3; ++open) {
    SCOPED_TRACE("open " + std::to_string(open));
    if (open > 0) Reopen();
    ZObjectPtr& pointer = Pointer();
    EXPECT_EQ(pointer.get_Target().get(), parents.get());
    EXPECT_EQ(pointer.get_LinkName(), String(u"toParent")) << pointer.get_LinkName().getBufferUtf8();
    EXPECT_EQ(Ex().get_Link(String(u"toParent")).get(), static_cast<I_Link*>(&pointer));
    Listings const counts = CountListings();
    EXPECT_EQ(counts.database, 1);
    EXPECT_EQ(counts.own, 1);
    EXPECT_EQ(counts.target, 1);
  }
}

TEST_F(ObjectPtrReopenTest, ReadsAndSearchesThroughThePointerAfterReopen) {
  Reopen();
  ZObjectPtr& pointer = Pointer();
  EXPECT_EQ(ChildPointers(), (std::vector<int64_t>{1, -1, 2, 3}));
  EXPECT_EQ(Members(pointer.FindLinkedRight(1)), (Ids{1}));
  EXPECT_EQ(Members(pointer.FindLinkedRight(3)), (Ids{4}));
  EXPECT_EQ(Members(pointer.FindLinkedLeft(3)), (Ids{2}));
  EXPECT_EQ(Members(pointer.FindAllLinkedLeft()), (Ids{1, 2, 3}));
  // A new pointer is vouched for by the target.
  TableEx(*children).put_RecID(2);
  EXPECT_EQ(ErrorOf([&] { pointer.put_TargetValue(99); }), ERR_LINK_RESTRICT_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { pointer.put_TargetValue(3); }), 0u);
}

TEST_F(ObjectPtrReopenTest, AFormulaReadsThroughThePointerAfterReopen) {
  AddFormula(*children, u"parentName", kTypeString, u"upper(ptr->name)");
  Reopen();
  std::vector<I_Goods*> goods;
  smart_ptr<I_ENode> node = CompileTableExpression(*children, goods, String(u"ptr->name"));
  ASSERT_TRUE(node);
  I_Field* stored = TableEx(*children).FindField(String(u"parentName"));
  ASSERT_TRUE(stored);
  auto* storedEx = static_cast<I_FieldEx*>(stored->QueryInterface(kIID_FieldEx));
  smart_ptr<I_Value> value = stored->get_Value()->Clone(false);
  std::vector<std::string> compiled, calculated;
  for (uint32_t record = 1; record <= 4; ++record) {
    String const text = node->get_String(record, -1);
    compiled.push_back(node->get_IsNull() ? "NULL" : text.getBufferUtf8());
    ASSERT_EQ(ErrorOf([&] { storedEx->ReadValueInto(record, *value); }), 0u);
    calculated.push_back(value->get_IsNull() ? "NULL" : value->get_String(-1).getBufferUtf8());
  }
  EXPECT_EQ(compiled, (std::vector<std::string>{"ann", "NULL", "NULL", "cy"}));
  EXPECT_EQ(calculated, (std::vector<std::string>{"ANN", "NULL", "NULL", "CY"}));
}

TEST_F(ObjectPtrReopenTest, ADroppedPointerFieldLeavesNoLinkItemBehind) {
  TableEx(*children).DropField(smart_ptr<I_Field>(TableEx(*children).FindField(String(u"ptr"))));
  EXPECT_EQ(Ex().get_Link(String(u"toParent")).get(), nullptr);
  test::WarningsCollector warnings;
  Reopen();
  EXPECT_EQ(warnings.Entries(), std::vector<std::string>{}) << "an item of no field was read at open";
  EXPECT_EQ(Ex().get_Link(String(u"toParent")).get(), nullptr);
  EXPECT_EQ(TableEx(*children).FindField(String(u"ptr")), nullptr);
  EXPECT_EQ(TableEx(*parents).get_LinkCount(), 2u) << "the link on values and the binary link";
}

struct RuleCase {
  char const* label;
  EOnDeletion rule;
  uint32_t error;                 // of deleting parent 1
  std::vector<int64_t> pointers;  // of the children left
  uint32_t parentsLeft;
};

class ObjectPtrReopenRules : public ObjectPtrReopenTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ObjectPtrReopenRules, TheDeletionRuleActsAfterReopen) {
  RuleCase const& c = GetParam();
  SCOPED_TRACE(c.label);
  Pointer().put_OnDelete(c.rule);
  // The binary link would refuse the deletion of a linked parent.
  LinkExOf(bl.get())->UnlinkRecords(LinkPair{1, 1});
  Reopen();
  EXPECT_EQ(Pointer().get_OnDelete(), c.rule);
  I_TableEx& target = TableEx(*parents);
  ASSERT_TRUE(target.put_RecID(1));
  EXPECT_EQ(ErrorOf([&] { target.DeleteRecord(); }), c.error);
  EXPECT_EQ(target.get_RecordCount(), c.parentsLeft);
  EXPECT_EQ(ChildPointers(), c.pointers);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ObjectPtrReopenRules,
    ::testing::Values(RuleCase{"set null", kOnDelete_SetNull, 0, {-1, -1, 2, 3}, 2},
                      RuleCase{"cascade", kOnDelete_Cascade, 0, {-1, 2, 3}, 2},
                      RuleCase{
                          "restrict", kOnDelete_Restrict, ERR_LINK_RESTRICT_VIOLATION, {1, -1, 2, 3}, 3}),
    [](::testing::TestParamInfo<RuleCase> const& param) {
      std::string name = param.param.label;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
}  // namespace tqr
