// The link carrier a link's name resolves to, and COUNT_LINKED over a real
// binary link: the names it takes, the tables it accepts, the direction word
// and the counts for the current record, a given record and a join row.
#include "zkernel/sql/functions/links/enode_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_tables.h"
#include "support/error_of.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"

namespace tqr {
namespace {

using LinkFunctions = test::LinkTablesTest;

smart_ptr<ENode_Link_Count> Count(std::vector<smart_ptr<I_ENode>> arguments) {
  return test::LinkTablesTest::Make<ENode_Link_Count>(std::move(arguments));
}

TEST_F(LinkFunctions, ALinksNameResolvesToACarrierOfTheLink) {
  smart_ptr<ENode_Field_Desc> name(new ENode_Field_Desc(String(u"owns")));
  smart_ptr<I_ENode> resolved = name->Preprocess_alg(&StatementOver({mLefts}));
  auto* carrier = dynamic_cast<ENode_Link*>(resolved.get());
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->get_Link(), mLink.get());
  EXPECT_EQ(carrier->get_SourceTable(), mLefts.get());
  EXPECT_EQ(carrier->get_TargetTable(), mRights.get());
  EXPECT_EQ(std::string(carrier->get_DisplayName()), "LINK");
  EXPECT_EQ(carrier->get_Category(), kFuncCat_Link);
  // Read as a value it is NULL.
  EXPECT_EQ(carrier->get_LLong(1), 0);
  EXPECT_TRUE(carrier->get_IsNull());
  EXPECT_EQ(carrier->Preprocess_alg(&StatementOver({mLefts})), nullptr);
  smart_ptr<I_Node> copy = carrier->Clone();
  auto* cloned = dynamic_cast<ENode_Link*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->get_Link(), mLink.get()) << "a carrier cannot find its link again";
}

TEST_F(LinkFunctions, CountLinkedCountsTheOtherTablesRecordsOfEachRecord) {
  struct Case {
    char const* mName;
    smart_ptr<I_Table> mSource;
    std::vector<smart_ptr<I_Table>> mStatement;
    std::vector<uint32_t> mCounts;  // of records 1 to 4
  };
  Case const cases[] = {
      {"from the left", mLefts, {mLefts}, {3, 2, 0, 0}},
      {"from the right", mRights, {mRights}, {1, 1, 1, 1}},
      {"without a statement table", mLefts, {}, {3, 2, 0, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Link_Count> node = Count({Name(c.mSource->get_Name().c_str()), Name(u"owns")});
    EXPECT_EQ(node->Preprocess_alg(&StatementOver(c.mStatement)), nullptr);
    EXPECT_EQ(node->get_TargetTable(), c.mSource == mLefts ? mRights.get() : mLefts.get());
    EXPECT_EQ(node->get_JoinIndex().mKind, c.mStatement.empty() ? JoinIndex::kNoTable : JoinIndex::kOneTable);
    for (uint32_t record = 1; record <= 4; ++record) {
      SCOPED_TRACE("record " + std::to_string(record));
      EXPECT_EQ(node->get_Long(record), static_cast<int32_t>(c.mCounts[record - 1]));
      EXPECT_FALSE(node->get_IsNull()) << "never NULL";
      EXPECT_EQ(node->get_LLong(record), c.mCounts[record - 1]);
      EXPECT_DOUBLE_EQ(node->get_Double(record), c.mCounts[record - 1]);
    }
    EXPECT_EQ(node->get_String(1, -1), String(std::to_string(c.mCounts[0]).c_str()));
  }
}

// A pointer field is a link as the others are: counted from its target, a
// record counts the records pointing at it; counted from the pointing
// table, a record counts 1 when it points somewhere.
TEST_F(LinkFunctions, CountLinkedCountsThePairsOfAPointerField) {
  smart_ptr<I_PropertyContainer> definition(new PropertyContainer());
  definition->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(mLefts.get()))));
  definition->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"pointsAt"))));
  AddField(*mRights, u"owner", kTypeObjectPtr, definition);
  smart_ptr<I_Link> pointer = mDatabase->get_Link(String(u"pointsAt"));
  ASSERT_TRUE(pointer);
  // Rights 1 and 2 point at left 1, right 3 at left 2, rights 4 and 5 nowhere.
  for (LinkPair pair : {LinkPair{1, 1}, LinkPair{1, 2}, LinkPair{2, 3}})
    LinkExOf(pointer.get())->LinkRecords(pair);

  struct Case {
    char const* mName;
    smart_ptr<I_Table> mSource;
    std::vector<smart_ptr<I_Table>> mStatement;
    std::vector<int32_t> mCounts;  // of records 1 to 4
  };
  Case const cases[] = {
      {"from the target", mLefts, {mLefts}, {2, 1, 0, 0}},
      {"from the pointing table", mRights, {mRights}, {1, 1, 1, 0}},
      {"from the target, without a statement table", mLefts, {}, {2, 1, 0, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Link_Count> node = Count({Name(c.mSource->get_Name().c_str()), Name(u"pointsAt")});
    EXPECT_EQ(node->Preprocess_alg(&StatementOver(c.mStatement)), nullptr);
    EXPECT_EQ(node->get_Link(), pointer.get());
    for (uint32_t record = 1; record <= 4; ++record) {
      SCOPED_TRACE("record " + std::to_string(record));
      EXPECT_EQ(node->get_Long(record), c.mCounts[record - 1]);
      EXPECT_FALSE(node->get_IsNull());
    }
  }
}

TEST_F(LinkFunctions, InAJoinTheRowsRecordOfTheSourceTableCounts) {
  smart_ptr<ENode_Link_Count> node = Count({Name(u"lefts"), Name(u"owns")});
  node->Preprocess_alg(&StatementOver({mOther, mLefts}));
  EXPECT_EQ(node->get_JoinPosition(), 2u);
  JoinIndex const index = node->get_JoinIndex();
  EXPECT_EQ(index.mKind, JoinIndex::kOneTable);
  EXPECT_EQ(index.mPosition, 2u);
  uint32_t const row[] = {4, 2};
  node->BindJoinRow(row);
  EXPECT_EQ(node->get_Long(3), 2) << "the join's record of lefts, not the record asked";
  uint32_t const first[] = {3, 1};
  node->BindJoinRow(first);
  EXPECT_EQ(node->get_Long(0), 3);
}

TEST_F(LinkFunctions, TheDirectionWordIsABareWordOfEitherCase) {
  for (char16_t const* word : {u"TOCHILD", u"tochild", u"ToParent"}) {
    SCOPED_TRACE(String(word).getBufferUtf8());
    smart_ptr<ENode_Link_Count> node = Count({Name(u"lefts"), Name(u"owns"), Name(word)});
    node->Preprocess_alg(&StatementOver({mLefts}));
    bool const parent = word[2] == u'P';
    EXPECT_EQ(node->get_RecursionDirection(), parent ? kFromChildToParent : kFromParentToChild);
    EXPECT_EQ(node->get_Long(1), 3) << "a link between two tables walks either way";
  }
}

TEST_F(LinkFunctions, WrongNamesAreRefusedAtPreprocessing) {
  struct Case {
    char const* mName;
    std::vector<smart_ptr<I_ENode>> mArguments;
    std::vector<smart_ptr<I_Table>> mStatement;
    uint32_t mCode;
    char const* mParam2;  // null: not compared
  };
  smart_ptr<I_ENode> literal(new ENode_Str(String(u"lefts")));
  Case const cases[] = {
      {"a literal for the table", {literal, Name(u"owns")}, {mLefts}, ERR_METHOD_WRONG_PARAM_VALUE, "1"},
      {"an unknown table", {Name(u"nosuch"), Name(u"owns")}, {mLefts}, ERR_TABLE_NOT_FOUND, nullptr},
      {"a table the join does not name",
       {Name(u"lefts"), Name(u"owns")},
       {mRights, mOther},
       ERR_FEATURE_NOT_SUPPORTED,
       nullptr},
      {"a table the statement does not read",
       {Name(u"lefts"), Name(u"owns")},
       {mRights},
       ERR_FEATURE_NOT_SUPPORTED,
       nullptr},
      {"an unknown name for the link",
       {Name(u"lefts"), Name(u"nosuch")},
       {mLefts},
       ERR_DB_IDENTIFIER_NOT_FOUND,
       nullptr},
      {"a literal for the link", {Name(u"lefts"), literal}, {mLefts}, ERR_METHOD_WRONG_PARAM_VALUE, "2"},
      {"a field for the link", {Name(u"lefts"), Name(u"n")}, {mLefts}, ERR_METHOD_WRONG_PARAM_VALUE, "2"},
      {"a table not in the link",
       {Name(u"other"), Name(u"owns")},
       {mOther, mLefts},
       ERR_LINK_WRONG_TABLE,
       "owns"},
      {"a table not in the link, without statement tables",
       {Name(u"other"), Name(u"owns")},
       {},
       ERR_LINK_WRONG_TABLE,
       "owns"},
      {"an unknown link, without statement tables",
       {Name(u"lefts"), Name(u"nosuch")},
       {},
       ERR_LINK_NOT_FOUND,
       nullptr},
      {"an unknown direction",
       {Name(u"lefts"), Name(u"owns"), Name(u"UP")},
       {mLefts},
       ERR_METHOD_WRONG_PARAM_VALUE,
       "3"},
      {"a literal direction",
       {Name(u"lefts"), Name(u"owns"), literal},
       {mLefts},
       ERR_METHOD_WRONG_PARAM_VALUE,
       "3"},
      {"one argument", {Name(u"lefts")}, {mLefts}, ERR_METHOD_PARAMS_TOO_FEW, "2"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Link_Count> node = Count(c.mArguments);
    uint32_t code = 0;
    String param2;
    try {
      node->Preprocess_alg(&StatementOver(c.mStatement));
    } catch (xException const& error) {
      code = error.get_ErrorCode();
      param2 = error.get_Param(2);
    }
    EXPECT_EQ(code, c.mCode);
    if (c.mParam2) {
      EXPECT_EQ(param2, String(c.mParam2));
    }
  }
}

TEST_F(LinkFunctions, ACountIsMadeByTheCatalogueAndItsCopyIsPreprocessedAgain) {
  smart_ptr<FuncArguments> arguments(new FuncArguments(2));
  arguments->AddItem(Name(u"lefts"));
  arguments->AddItem(Name(u"owns"));
  smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, "count_linked");
  auto* node = dynamic_cast<ENode_Link_Count*>(made.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(test::ErrorOf([&] { node->get_Long(1); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED})
      << "no count before preprocessing";
  node->Preprocess_alg(&StatementOver({mLefts}));
  EXPECT_EQ(node->get_Long(1), 3);
  smart_ptr<I_Node> copied = node->Clone();
  auto* copy = dynamic_cast<ENode_Link_Count*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_Link(), nullptr);
  copy->Preprocess_alg(&StatementOver({mLefts}));
  EXPECT_EQ(copy->get_Long(2), 2);
}

}  // namespace
}  // namespace tqr
