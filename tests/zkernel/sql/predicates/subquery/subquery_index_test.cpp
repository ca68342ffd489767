// The temporary index over an IN subquery's rows: it finds exactly the values
// the rows hold, counts NULL rows apart, and is built only for a column of
// one type whose index order is the predicate's.
#include "zkernel/sql/predicates/subquery/subquery_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

using Rows = std::vector<std::vector<smart_ptr<I_Value>>>;

smart_ptr<I_Value> Long(std::optional<int32_t> number, uint32_t type = kTypeLong) {
  smart_ptr<I_Value> value(internal::CreateValue(type, internal::kValueNullable));
  if (number)
    value->put_Long(*number);
  else
    value->put_IsNull(true);
  return value;
}

Rows RowsOf(std::vector<std::optional<int32_t>> const& numbers) {
  Rows rows;
  for (std::optional<int32_t> number : numbers) rows.push_back({Long(number)});
  return rows;
}

TEST(SubqueryValueIndex, FindsTheValuesTheRowsHold) {
  struct Case {
    char const* name;
    std::vector<std::optional<int32_t>> rows;
    bool hasNull;
  };
  Case const cases[] = {
      {"distinct values", {3, 1, 2}, false},
      {"repeated values and NULLs", {2, std::nullopt, 2, 7, std::nullopt}, true},
      {"one value", {5}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Rows const rows = RowsOf(c.rows);
    SubqueryValueIndex index;
    ASSERT_TRUE(index.Build(rows, nullptr));
    EXPECT_EQ(std::string(index.get_Name().getBufferUtf8()).rfind("tmp_index_", 0), 0u);
    EXPECT_EQ(index.get_ValueType(), kTypeLong);
    EXPECT_EQ(index.get_HasNull(), c.hasNull);
    for (int32_t probe = 0; probe <= 8; ++probe) {
      bool held = false;
      for (std::optional<int32_t> number : c.rows) held = held || number == probe;
      EXPECT_EQ(index.Holds(*Long(probe)), held) << "probe " << probe;
    }
  }
}

TEST(SubqueryValueIndex, IsNotBuiltWhereTheRowsWouldCompareOtherwise) {
  SubqueryValueIndex index;
  EXPECT_FALSE(index.Build(RowsOf({std::nullopt, std::nullopt}), nullptr)) << "no value";
  EXPECT_FALSE(index.Build({}, nullptr)) << "no row";
  Rows mixed = RowsOf({1, 2});
  mixed.push_back({Long(3, kTypeLLong)});
  EXPECT_FALSE(index.Build(mixed, nullptr)) << "two types";
  EXPECT_FALSE(index.get_IsBuilt());
  EXPECT_FALSE(index.Holds(*Long(1)));
  EXPECT_FALSE(SubqueryValueIndex::CanIndex(kTypeString));
  EXPECT_FALSE(SubqueryValueIndex::CanIndex(kTypeVarChar));
  EXPECT_TRUE(SubqueryValueIndex::CanIndex(kTypeDouble));
  ASSERT_TRUE(index.Build(RowsOf({4}), nullptr));
  index.Clear();
  EXPECT_FALSE(index.get_IsBuilt());
}

}  // namespace
}  // namespace tqr::zsql
