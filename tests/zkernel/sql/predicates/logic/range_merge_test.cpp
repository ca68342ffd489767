// AND over comparisons of one field: the comparisons of every field are
// merged into those of their intersected ranges, evaluated over the records
// of a real table exactly as before; and the comparisons rebuilt from one
// range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "test_comparison.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace range_merge_test {
namespace {

using test::Int;
using test::TestComparison;
using test::Utf8;

smart_ptr<I_Value const> Value(uint32_t type, int64_t number) {
  smart_ptr<I_Value> value(internal::CreateValue(type, internal::kValueNullable));
  if (type == kTypeDouble)
    value->put_Double(static_cast<double>(number) + 0.5);
  else
    value->put_LLong(number);
  return value;
}

// "kind constant" per comparison, "IS NOT NUL" for the test, in order.
std::vector<std::string> Describe(I_ENode& node) {
  std::vector<std::string> lines;
  auto one = [&](I_ENode* operand) {
    if (auto* comparison = dynamic_cast<TestComparison*>(operand)) {
      I_ENode* const bound = comparison->get_Arg(2);
      uint32_t const valueType = bound->get_ValueType();
      std::string const type = valueType == kTypeLLong ? "" : valueType == kTypeDouble ? "d" : "v";
      lines.push_back(std::to_string(comparison->mKind) + " " + type + Utf8(bound->get_String(0, -1)));
    } else if (auto* test = dynamic_cast<ENode_Pred_IsNull*>(operand)) {
      lines.push_back(test->get_DisplayName());
    } else {
      lines.push_back("other");
    }
  };
  if (dynamic_cast<ENode_Pred_And*>(&node))
    for (uint32_t i = 1; i <= node.get_ArgCount(); ++i) one(node.get_Arg(i));
  else
    one(&node);
  return lines;
}

class RangeMerge : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    mTable = NewTable(u"t");
    mF = AddField(*mTable, u"f", kTypeLLong);
    mG = AddField(*mTable, u"g", kTypeLLong);
    for (int64_t v = -1; v <= 12; ++v) {
      mTable->SetBlank(kValueAccess_ForAdd);
      if (v < 0) {
        mF->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      } else {
        mF->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(v);
      }
      mG->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(12 - (v < 0 ? 0 : v));
      mRecords.push_back(mTable->AddRecord());
    }
  }
  void TearDown() override {
    mTable = nullptr;
    FieldTablesTest::TearDown();
  }

  smart_ptr<I_ENode> Cmp(I_FieldEx* field, PredicateKind kind, int64_t bound) {
    return smart_ptr<I_ENode>(
        new TestComparison(kind, MakeFieldNode(nullptr, field, kTriggerReferencing_None), Int(bound)));
  }
  smart_ptr<I_ENode> AndOf(std::vector<smart_ptr<I_ENode>> const& operands) {
    smart_ptr<ArrayOfENodes> list(new ArrayOfENodes);
    for (smart_ptr<I_ENode> const& operand : operands) list->AddItem(operand);
    return smart_ptr<I_ENode>(new ENode_Pred_And(list));
  }
  // The truth for every record, "1", "0" or "?".
  std::string Truths(I_ENode& node) {
    std::string truths;
    for (uint32_t record : mRecords) {
      TruthValue const truth = TruthOf(node, record);
      truths += truth == kTruth_Unknown ? '?' : truth == kTruth_True ? '1' : '0';
    }
    return truths;
  }

  smart_ptr<I_Table> mTable;
  I_FieldEx* mF = nullptr;
  I_FieldEx* mG = nullptr;
  std::vector<uint32_t> mRecords;
};

TEST_F(RangeMerge, ComparisonsOfOneFieldBecomeThoseOfTheirIntersection) {
  test::ComparisonScope comparisons;
  struct Case {
    char const* mName;
    std::vector<smart_ptr<I_ENode>> mOperands;
    std::vector<std::string> mFolded;
  };
  std::vector<Case> const cases{
      {"f > 5 AND f < 10", {Cmp(mF, kPred_Greater, 5), Cmp(mF, kPred_Less, 10)}, {"5 5", "1 10"}},
      {"f >= 5 AND f <= 5", {Cmp(mF, kPred_GreaterEqual, 5), Cmp(mF, kPred_LessEqual, 5)}, {"6 5"}},
      {"f > 10 AND f < 5", {Cmp(mF, kPred_Greater, 10), Cmp(mF, kPred_Less, 5)}, {"other"}},
      {"f = 3 AND f = 4", {Cmp(mF, kPred_Equal, 3), Cmp(mF, kPred_Equal, 4)}, {"other"}},
      {"f > 2 AND g > 1 AND f > 4 AND f <= 9",
       {Cmp(mF, kPred_Greater, 2), Cmp(mG, kPred_Greater, 1), Cmp(mF, kPred_Greater, 4),
        Cmp(mF, kPred_LessEqual, 9)},
       {"5 1", "5 4", "2 9"}},
      {"f < 8 AND g >= 3 AND f > 1 AND g < 6",
       {Cmp(mF, kPred_Less, 8), Cmp(mG, kPred_GreaterEqual, 3), Cmp(mF, kPred_Greater, 1),
        Cmp(mG, kPred_Less, 6)},
       {"5 1", "1 8", "4 3", "1 6"}},
      {"a single comparison per field stays",
       {Cmp(mF, kPred_Greater, 2), Cmp(mG, kPred_Less, 9)},
       {"5 2", "1 9"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> conjunction = AndOf(c.mOperands);
    std::string const before = Truths(*conjunction);
    smart_ptr<I_ENode> folded = conjunction->Simplify();
    I_ENode& result = folded ? *folded : *conjunction;
    EXPECT_EQ(Describe(result), c.mFolded);
    if (c.mFolded == std::vector<std::string>{"other"}) {
      ASSERT_NE(dynamic_cast<ENode_Int*>(&result), nullptr) << "contradictory bounds";
      EXPECT_EQ(result.get_Long(0), 0);
      EXPECT_EQ(before.find('1'), std::string::npos);
      continue;
    }
    EXPECT_EQ(Truths(result), before) << "the same records pass";
  }
}

TEST_F(RangeMerge, WithoutTheComparisonFactoryNothingIsMerged) {
  test::ComparisonScope none(false);
  smart_ptr<I_ENode> first = Cmp(mF, kPred_Greater, 5);
  smart_ptr<I_ENode> second = Cmp(mF, kPred_Greater, 7);
  smart_ptr<I_ENode> conjunction = AndOf({first, second});
  EXPECT_FALSE(conjunction->Simplify());
  ASSERT_EQ(conjunction->get_ArgCount(), 2u);
  EXPECT_EQ(conjunction->get_Arg(1), first.get());
  EXPECT_EQ(conjunction->get_Arg(2), second.get());
}

TEST_F(RangeMerge, TheRebuiltComparisonsReadTheSameFieldReference) {
  test::ComparisonScope comparisons;
  smart_ptr<I_ENode> first = Cmp(mF, kPred_Greater, 5);
  I_ENode* const reference = first->get_Arg(1);
  smart_ptr<I_ENode> conjunction = AndOf({first, Cmp(mF, kPred_Less, 9)});
  EXPECT_FALSE(conjunction->Simplify());
  ASSERT_EQ(conjunction->get_ArgCount(), 2u);
  for (uint32_t i = 1; i <= 2; ++i) EXPECT_EQ(conjunction->get_Arg(i)->get_Arg(1), reference) << i;
  EXPECT_EQ(conjunction->FindField(), static_cast<I_Field*>(mF));
}

TEST(RangeRebuild, EachRangeGivesTheComparisonsThatAcceptExactlyIt) {
  test::ComparisonScope comparisons;
  smart_ptr<I_ENode> field = Int(0);
  auto v = [](int64_t n) { return Value(kTypeLLong, n); };
  struct Case {
    char const* mName;
    smart_ptr<Range> mRange;
    std::vector<std::string> mPredicates;
  };
  std::vector<Case> const cases{
      {"[5, 10)", new Range(true, v(5), v(10), false), {"4 5", "1 10"}},
      {"(5, 10]", new Range(false, v(5), v(10), true), {"5 5", "2 10"}},
      {"[3, 3]", new Range(true, v(3), v(3), true), {"6 3"}},
      {"(3, 3]: nothing", new Range(false, v(3), v(3), true), {"5 3", "1 3"}},
      {"(5, inf)", new Range(false, v(5), nullptr, false), {"5 5"}},
      {"[5, inf)", new Range(true, v(5), nullptr, false), {"4 5"}},
      {"(-inf, 7]", new Range(false, nullptr, v(7), true), {"2 7"}},
      {"(-inf, 7)", new Range(false, nullptr, v(7), false), {"1 7"}},
      {"every value", new Range(false, nullptr, nullptr, false), {"IS NOT NUL"}},
      {"no value", new Range(true, nullptr, nullptr, true), {}},
      {"a full 64-bit bound", new Range(false, nullptr, v(5000000000), false), {"1 5000000000"}},
      {"a double bound", new Range(true, Value(kTypeDouble, 2), nullptr, false), {"4 d2.5"}},
      {"a 32-bit bound keeps its type", new Range(true, Value(kTypeLong, 9), nullptr, false), {"4 v9"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ArrayOfENodes> predicates = RangeToPredicates(*c.mRange, field);
    std::vector<std::string> lines;
    for (uint32_t i = 1; i <= predicates->get_Count(); ++i) {
      std::vector<std::string> const one = Describe(*predicates->get_ItemAt(i));
      lines.insert(lines.end(), one.begin(), one.end());
      EXPECT_EQ(predicates->get_ItemAt(i)->get_Arg(1), field.get());
    }
    EXPECT_EQ(lines, c.mPredicates);
  }
  smart_ptr<ArrayOfENodeRanges> ranges(new ArrayOfENodeRanges);
  ranges->AddItem(smart_ptr<Range>(new Range(false, nullptr, v(2), false)));
  ranges->AddItem(smart_ptr<Range>(new Range(true, v(4), v(6), true)));
  smart_ptr<ArrayOfENodes> all = RangesToPredicates(*ranges, field);
  ASSERT_EQ(all->get_Count(), 3u);
  EXPECT_EQ(Describe(*all->get_ItemAt(1)), std::vector<std::string>{"1 2"});
  EXPECT_EQ(Describe(*all->get_ItemAt(3)), std::vector<std::string>{"2 6"});
}

}  // namespace
}  // namespace range_merge_test
}  // namespace tqr
