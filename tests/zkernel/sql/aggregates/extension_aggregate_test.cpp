// Extension aggregates reached through a database's aggregate catalogue.

#include "zkernel/sql/aggregates/extension_aggregate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace {

struct SumState {
  int64_t mSum = 0;
  int mNulls = 0;
  int mSteps = 0;
};

class ExtensionAggregates : public SqlSessionTest {
 protected:
  ExtensionAggregates() {
    mSql->SqlExecute(String(u"CREATE TABLE t (g LONG, n LONG)"));
    mSql->SqlExecute(String(u"INSERT INTO t VALUES (1, 1), (1, 2), (2, 3), (2, NULL), (2, 3), (3, 4)"));
  }

  // A sum kept in the extension's state; `failAt` makes that step report an error.
  void Register(char16_t const* name, int failAt = 0, bool resetInInit = true,
                I_ENode::ResultType resultType = I_ENode::kResult_INT) {
    auto definition = std::make_shared<zsql::ExtensionAggregateDef>();
    definition->mDescription.mName = "ExtSum";
    definition->mDescription.mMinArgs = 1;
    definition->mDescription.mMaxArgs = 2;
    definition->mResultType = resultType;
    definition->mNewState = [] { return std::make_shared<SumState>(); };
    definition->mInit = [resetInInit](zsql::ExtensionCallContext& context) {
      if (resetInInit) *static_cast<SumState*>(context.mState.get()) = SumState();
    };
    definition->mStep = [failAt](zsql::ExtensionCallContext& context) {
      auto& state = *static_cast<SumState*>(context.mState.get());
      if (++state.mSteps == failAt) context.mError = "step failed";
      if (context.mArgs[0]->get_IsNull())
        ++state.mNulls;
      else
        state.mSum +=
            context.mArgs[0]->get_LLong() * (context.mArgs.size() > 1 ? context.mArgs[1]->get_LLong() : 1);
    };
    definition->mFinish = [](zsql::ExtensionCallContext& context) {
      auto& state = *static_cast<SumState*>(context.mState.get());
      smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, internal::kValueNullable));
      value->put_LLong(state.mSum * 100 + state.mNulls);
      value->put_IsNull(false);
      return value;
    };
    ASSERT_TRUE(
        zsql::RegisterExtensionAggregate(String(name), definition, Kernel().get_AggregateFunctions()));
  }

  std::vector<std::string> Rows(char16_t const* query) const { return QueryRows(query); }
};

TEST_F(ExtensionAggregates, EachGroupStartsAfreshAndSeesItsNulls) {
  Register(u"ext_sum");
  EXPECT_EQ(Rows(u"SELECT g, ext_sum(n) FROM t GROUP BY g"),
            (std::vector<std::string>{"1|300", "2|601", "3|400"}));
  // DISTINCT hands each distinct non-NULL value once.
  EXPECT_EQ(Rows(u"SELECT g, EXT_SUM(DISTINCT n) FROM t GROUP BY g"),
            (std::vector<std::string>{"1|300", "2|300", "3|400"}));
  // Every argument reaches each step with the step's row's value.
  EXPECT_EQ(Rows(u"SELECT ext_sum(n, 10) FROM t WHERE g = 1"), (std::vector<std::string>{"3000"}));
  EXPECT_EQ(Rows(u"SELECT ext_sum(n, g) FROM t"), (std::vector<std::string>{"2701"}));
  // Two calls of one aggregate keep apart.
  EXPECT_EQ(Rows(u"SELECT ext_sum(n), ext_sum(g) FROM t"), (std::vector<std::string>{"1301|1100"}));
}

TEST_F(ExtensionAggregates, AResultOfAnotherTypeIsReturned) {
  Register(u"ext_any", 0, true, I_ENode::kResult_VARIANT);
  EXPECT_EQ(Rows(u"SELECT g, ext_any(n) FROM t GROUP BY g"),
            (std::vector<std::string>{"1|300", "2|601", "3|400"}));
}

TEST_F(ExtensionAggregates, AnEmptyGroupIsNull) {
  Register(u"ext_sum");
  EXPECT_EQ(Rows(u"SELECT ext_sum(n) FROM t WHERE g > 10"), (std::vector<std::string>{"NULL"}));
}

TEST_F(ExtensionAggregates, AnErrorOfAStepFailsTheStatement) {
  Register(u"ext_fail", 3);
  EXPECT_EQ(ErrorOf([&] { Rows(u"SELECT ext_fail(n) FROM t"); }), uint32_t{ERR_AGGR_EXT_FUNCTION_ERROR});
}

TEST_F(ExtensionAggregates, OverAWindowEachRowGetsItsWindowsValue) {
  Register(u"ext_sum");
  struct Case {
    char16_t const* query;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {u"SELECT g, ext_sum(n) OVER (PARTITION BY g) FROM t ORDER BY g",
       {"1|300", "1|300", "2|601", "2|601", "2|601", "3|400"}},
      // The other arguments are each row's, not the first row's.
      {u"SELECT g, ext_sum(n, g) OVER () FROM t WHERE g <> 2 ORDER BY g", {"1|1500", "1|1500", "3|1500"}},
      {u"SELECT g, ext_sum(n, g) OVER (ORDER BY g, n ROWS BETWEEN CURRENT ROW AND 1 FOLLOWING) FROM t "
       u"WHERE n <> 3 ORDER BY g, n",
       {"1|300", "1|1400", "3|1200"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.query).getBufferUtf8());
    EXPECT_EQ(Rows(c.query), c.rows);
  }
}

TEST_F(ExtensionAggregates, OverAWindowAResultTheStoreCannotKeepIsRefused) {
  const I_ENode::ResultType refused[] = {I_ENode::kResult_DATETIME, I_ENode::kResult_DATE,
                                         I_ENode::kResult_TIME,     I_ENode::kResult_POINTER,
                                         I_ENode::kResult_ARRAY,    I_ENode::kResult_VARIANT};
  for (I_ENode::ResultType type : refused) {
    SCOPED_TRACE(static_cast<int>(type));
    std::u16string const name = u"ext_kind" + std::u16string(1, static_cast<char16_t>(u'a' + type));
    Register(name.c_str(), 0, true, type);
    std::u16string const query = u"SELECT " + name + u"(n) OVER () FROM t";
    EXPECT_EQ(ErrorOf([&] { Rows(query.c_str()); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  }
}

TEST_F(ExtensionAggregates, OverAWindowAnErrorOfAStepFailsTheStatement) {
  Register(u"ext_fail", 3);
  EXPECT_EQ(ErrorOf([&] { Rows(u"SELECT ext_fail(n) OVER (ORDER BY g) FROM t"); }),
            uint32_t{ERR_AGGR_EXT_FUNCTION_ERROR});
}

TEST_F(ExtensionAggregates, ATakenNameIsNotRegisteredAgain) {
  Register(u"ext_sum");
  auto definition = std::make_shared<zsql::ExtensionAggregateDef>();
  EXPECT_FALSE(
      zsql::RegisterExtensionAggregate(String(u"EXT_SUM"), definition, Kernel().get_AggregateFunctions()));
}

}  // namespace
}  // namespace tqr::test
