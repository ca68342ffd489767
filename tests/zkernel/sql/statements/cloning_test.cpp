// Parsed trees kept for runs to come: the producer's copies, and the copies
// of a plan's environments for a new run or for keeping.
#include <gtest/gtest.h>

#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/transaction_nodes.h"
#include "zkernel/sql/statements/tree_clone_producer.h"

namespace tqr::zsql::test {
namespace {

Node_Transaction* AsTransaction(smart_ptr<I_SqlNode> const& node) {
  return dynamic_cast<Node_Transaction*>(node.get());
}

TEST(SqlTreeCloneProducer, ACopyMadeNowKeepsTheTreeAsItWasParsed) {
  EXPECT_FALSE(SqlTreeCloneProducer::MakeProducer(true, nullptr));
  smart_ptr<Node_Transaction> source(new Node_Transaction(4, true));
  smart_ptr<SqlTreeCloneProducer> kept = SqlTreeCloneProducer::MakeProducer(true, source.get());
  smart_ptr<SqlTreeCloneProducer> shared = SqlTreeCloneProducer::MakeProducer(false, source.get());
  // The source runs and changes; the private copy does not.
  source->mIsolationLevel = 1;
  smart_ptr<I_SqlNode> fromKept = kept->CloneTree();
  smart_ptr<I_SqlNode> fromShared = shared->CloneTree();
  ASSERT_NE(AsTransaction(fromKept), nullptr);
  EXPECT_EQ(AsTransaction(fromKept)->mIsolationLevel, 4);
  EXPECT_EQ(AsTransaction(fromShared)->mIsolationLevel, 1);
  // Every copy is a new tree.
  EXPECT_NE(kept->CloneTree().get(), fromKept.get());
  EXPECT_NE(fromShared.get(), static_cast<I_SqlNode*>(source.get()));
}

TEST(SqlTreeCloneProducer, ANodeReachedTwiceIsCopiedOnceAndShared) {
  smart_ptr<I_ENode> shared(new ENode_Int(5));
  smart_ptr<SelectElements> elements(new SelectElements());
  elements->AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_Expr(shared, String(u"a"))));
  elements->AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_Expr(shared, String(u"b"))));
  smart_ptr<Node_QueryExpr> query(
      new Node_QuerySelect(new Node_SelectList(elements), nullptr, nullptr, nullptr, true));
  smart_ptr<Node_Select> select(new Node_Select(query));
  smart_ptr<I_SqlNode> copy = SqlTreeCloneProducer::MakeProducer(false, select.get())->CloneTree();
  auto* copied = dynamic_cast<Node_Select*>(copy.get());
  ASSERT_NE(copied, nullptr);
  Node_SelectList* list = copied->mQuery->get_SelectList().get();
  ASSERT_EQ(list->get_Count(), 2u);
  auto* first = static_cast<SelectList_Elem_Expr*>(list->get_Element(1));
  auto* second = static_cast<SelectList_Elem_Expr*>(list->get_Element(2));
  EXPECT_EQ(first->mExpression.get(), second->mExpression.get());
  EXPECT_NE(first->mExpression.get(), shared.get());
}

TEST(SqlEnvironmentCopies, KeepingDropsTheNodeAndReusingClonesIt) {
  SqlEnvironmentList cached;
  for (char16_t const* text : {u"commit;", u"set transaction read only"}) {
    auto environment = std::make_unique<SqlEnvironment>(nullptr, String(text), nullptr, nullptr);
    smart_ptr<I_SqlNode> node(text[0] == u'c' ? static_cast<SqlNode*>(new Node_Commit())
                                              : static_cast<SqlNode*>(new Node_Transaction(2, false)));
    environment->mProducer = SqlTreeCloneProducer::MakeProducer(true, node);
    environment->mNode = node;
    cached.push_back(std::move(environment));
  }
  SqlEnvironmentList kept = SqlEnvironment::CloneEnvironments(cached, nullptr, nullptr, 1);
  ASSERT_EQ(kept.size(), 2u);
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(kept[i]->mNode);
    EXPECT_EQ(kept[i]->mProducer.get(), cached[i]->mProducer.get());
    EXPECT_EQ(kept[i]->mQueryText, cached[i]->mQueryText);
  }
  smart_ptr<Environment::BindValues> binds(new Environment::BindValues());
  SqlEnvironmentList reused = SqlEnvironment::CloneEnvironments(kept, binds, nullptr, 3);
  ASSERT_EQ(reused.size(), 2u);
  EXPECT_NE(dynamic_cast<Node_Commit*>(reused[0]->mNode.get()), nullptr);
  ASSERT_NE(AsTransaction(reused[1]->mNode), nullptr);
  EXPECT_FALSE(AsTransaction(reused[1]->mNode)->mAccessMode);
  EXPECT_NE(reused[1]->mNode.get(), cached[1]->mNode.get());
  EXPECT_EQ(reused[1]->get_BindValues(), binds.get());
}

}  // namespace
}  // namespace tqr::zsql::test
