// The searching formulas run by the use-formula task over a Long field:
// what each collects or counts, where each ends the walk, and how a reused
// formula starts afresh.
#include "zkernel/sql/predicates/field/search_formulas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

smart_ptr<I_Value> LongOf(int32_t n) {
  smart_ptr<I_Value> value(new Value_long_null());
  value->put_Long(n);
  return value;
}

// Records 1 to 7 hold 5, NULL, 3, 5, NULL, 5, 8.
class FormulaRecords {
 public:
  FormulaRecords() {
    mField = mTable.Add(u"n", kTypeLong, kFieldFlagNullable);
    std::optional<int32_t> const values[] = {5, std::nullopt, 3, 5, std::nullopt, 5, 8};
    for (auto const& value : values)
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (value)
          current->put_Long(*value);
        else
          current->put_IsNull(true);
      });
  }

  // Runs the formula over every record; the task's count of accepted ones.
  uint32_t Walk(I_RecordTest& formula) {
    smart_ptr<BitSet> all(new BitSet(7));
    all->SetItemsInRange(1, 7);
    UseFormula task(smart_ptr<I_Field>(mField.get()), formula, smart_ptr<I_Set>(all.get()), 0, nullptr,
                    String(u"UseFormula"));
    task.Run();
    EXPECT_EQ(task.get_State(), I_Task::kFinished);
    return task.get_Accepted();
  }

 private:
  RealTable mTable{RealTable::kInMemory, u"T"};
  smart_ptr<Field_Imp> mField;
};

FieldPredicatePtr Equal(int32_t n) {
  return std::make_shared<Predicate_Field_Equal_Value>(LongOf(n));
}

FieldPredicatePtr EqualNull() {
  smart_ptr<I_Value> null(new Value_long_null());
  null->put_IsNull(true);
  return std::make_shared<Predicate_Field_Equal_Value>(null);
}

TEST(SearchFormulas, SearchByFormulaCollectsEveryMatch) {
  struct Case {
    char const* name;
    FieldPredicatePtr predicate;
    bool skipNulls;
    Ids found;
  };
  Case const cases[] = {
      {"= 5", Equal(5), false, {1, 4, 6}},
      {"= NULL", EqualNull(), false, {2, 5}},
      {"= NULL, skipping NULLs", EqualNull(), true, {}},
      {"no predicate", nullptr, false, {1, 2, 3, 4, 5, 6, 7}},
      {"= 9", Equal(9), false, {}},
  };
  FormulaRecords records;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SearchByFormula formula(c.predicate, smart_ptr<I_Set>(new BitSet(7)), c.skipNulls);
    EXPECT_EQ(records.Walk(formula), c.found.size());
    EXPECT_EQ(Members(formula.get_Found()), c.found);
    // Nothing found is no set at all.
    EXPECT_EQ(formula.get_Found() == nullptr, c.found.empty());
  }
}

TEST(SearchFormulas, SkippingNullsFollowsTheFlagAndThePredicate) {
  EXPECT_TRUE(SearchByFormula(EqualNull(), smart_ptr<I_Set>(new BitSet(1)), true).get_SkipsNulls());
  EXPECT_FALSE(SearchByFormula(EqualNull(), smart_ptr<I_Set>(new BitSet(1)), false).get_SkipsNulls());
  EXPECT_TRUE(SearchByFormula(Equal(1), smart_ptr<I_Set>(new BitSet(1)), false).get_SkipsNulls());
  EXPECT_TRUE(SearchByFormula(nullptr, smart_ptr<I_Set>(new BitSet(1)), false).get_SkipsNulls());
}

// A second walk starts from an empty result.
TEST(SearchFormulas, AReusedFormulaStartsAfresh) {
  FormulaRecords records;
  SearchByFormula formula(Equal(5), smart_ptr<I_Set>(new BitSet(7)), false);
  records.Walk(formula);
  records.Walk(formula);
  EXPECT_EQ(Members(formula.get_Found()), (Ids{1, 4, 6}));
  ValueExistsCount counter(Equal(5), true);
  records.Walk(counter);
  records.Walk(counter);
  EXPECT_EQ(counter.get_Count(), 3u);
}

// The array set never takes a NULL, whatever the predicate says of NULL.
TEST(SearchFormulas, TheArraySetLeavesNullsOut) {
  FormulaRecords records;
  SearchByFormulaArraySet nulls(smart_ptr<ArraySet>(new ArraySet(4)), EqualNull());
  EXPECT_EQ(records.Walk(nulls), 0u);
  EXPECT_EQ(nulls.get_Found()->get_Count(), 0u);
  SearchByFormulaArraySet fives(smart_ptr<ArraySet>(new ArraySet(4)), Equal(5));
  records.Walk(fives);
  EXPECT_EQ(Members(smart_ptr<I_Set>(fives.get_Found().get())), (Ids{1, 4, 6}));
}

TEST(SearchFormulas, TheLimitEndsTheWalkAtItsLastMatch) {
  struct Case {
    char const* name;
    uint32_t limit;
    Ids found;
  };
  Case const cases[] = {
      {"limit 1", 1, {1}}, {"limit 2", 2, {1, 4}}, {"limit 5", 5, {1, 4, 6}}, {"no limit", 0, {1, 4, 6}}};
  FormulaRecords records;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SearchByFormulaLimit formula(smart_ptr<ArraySet>(new ArraySet(4)), Equal(5), c.limit);
    records.Walk(formula);
    EXPECT_EQ(Members(smart_ptr<I_Set>(formula.get_Found().get())), c.found);
  }
}

TEST(SearchFormulas, RunsTakenWholeAreNotCutToTheLimit) {
  SearchByFormulaLimit formula(smart_ptr<ArraySet>(new ArraySet(4)), Equal(5), 2);
  ID_TYPE const run[] = {3, 4, 7};
  formula.AcceptBatch(run, run + 3);
  formula.AcceptRecord(9);
  EXPECT_EQ(Members(smart_ptr<I_Set>(formula.get_Found().get())), (Ids{3, 4, 7, 9}));
}

TEST(SearchFormulas, ExistenceEndsAtTheFirstMatchAndCountingDoesNot) {
  struct Case {
    char const* name;
    FieldPredicatePtr predicate;
    bool countAll;
    uint32_t count;
    ID_TYPE first;
  };
  Case const cases[] = {
      {"exists = 5", Equal(5), false, 1, 1},     {"exists = 8", Equal(8), false, 1, 7},
      {"exists = 9", Equal(9), false, 0, 0},     {"count = 5", Equal(5), true, 3, 0},
      {"count = NULL", EqualNull(), true, 2, 0},
  };
  FormulaRecords records;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ValueExistsCount formula(c.predicate, c.countAll);
    EXPECT_EQ(records.Walk(formula), c.count);
    EXPECT_EQ(formula.get_Count(), c.count);
    EXPECT_EQ(formula.get_FirstMatch(), c.first);
  }
}

TEST(SearchFormulas, AcceptedRecordsAreTakenWithoutATest) {
  SearchByFormula search(Equal(5), smart_ptr<I_Set>(new BitSet(9)), false);
  ID_TYPE const run[] = {2, 8};
  search.AcceptBatch(run, run + 2);
  EXPECT_EQ(Members(search.get_Found()), (Ids{2, 8}));
  ValueExistsCount exists(Equal(5), false);
  exists.AcceptRecord(6);
  EXPECT_EQ(exists.get_Count(), 1u);
  EXPECT_EQ(exists.get_FirstMatch(), 6u);
}

}  // namespace
}  // namespace tqr
