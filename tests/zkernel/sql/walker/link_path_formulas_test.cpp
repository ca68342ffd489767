// Formula texts with link paths ("ptr->name", "fk->name", "t.c->x") compiled
// for a table on disk and evaluated over the tables they reach: through a
// pointer field, a link on values and a binary link, with NULL pointers,
// missing targets and NULL values at the end; star paths and paths that name
// nothing are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

class LinkPathFormulas : public test::LinkedTablesTest {
 protected:
  smart_ptr<I_ENode> Compile(char16_t const* text) {
    std::vector<I_Goods*> goods;
    return CompileTableExpression(*children, goods, String(text));
  }

  // The node's text for children 1 to 4, "NULL" for NULL.
  static std::vector<std::string> Texts(I_ENode& node) {
    std::vector<std::string> texts;
    for (uint32_t record = 1; record <= 4; ++record) {
      String const text = node.get_String(record, -1);
      texts.push_back(node.get_IsNull() ? "NULL" : text.isEmpty() ? "" : text.getBufferUtf8());
    }
    return texts;
  }
};

TEST_F(LinkPathFormulas, PathsReadTheLinkedRecordAndNullWhereNoneIsReached) {
  struct Case {
    char16_t const* text;
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      // Child 2's pointer is NULL, parent 2's name is NULL.
      {u"ptr->name", {"ann", "NULL", "NULL", "cy"}},
      {u"ptr->price * 2", {"5", "NULL", "NULL", "20"}},
      {u"ptr->price + ptr->price", {"5", "NULL", "NULL", "20"}},
      {u"children.ptr->name", {"ann", "NULL", "NULL", "cy"}},
      {u"pid->name", {"ann", "NULL", "NULL", "cy"}},
      {u"fk->name", {"ann", "NULL", "NULL", "cy"}},
      {u"fk->price * 2", {"5", "NULL", "NULL", "20"}},
      // Only children 1 and 3 are linked.
      {u"bl->name", {"ann", "NULL", "NULL", "NULL"}},
      {u"upper(ptr->name)", {"ANN", "NULL", "NULL", "CY"}},
      {u"ptr->name || '/' || label", {"ann/a", "NULL", "NULL", "NULL"}},
      {u"COALESCE(ptr->name, label)", {"ann", "b", "c", "cy"}},
      {u"ptr->name IS NULL", {"0", "1", "1", "0"}},
      {u"ptr->price > 5", {"0", "NULL", "NULL", "1"}},
      {u"CASE WHEN fk->name = ptr->name THEN 'same' ELSE 'other' END", {"same", "other", "other", "same"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node;
    ASSERT_EQ(ErrorOf([&] { node = Compile(c.text); }), 0u);
    ASSERT_TRUE(node);
    EXPECT_EQ(Texts(*node), c.expected);
  }
}

TEST_F(LinkPathFormulas, APathAloneBecomesAPointedFieldOfTheTargetsType) {
  struct Case {
    char16_t const* text;
    I_ENode::ResultType type;
    uint32_t links;
  };
  Case const cases[] = {
      {u"ptr->name", I_ENode::kResult_STRING, 1},
      {u"ptr->price", I_ENode::kResult_DOUBLE, 1},
      {u"fk->id", I_ENode::kResult_INT, 1},
      {u"bl->name", I_ENode::kResult_STRING, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text);
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(node.get());
    ASSERT_TRUE(pointed);
    EXPECT_EQ(node->get_ResultType(), c.type);
    ASSERT_TRUE(pointed->get_Links());
    EXPECT_EQ(pointed->get_Links()->get_Count(), c.links);
  }
  EXPECT_DOUBLE_EQ(Compile(u"ptr->price")->get_Double(4), 10.0);
  EXPECT_EQ(Compile(u"fk->id")->get_LLong(3), 2);
}

TEST_F(LinkPathFormulas, StarPathsAndPathsThatNameNothingAreRefused) {
  struct Case {
    char16_t const* text;
    uint32_t error;
  };
  Case const cases[] = {
      // Every field of the parent is no one value.
      {u"ptr->*", ERR_FEATURE_NOT_SUPPORTED},
      {u"ptr->**", ERR_FEATURE_NOT_SUPPORTED},
      {u"children.ptr->*", ERR_FEATURE_NOT_SUPPORTED},
      {u"upper(ptr->*)", ERR_FEATURE_NOT_SUPPORTED},
      {u"ptr->nothing", ERR_FIELD_NOT_FOUND},
      // The name is a value, not a step to another table.
      {u"ptr->name->id", ERR_LINK_NOT_FOUND},
      {u"nothing->name", ERR_DB_IDENTIFIER_NOT_FOUND},
      {u"label->name", ERR_LINK_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { Compile(c.text); }), c.error);
  }
  // Not a formula at all.
  for (char16_t const* text : {u"ptr->", u"ptr->->name", u"->name"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    smart_ptr<I_ENode> node;
    EXPECT_EQ(ErrorOf([&] { node = Compile(text); }), 0u);
    EXPECT_FALSE(node);
  }
}

TEST_F(LinkPathFormulas, AStepThatReachesSeveralRecordsIsRefusedWhenRead) {
  LinkExOf(bl.get())->LinkRecords(LinkPair{3, 1});
  smart_ptr<I_ENode> node = Compile(u"upper(bl->name)");
  ASSERT_TRUE(node);
  EXPECT_EQ(ErrorOf([&] { node->get_String(1, -1); }), ERR_METHOD_OUT_OF_RANGE);
  EXPECT_EQ(std::string(node->get_String(3, -1).getBufferUtf8()), "") << "parent 2's name is NULL";
  EXPECT_TRUE(node->get_IsNull());
}

TEST_F(LinkPathFormulas, APointerToARecordThatIsGoneReadsNull) {
  // Written as a crash would leave it: past the parents' records.
  smart_ptr<I_Value> dangling = ptr->get_Value()->Clone(false);
  dangling->put_ULong(9);
  ptr->WriteValueFrom(1, *dangling);
  smart_ptr<I_ENode> node = Compile(u"ptr->name");
  ASSERT_TRUE(node);
  EXPECT_EQ(Texts(*node), (std::vector<std::string>{"NULL", "NULL", "NULL", "cy"}));
  // Parent 3 deleted: child 4's pointer follows the field's rule, and the
  // path reads no deleted record either way.
  ASSERT_TRUE(TableEx(*parents).put_RecID(3));
  TableEx(*parents).DeleteRecord();
  EXPECT_EQ(Texts(*node), (std::vector<std::string>{"NULL", "NULL", "NULL", "NULL"}));
}

// Over a link on values and a binary link, which keep their tables when the
// database opens again (a pointer field's path after a reopen is tested with
// the field).
TEST_F(LinkPathFormulas, ACalculatedFieldOverAPathReadsThroughItAlsoAfterTheDatabaseOpensAgain) {
  AddFormula(*children, u"parentName", kTypeString, u"upper(fk->name)");
  AddFormula(*children, u"twicePrice", kTypeString, u"round(fk->price * 2)");
  AddFormula(*children, u"linkedName", kTypeString, u"bl->name || '!'");
  Reopen();
  struct Case {
    char16_t const* field;
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      {u"parentName", {"ANN", "NULL", "NULL", "CY"}},
      {u"twicePrice", {"5", "NULL", "NULL", "20"}},
      {u"linkedName", {"ann!", "NULL", "NULL", "NULL"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.field).getBufferUtf8());
    I_Field* field = TableEx(*children).FindField(String(c.field));
    ASSERT_TRUE(field);
    auto* fieldEx = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    std::vector<std::string> texts;
    for (uint32_t record = 1; record <= 4; ++record) {
      ASSERT_EQ(ErrorOf([&] { fieldEx->ReadValueInto(record, *value); }), 0u);
      String const text = value->get_String(-1);
      texts.push_back(value->get_IsNull() ? "NULL" : text.getBufferUtf8());
    }
    EXPECT_EQ(texts, c.expected);
  }
}

}  // namespace
}  // namespace tqr
