// The typed comparisons over constants: every operator against every way of
// comparing with NULL operands, the errors of operands that cannot be read,
// the string buffers, and the helpers the array functions share.
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cmp_operands.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/two_member_enum.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace typed_comparisons_test {
namespace {

using test::NullOperand;
using test::NumberOperand;
using test::Operand;
using test::RealOperand;
using test::TextOperand;

using RT = I_ENode::ResultType;
using Maker = std::function<smart_ptr<I_ENode>()>;

// The operators in the order of the expected truths: = <> < <= > >=.
constexpr int32_t kOperators[] = {kPred_Equal,     kPred_NotEqual, kPred_Less,
                                  kPred_LessEqual, kPred_Greater,  kPred_GreaterEqual};

char TruthLetter(I_ENode& predicate) {
  int32_t const value = predicate.get_Long(0);
  if (predicate.get_IsNull()) return value == 0 ? 'U' : '!';
  return value != 0 ? 'T' : 'F';
}

// The truths of the six operators, made afresh for each.
std::string Truths(Maker const& left, Maker const& right) {
  std::string truths;
  for (int32_t op : kOperators) {
    smart_ptr<I_ENode> cmp = MakeCmpPredicate(left(), right(), op);
    truths += TruthLetter(*cmp);
  }
  return truths;
}

Maker Int(int64_t value) {
  return [=] { return smart_ptr<I_ENode>(new ENode_Int(value)); };
}
Maker Real(double value) {
  return [=] { return smart_ptr<I_ENode>(new ENode_Double(value)); };
}
Maker Money(double value) {
  return [=] { return smart_ptr<I_ENode>(RealOperand(RT::kResult_MONEY, value)); };
}
Maker Text(char16_t const* text) {
  return [=] { return smart_ptr<I_ENode>(new ENode_Str(String(text))); };
}
Maker Null(RT type) {
  return [=] { return smart_ptr<I_ENode>(NullOperand(type)); };
}
Maker Packed(RT type, int64_t packed) {
  return [=] { return smart_ptr<I_ENode>(NumberOperand(type, packed)); };
}
Maker Date(int32_t year, uint32_t month, uint32_t day) {
  return Packed(RT::kResult_DATE, DateEncoded::Make(year, month, day).encoded);
}
Maker Time(uint32_t hour, uint32_t minute, uint32_t second, uint32_t ms) {
  return Packed(RT::kResult_TIME, TimeEncoded::Make(hour, minute, second, ms).encoded);
}
Maker Stamp(int32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t ms) {
  return Packed(
      RT::kResult_DATETIME,
      DateTimeEncoded::Make(DateEncoded::Make(year, month, day), TimeEncoded::Make(hour, 0, 0, ms)).encoded);
}

smart_ptr<I_Type_Enumerated> const& Colors() {
  static smart_ptr<I_Type_Enumerated> const type = test::MakeTwoMemberEnum();
  return type;
}
Maker Member(uint16_t value) {
  return [=] { return smart_ptr<I_ENode>(new ENode_Enum(Colors(), value)); };
}
// An enumeration operand that may hold a number the type does not name.
Maker EnumNumber(int64_t value, bool typed = true) {
  return [=] {
    smart_ptr<Operand> node = NumberOperand(RT::kResult_ENUM, value);
    if (typed) node->mType = static_cast<I_Type*>(Colors()->QueryInterface(I_Type::kInterfaceId));
    return smart_ptr<I_ENode>(node);
  };
}

// An array constructor; a null entry is a NULL element.
Maker Ints(std::vector<std::optional<int64_t>> items) {
  return [=] {
    smart_ptr<ArrayOfENodes> elements(new ArrayOfENodes);
    for (auto const& item : items) {
      elements->AddItem(item ? smart_ptr<I_ENode>(new ENode_Int(*item))
                             : smart_ptr<I_ENode>(new ENode_Null()));
    }
    return smart_ptr<I_ENode>(new ENode_Array(elements));
  };
}
// An array value of dates (the same date n times).
Maker Dates(uint32_t count) {
  return [=] {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeArray, internal::kValueNullable));
    auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
    array->put_ItemsType(kTypeDate);
    array->put_DimSize(count);
    value->put_IsNull(false);
    for (uint32_t i = 1; i <= count; ++i) {
      smart_ptr<I_Value> date(internal::CreateValue(kTypeDate, 0));
      static_cast<I_ValueDate*>(date->QueryInterface(kIID_ValueDate))->put_Date(2024, 5, 1);
      array->put_ValueAt(i, date);
    }
    smart_ptr<Operand> node(new Operand(RT::kResult_ARRAY));
    node->mArray = value;
    node->mItemType = RT::kResult_DATE;
    return smart_ptr<I_ENode>(node);
  };
}

TEST(TypedComparisons, EveryOperatorOverEveryKindWithItsNullRules) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    char const* name;
    Maker left;
    Maker right;
    char const* truths;  // = <> < <= > >=
  };
  Case const cases[] = {
      {"Int -1 against 0 is signed", Int(-1), Int(0), "FTTTFF"},
      {"Int 2^32 against 1 is 64-bit", Int(int64_t{1} << 32), Int(1), "FTFFTT"},
      {"Int equal", Int(5), Int(5), "TFFTFT"},
      {"Int left NULL", Null(RT::kResult_INT), Int(1), "UUUUUU"},
      {"Int right NULL", Int(1), Null(RT::kResult_INT), "UUUUUU"},
      {"Double without tolerance", Real(0.1 + 0.2), Real(0.3), "FTFFTT"},
      {"Double NaN against NaN", Real(nan), Real(nan), "FTFFFF"},
      {"Double NaN against 1", Real(nan), Real(1), "FTFFFF"},
      {"Double 1 against NaN", Real(1), Real(nan), "FTFFFF"},
      {"INT against DOUBLE", Int(1), Real(1.5), "FTTTFF"},
      {"MONEY against INT", Money(2.5), Int(2), "FTFFTT"},
      {"MONEY right NULL", Money(2.5), Null(RT::kResult_MONEY), "UUUUUU"},
      {"STRING against INT as numbers", Text(u"10"), Int(9), "FTFFTT"},
      {"Str abc against abd", Text(u"abc"), Text(u"abd"), "FTTTFF"},
      {"Str equal", Text(u"abc"), Text(u"abc"), "TFFTFT"},
      {"Str empty against a", Text(u""), Text(u"a"), "FTTTFF"},
      {"Str left NULL", Null(RT::kResult_STRING), Text(u"a"), "UUUUUU"},
      {"Str right NULL", Text(u"a"), Null(RT::kResult_STRING), "UUUUUU"},
      {"DATE against midnight", Date(2024, 5, 1), Stamp(2024, 5, 1, 0, 0), "TFFTFT"},
      {"DATE against a millisecond later", Date(2024, 5, 1), Stamp(2024, 5, 1, 0, 1), "FTTTFF"},
      {"DATE against DATE as integers", Date(2024, 5, 1), Date(2023, 12, 31), "FTFFTT"},
      {"a negative year is earlier", Date(-1, 1, 1), Stamp(1, 1, 1, 0, 0), "FTTTFF"},
      {"TIME sees the date 0", Time(10, 0, 0, 0), Stamp(2024, 5, 1, 9, 0), "FTTTFF"},
      {"DATETIME left NULL", Null(RT::kResult_DATETIME), Date(2024, 5, 1), "UUUUUU"},
      {"ENUM against its name", Member(1), Text(u"red"), "TFFTFT"},
      {"ENUM against a later name", Member(1), Text(u"green"), "FTTTFF"},
      {"a name against ENUM", Text(u"green"), Member(1), "FTFFTT"},
      {"ENUM against a member's number", Member(1), Text(u"2"), "FTTTFF"},
      {"ENUM against the empty text", Member(1), Text(u""), "FTFFTT"},
      {"ENUM right NULL", Member(1), Null(RT::kResult_STRING), "UUUUUU"},
      {"ENUM against ENUM as integers", Member(2), Member(1), "FTFFTT"},
      {"ENUM against a number checks nothing", EnumNumber(7), Int(7), "TFFTFT"},
      {"[1,2] against [1,2]", Ints({1, 2}), Ints({1, 2}), "TFFTFT"},
      {"[1,2] against [1,3]", Ints({1, 2}), Ints({1, 3}), "FTTTFF"},
      {"[1,2] against [1,2,0]", Ints({1, 2}), Ints({1, 2, 0}), "FTTTFF"},
      {"[2] against [1,5]", Ints({2}), Ints({1, 5}), "FTFFTT"},
      {"[] against []", Ints({}), Ints({}), "TFFTFT"},
      {"[] against [1]", Ints({}), Ints({1}), "FTTTFF"},
      {"[1] against []", Ints({1}), Ints({}), "FTFFTT"},
      {"a NULL item sorts last", Ints({1, std::nullopt}), Ints({1, 2}), "FTFFTT"},
      {"NULL items are equal", Ints({1, std::nullopt}), Ints({1, std::nullopt}), "TFFTFT"},
      {"items of no type", Ints({std::nullopt}), Ints({std::nullopt}), "UUUUUU"},
      {"dates are no comparable items", Dates(2), Dates(2), "UUUUUU"},
      {"sizes decide equality before items", Dates(1), Dates(2), "FTUUUU"},
      {"a NULL array", Null(RT::kResult_ARRAY), Ints({1}), "UUUUUU"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Truths(c.left, c.right), c.truths);
  }
}

TEST(TypedComparisons, ALeftNullLeavesTheRightOperandUnread) {
  struct Case {
    char const* name;
    RT leftType;
    std::function<smart_ptr<Operand>()> right;
  };
  Case const cases[] = {
      {"Int", RT::kResult_INT, [] { return NumberOperand(RT::kResult_INT, 1); }},
      {"Double", RT::kResult_DOUBLE, [] { return RealOperand(RT::kResult_DOUBLE, 1); }},
      {"Str", RT::kResult_STRING, [] { return TextOperand(u"a"); }},
      {"DateTime", RT::kResult_DATETIME, [] { return NumberOperand(RT::kResult_DATE, 1); }},
      {"Enum", RT::kResult_STRING, [] { return NumberOperand(RT::kResult_ENUM, 1); }},
      {"Array", RT::kResult_ARRAY, [] { return smart_ptr<Operand>(new Operand(RT::kResult_ARRAY)); }},
  };
  for (Case const& c : cases) {
    for (int32_t op : kOperators) {
      SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(op));
      smart_ptr<Operand> left = NullOperand(c.leftType);
      smart_ptr<Operand> right = c.right();
      smart_ptr<I_ENode> cmp = MakeCmpPredicate(left, right, op);
      EXPECT_EQ(cmp->get_Long(0), 0);
      EXPECT_TRUE(cmp->get_IsNull());
      EXPECT_EQ(left->mReads, 1);
      EXPECT_EQ(right->mReads, 0) << "a right operand with side effects would have run";
    }
  }
}

TEST(TypedComparisons, OperandsThatCannotBeReadRaiseTheirErrors) {
  struct Case {
    char const* name;
    Maker left;
    Maker right;
    uint32_t code;
  };
  Case const cases[] = {
      {"a text naming no member", Member(1), Text(u"blue"), ERR_ENUM_VALUE_INVALID},
      {"a number naming no member as text", Text(u"9"), Member(1), ERR_ENUM_VALUE_INVALID},
      {"an enumeration number naming no member", EnumNumber(3), Text(u"red"), ERR_ENUM_VALUE_INVALID},
      {"a name without a type", Text(u"red"), EnumNumber(0, false), ERR_ENUM_VALUE_INVALID},
      {"a number without a type", EnumNumber(1, false), Text(u""), ERR_ENUM_VALUE_INVALID},
      {"a text that is no date", Text(u"no date"), Stamp(2024, 5, 1, 0, 0),
       ERR_DATETIME_VALUE_NOT_MATCH_FORMAT},
  };
  for (Case const& c : cases) {
    for (int32_t op : kOperators) {
      SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(op));
      smart_ptr<I_ENode> cmp = MakeCmpPredicate(c.left(), c.right(), op);
      EXPECT_EQ(test::ErrorOf([&] { cmp->get_Long(0); }), c.code);
    }
  }
  // Without a type only the empty text and 0 read, as no member.
  EXPECT_EQ(Truths(EnumNumber(0, false), Text(u"")), "TFFTFT");
}

// ---- string operands

using EqualStr = ENode_Pred_Equal_Str<ENode_Pred_CmpOp_strdata_val_Policy>;

ENode_Pred_CmpOp_strdata_val_Policy const& PolicyOf(smart_ptr<I_ENode> const& node) {
  auto* cmp = dynamic_cast<EqualStr*>(node.get());
  if (!cmp) throw std::logic_error("not Equal_Str");
  return cmp->get_Comparer().mPolicy;
}

TEST(TypedComparisons, ShortTextsAreReadInsideTheNodeAndLongOnesIntoAKeptBlock) {
  smart_ptr<Operand> left = TextOperand(u"abc", 255);
  smart_ptr<Operand> right = TextOperand(u"abc", 256);
  smart_ptr<I_ENode> cmp = MakeCmpPredicate(left, right, kPred_Equal);
  EXPECT_EQ(cmp->get_Long(0), 1);
  EXPECT_EQ(PolicyOf(cmp).get_HeapCapacity(0), 0u) << "255 units fit inside";
  EXPECT_EQ(PolicyOf(cmp).get_HeapCapacity(1), 257u) << "256 units and the end";

  std::u16string const longText(300, u'x');
  left->mText = String(longText.c_str());
  left->mMaxLength = 300;
  right->mText = String(longText.c_str());
  right->mMaxLength = 300;
  EXPECT_EQ(cmp->get_Long(0), 1);
  EXPECT_EQ(PolicyOf(cmp).get_HeapCapacity(1), 301u) << "replaced by a larger block";

  left->mText = String(u"b");
  left->mMaxLength = 1;
  right->mText = String(u"a");
  right->mMaxLength = 256;
  EXPECT_EQ(cmp->get_Long(0), 0) << "shorter values later";
  EXPECT_FALSE(cmp->get_IsNull());
  EXPECT_EQ(PolicyOf(cmp).get_HeapCapacity(1), 301u) << "the larger block stays";

  smart_ptr<I_ENode> copy = cmp->CloneENode();
  EXPECT_EQ(PolicyOf(copy).get_HeapCapacity(1), 0u) << "a copy starts without buffers";
  EXPECT_EQ(copy->get_Long(0), 0) << "copies of the operands: b against a";
  EXPECT_FALSE(copy->get_IsNull());
  EXPECT_EQ(PolicyOf(copy).get_HeapCapacity(1), 257u);
}

TEST(TypedComparisons, ATextIsComparedUpToItsMaximalLength) {
  EXPECT_EQ(Truths([] { return smart_ptr<I_ENode>(TextOperand(u"abcz", 3)); },
                   [] { return smart_ptr<I_ENode>(TextOperand(u"abcd", 3)); }),
            "TFFTFT");
  EXPECT_EQ(Truths([] { return smart_ptr<I_ENode>(TextOperand(u"abcz")); },
                   [] { return smart_ptr<I_ENode>(TextOperand(u"abcd")); }),
            "FTFFTT");
}

// ---- the helpers

TEST(TypedComparisons, DateTimeOperandsPackTheDateHighAndTheTimeLow) {
  int32_t const date = DateEncoded::Make(2024, 5, 1).encoded;
  uint32_t const time = TimeEncoded::Make(13, 14, 15, 16).encoded;
  int64_t const stamp = DateTimeEncoded::Make(DateEncoded{date}, TimeEncoded{time}).encoded;
  EXPECT_EQ(GetDateTimeOperand(*NumberOperand(RT::kResult_DATE, date), 0),
            static_cast<uint64_t>(static_cast<uint32_t>(date)) << 32);
  EXPECT_EQ(GetDateTimeOperand(*NumberOperand(RT::kResult_TIME, time), 0), time);
  EXPECT_EQ(GetDateTimeOperand(*NumberOperand(RT::kResult_DATETIME, stamp), 0), static_cast<uint64_t>(stamp));
  EXPECT_EQ(GetDateTimeOperand(*NumberOperand(RT::kResult_INT, 5), 0), 0u) << "no date-time type";
  smart_ptr<Operand> null = NullOperand(RT::kResult_STRING);
  EXPECT_EQ(GetDateTimeOperand(*null, 0), 0u);
  EXPECT_TRUE(null->get_IsNull());
}

TEST(TypedComparisons, EnumOperandsPutNullAfterEveryMember) {
  smart_ptr<I_ENode> red(new ENode_Enum(Colors(), 1));
  smart_ptr<I_ENode> green(new ENode_Enum(Colors(), 2));
  smart_ptr<Operand> null = NullOperand(RT::kResult_STRING);
  smart_ptr<Operand> otherNull = NullOperand(RT::kResult_ENUM);
  EXPECT_EQ(CompareEnumOperands(*red, *green, Colors().get(), 0), kCmpResult_LeftLess);
  EXPECT_EQ(CompareEnumOperands(*green, *red, Colors().get(), 0), kCmpResult_LeftGreater);
  EXPECT_EQ(CompareEnumOperands(*red, *red, Colors().get(), 0), kCmpResult_Equal);
  EXPECT_EQ(CompareEnumOperands(*null, *red, Colors().get(), 0), kCmpResult_LeftGreater);
  EXPECT_EQ(CompareEnumOperands(*red, *null, Colors().get(), 0), kCmpResult_LeftLess);
  EXPECT_EQ(CompareEnumOperands(*null, *otherNull, Colors().get(), 0), kCmpResult_Equal);
  EXPECT_EQ(GetEnumOperand(*smart_ptr<I_ENode>(new ENode_Str(String(u"green"))), Colors().get(), 0), 2u);
}

TEST(TypedComparisons, ArrayItemsCompareByTheirType) {
  auto node = [](Maker const& make) { return make(); };
  struct Case {
    char const* name;
    Maker left;
    Maker right;
    RT type;
    CmpResult result;
  };
  Case const cases[] = {
      {"INT", Int(-2), Int(1), RT::kResult_INT, kCmpResult_LeftLess},
      {"INT equal", Int(4), Int(4), RT::kResult_INT, kCmpResult_Equal},
      {"DOUBLE", Real(2.5), Real(2.25), RT::kResult_DOUBLE, kCmpResult_LeftGreater},
      {"MONEY", Money(1), Money(3), RT::kResult_MONEY, kCmpResult_LeftLess},
      {"STRING by code units", Text(u"B"), Text(u"a"), RT::kResult_STRING, kCmpResult_LeftLess},
      {"STRING left NULL", Null(RT::kResult_STRING), Text(u"a"), RT::kResult_STRING, kCmpResult_LeftGreater},
      {"DATETIME", Stamp(2024, 5, 1, 1, 0), Stamp(2024, 5, 1, 0, 0), RT::kResult_DATETIME,
       kCmpResult_LeftGreater},
      {"ENUM", Member(2), Member(1), RT::kResult_ENUM, kCmpResult_LeftGreater},
      {"INT left NULL", Null(RT::kResult_INT), Int(1), RT::kResult_INT, kCmpResult_LeftGreater},
      {"INT right NULL", Int(1), Null(RT::kResult_INT), RT::kResult_INT, kCmpResult_LeftLess},
      {"INT both NULL", Null(RT::kResult_INT), Null(RT::kResult_INT), RT::kResult_INT, kCmpResult_Equal},
      {"DATE", Date(2024, 5, 1), Date(2024, 5, 1), RT::kResult_DATE, kCmpResult_NotComparable},
      {"TIME", Time(1, 0, 0, 0), Time(1, 0, 0, 0), RT::kResult_TIME, kCmpResult_NotComparable},
      {"NULL", Int(1), Int(1), RT::kResult_NULL, kCmpResult_NotComparable},
      {"VARIANT", Int(1), Int(1), RT::kResult_VARIANT, kCmpResult_NotComparable},
      {"beyond the types", Int(1), Int(2), static_cast<RT>(12), kCmpResult_Equal},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareArrayItems(*node(c.left), *node(c.right), 0, c.type), c.result);
  }
}

}  // namespace
}  // namespace typed_comparisons_test
}  // namespace tqr
