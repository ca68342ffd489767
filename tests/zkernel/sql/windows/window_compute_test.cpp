// What SQL cannot show of the window functions: their result store row by
// row, a failed compute kept as its error, and cancellation inside a compute.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/sql/aggregates/aggregate_builders.h"
#include "zkernel/sql/aggregates/extension_aggregate.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/windows/window_function.h"
#include "zkernel/sql/windows/window_store.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace window_compute_test {
namespace {

// ---- the store, in memory and in files

struct StoreCase {
  char const* name;
  uint32_t threshold;
};
const StoreCase kStores[] = {{"memory", zsql::WindowResultStore::kFileThreshold}, {"files", 1}};

TEST(WindowResultStore, RowsBeyondItsCountKeepTheirValuesAndNulls) {
  for (StoreCase const& c : kStores) {
    SCOPED_TRACE(c.name);
    // Made for two rows; written far beyond them.
    zsql::WindowResultStore store(2, nullptr, c.threshold);
    EXPECT_EQ(store.get_InFiles(), c.threshold == 1);
    store.PutLLong(1, 5);
    store.SetNull(7);
    store.PutLLong(4, -3);
    store.PutLLong(9, 1);
    store.SetNull(9);
    store.PutLLong(12, 40);
    uint64_t bits = 0;
    EXPECT_TRUE(store.Read(1, bits));
    EXPECT_EQ(static_cast<int64_t>(bits), 5);
    EXPECT_TRUE(store.Read(4, bits));
    EXPECT_EQ(static_cast<int64_t>(bits), -3);
    EXPECT_TRUE(store.Read(12, bits));
    EXPECT_EQ(bits, 40u);
    // A NULL (also one over a value), a row never written, a row past the
    // last written, and row 0 read as no value.
    for (uint32_t row : {7u, 9u, 3u, 13u, 0u}) {
      SCOPED_TRACE(row);
      EXPECT_FALSE(store.Read(row, bits));
      EXPECT_EQ(bits, 0u);
    }
  }
}

TEST(WindowResultStore, AKindOnceWrittenStaysAndTextsAreKeptOnce) {
  for (StoreCase const& c : kStores) {
    SCOPED_TRACE(c.name);
    zsql::WindowResultStore store(3, nullptr, c.threshold);
    const uint64_t shared = store.AddText(String(u"partition text"));
    const uint64_t empty = store.AddText(String());
    store.PutText(1, shared);
    store.PutText(2, empty);
    store.PutText(3, shared);
    EXPECT_EQ(ErrorOf([&] { store.PutDouble(2, 1.5); }), uint32_t{ERR_INTERNAL_ERROR});
    EXPECT_EQ(ErrorOf([&] { store.PutLLong(2, 1); }), uint32_t{ERR_INTERNAL_ERROR});
    std::vector<std::string> texts;
    for (uint32_t row = 1; row <= 3; ++row) {
      uint64_t bits = 0;
      ASSERT_TRUE(store.Read(row, bits));
      texts.push_back(store.ReadText(bits).getBufferUtf8());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"partition text", "", "partition text"}));
    EXPECT_EQ(store.get_Kind(), zsql::WindowResultStore::kString);
  }
}

// ---- computes that fail or are cancelled

struct StepCount {
  int mSteps = 0;
};

// An extension aggregate that counts its steps and, at step `act`, reports an
// error or asks for the statement's cancellation.
class WindowComputes : public SqlSessionTest {
 protected:
  WindowComputes() {
    mSql->SqlExecute(String(u"CREATE TABLE t (k LONG)"));
    mSql->SqlExecute(String(u"INSERT INTO t VALUES (1), (2), (3), (4), (5)"));
  }
  ~WindowComputes() override { zsql::SetLocalSqlCancellationApp(kSpecialAppNone); }

  void Register(int act, bool cancel) {
    auto definition = std::make_shared<zsql::ExtensionAggregateDef>();
    definition->mDescription.mName = "ExtCount";
    definition->mDescription.mMinArgs = 1;
    definition->mDescription.mMaxArgs = 1;
    definition->mResultType = I_ENode::kResult_INT;
    definition->mNewState = [] { return std::make_shared<StepCount>(); };
    definition->mInit = [](zsql::ExtensionCallContext&) {};
    auto* request = &Object().get_CancellationRequest();
    definition->mStep = [this, act, cancel, request](zsql::ExtensionCallContext& context) {
      if (++mSteps != act) return;
      if (cancel)
        request->RequestCancel();
      else
        context.mError = "step failed";
    };
    definition->mFinish = [this](zsql::ExtensionCallContext&) {
      smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, internal::kValueNullable));
      value->put_LLong(mSteps);
      value->put_IsNull(false);
      return value;
    };
    ASSERT_TRUE(zsql::RegisterExtensionAggregate(String(u"ext_count"), definition,
                                                 Kernel().get_AggregateFunctions()));
  }

  int mSteps = 0;
};

TEST_F(WindowComputes, AFailedComputeKeepsNoValuesAndEveryLaterRequestGivesItsError) {
  // A statement fails at its first row; the node itself is asked again here,
  // as a cursor that outlived the failure would.
  Register(3, false);
  smart_ptr<Table> base(dynamic_cast<Table*>(MakeTable(u"w", {10, 20, 30, 40, 50}).get()));
  smart_ptr<Table_Indirect> result(new Table_Indirect(base, String(u"r"), -5, kTableStorage_ArraySet));
  smart_ptr<ArraySet> rows(new ArraySet(0));
  for (uint32_t id = 1; id <= 5; ++id) rows->Append(id);
  dynamic_cast<TableStorage_ArraySet&>(*result->get_Storage()).put_SelectionArray(rows);
  smart_ptr<zsql::Node_WindowSpec> spec(new zsql::Node_WindowSpec(nullptr, nullptr, nullptr));
  spec->Arrange(*result);
  ArrayOfENodes arguments;
  arguments.AddItem(smart_ptr<I_ENode>(new ENode_Int(1)));
  smart_ptr<I_ENode> aggregate =
      zsql::MakeUserAggregateCall("ext_count", arguments, zsql::AggregateCallParts(), &Kernel());
  smart_ptr<I_ENode> window = zsql::MakeWindowAggregate(aggregate);
  ASSERT_TRUE(window);
  zsql::BindWindowToFunction(window, spec);
  window->Preprocess_alg(nullptr);
  std::vector<uint32_t> errors;
  for (uint32_t row : {1u, 2u, 5u, 1u}) errors.push_back(ErrorOf([&] { window->get_LLong(row); }));
  for (size_t i = 0; i < errors.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(errors[i], uint32_t{ERR_AGGR_EXT_FUNCTION_ERROR});
  }
  // The compute ran once, up to its failing step.
  EXPECT_EQ(mSteps, 3);
}

TEST_F(WindowComputes, ACancelledComputeStopsWithinItsNext1024Rows) {
  // 3,000 rows, one step each: a cancellation asked at the 10th stops the
  // compute at its next check, long before the last row.
  mSql->SqlExecute(String(u"DELETE FROM t"));
  std::string insert = "INSERT INTO t VALUES (0)";
  for (int i = 1; i < 3000; ++i) insert += ", (" + std::to_string(i) + ")";
  mSql->SqlExecute(String(insert.c_str()));
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  Register(10, true);
  const uint32_t error = ErrorOf([&] {
    smart_ptr<zsql::I_Cursor> cursor =
        mSql->SqlSelect(String(u"SELECT k, ext_count(k) OVER (ORDER BY k ROWS CURRENT ROW) FROM t"));
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
      cursor->get_Field(2)->get_Value();
  });
  EXPECT_EQ(error, uint32_t{ERR_INTERRUPT_QUERY});
  EXPECT_GE(mSteps, 10);
  EXPECT_LE(mSteps, 10 + 1024);
}

TEST_F(WindowComputes, BoundFrameOffsetsTakeEachRunsValues) {
  // ROWS BETWEEN ? PRECEDING AND ? FOLLOWING over k = 1 to 5, run with new
  // binds each time; an offset as large as a bind can hold reaches the
  // partition's edge.
  constexpr int64_t kFarthest = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t preceding;
    int64_t following;
    std::vector<std::string> rows;
  };
  const Case kCases[] = {{1, 1, {"1|3", "2|6", "3|9", "4|12", "5|9"}},
                         {0, 2, {"1|6", "2|9", "3|12", "4|9", "5|5"}},
                         {4, 0, {"1|1", "2|3", "3|6", "4|10", "5|15"}},
                         {0, kFarthest, {"1|15", "2|14", "3|12", "4|9", "5|5"}},
                         {kFarthest, 0, {"1|1", "2|3", "3|6", "4|10", "5|15"}},
                         {kFarthest, kFarthest, {"1|15", "2|15", "3|15", "4|15", "5|15"}}};
  for (Case const& c : kCases) {
    SCOPED_TRACE(std::to_string(c.preceding) + " " + std::to_string(c.following));
    smart_ptr<zsql::BindValues> binds(new zsql::BindValues());
    for (int64_t offset : {c.preceding, c.following}) {
      smart_ptr<I_Value> bound(internal::CreateValue(kTypeLLong, internal::kValueNullable));
      bound->put_LLong(offset);
      binds->AddItem(bound);
    }
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(
        String(
            u"SELECT k, SUM(k) OVER (ORDER BY k ROWS BETWEEN ? PRECEDING AND ? FOLLOWING) FROM t ORDER BY k"),
        zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random, binds);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(CursorTextRows(*cursor), c.rows);
  }
}

// ---- the window forms' own descriptions

TEST(WindowAggregates, DescribeThemselvesByTheirWindowNames) {
  struct Case {
    char const* keyword;
    int arguments;
    char const* name;
    uint16_t minArgs;
    uint16_t maxArgs;
  };
  const Case kCases[] = {{"count", 1, "COUNT( fldName )", 1, 2},
                         {"avg", 1, "AVG()", 1, 1},
                         {"max", 1, "MAX", 1, 3},
                         {"bit_or_agg", 1, "BitOr", 1, 1},
                         {"regr_avgx", 2, "RegrAvgx", 2, 2},
                         {"regr_count", 2, "Regr_Count", 2, 2},
                         {"covar_pop", 2, "COVAR_POP", 2, 2},
                         {"group_concat", 1, "GROUP_CONCAT", 1, 65535},
                         {"last", 1, "LAST", 1, 1}};
  for (Case const& c : kCases) {
    SCOPED_TRACE(c.keyword);
    ArrayOfENodes arguments;
    for (int i = 0; i < c.arguments; ++i) arguments.AddItem(smart_ptr<I_ENode>(new ENode_Int(i)));
    smart_ptr<I_ENode> window =
        zsql::MakeWindowAggregate(zsql::MakeAggregateCall(c.keyword, arguments, zsql::AggregateCallParts()));
    auto* function = dynamic_cast<ENode_Func*>(window.get());
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(function->get_DisplayName(), c.name);
    EXPECT_EQ(function->get_Category(), kFuncCat_Aggregation);
    EXPECT_EQ(function->get_ExpectedArgCountMin(), c.minArgs);
    EXPECT_EQ(function->get_ExpectedArgCountMax(), c.maxArgs);
  }
  smart_ptr<I_ENode> star = zsql::MakeWindowAggregate(zsql::MakeCountStar("1:8"));
  ASSERT_NE(dynamic_cast<ENode_Func*>(star.get()), nullptr);
  EXPECT_STREQ(dynamic_cast<ENode_Func*>(star.get())->get_DisplayName(), "COUNT( * )");
}

}  // namespace
}  // namespace window_compute_test
}  // namespace tqr::test
