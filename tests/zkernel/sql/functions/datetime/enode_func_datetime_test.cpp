// The date-time function base: how the first argument's kind chooses the
// reading of arguments, what text arguments read as, which arguments are
// refused, and how DATE, TIME and DATETIME results print and become values.
#include "zkernel/sql/functions/datetime/enode_func_datetime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datetime_nodes.h"
#include "support/error_of.h"
#include "zkernel/sql/functions/datetime/clock_functions.h"
#include "zkernel/sql/functions/datetime/date_arithmetic.h"
#include "zkernel/sql/functions/datetime/date_parts.h"
#include "zkernel/sql/functions/datetime/enode_func_now.h"
#include "zshared/values/date/current_date.h"
#include "zshared/values/date/i_value_date.h"

namespace tqr {
namespace {

using test::DateNode;
using test::DateTimeNode;
using test::FormatDatabase;
using test::Prepared;
using test::Shown;
using test::Text;
using test::TimeNode;

TEST(DateTimeBase, TheFirstArgumentChoosesHowArgumentsAreRead) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    smart_ptr<I_ENode> argument;
    uint8_t form;
    int64_t year;
  };
  int64_t const thisYear = DateTimeEncoded{GetCurrentDateTime()}.date().year();
  Case const cases[] = {
      {"text", Text("2024-03-15"), ENode_Func_DateTime::kArgForm_Text, 2024},
      {"date constant", DateNode(2024, 3, 15), ENode_Func_DateTime::kArgForm_Date, 2024},
      // A time alone stands on 1900-01-01.
      {"time constant", TimeNode(10, 20, 30), ENode_Func_DateTime::kArgForm_Time, 1900},
      {"date-time constant", DateTimeNode(2024, 3, 15, 10), ENode_Func_DateTime::kArgForm_DateTime, 2024},
      {"date-time function", smart_ptr<I_ENode>(new ENode_Func_Now()), ENode_Func_DateTime::kArgForm_DateTime,
       thisYear},
      {"date function", Prepared<ENode_Func_GetDate>(database.get(), {DateTimeNode(2024, 3, 15)}),
       ENode_Func_DateTime::kArgForm_Date, 2024},
      {"varying date", test::Rows({DateNode(2024, 3, 15)}), ENode_Func_DateTime::kArgForm_Date, 2024},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Year> year = Prepared<ENode_Func_Year>(database.get(), {c.argument});
    EXPECT_EQ(year->get_ArgForm(), c.form);
    EXPECT_EQ(year->get_FormatDatabase(), database.get());
    if (std::string(c.name) == "date-time function") {
      // The clock may pass New Year after the first reading.
      EXPECT_GE(year->get_LLong(0), c.year);
    } else {
      EXPECT_EQ(Shown(*year), std::to_string(c.year));
    }
  }
}

TEST(DateTimeBase, TextArgumentsReadByTheDatabaseFormat) {
  smart_ptr<FormatDatabase> ymd(new FormatDatabase(kYMD, u'-'));
  smart_ptr<FormatDatabase> dmy(new FormatDatabase(kDMY, u'/'));
  struct Case {
    FormatDatabase* database;
    char const* text;
    std::string date;
    std::string time;
  };
  Case const cases[] = {
      {ymd.get(), "2024-03-15", "2024-03-15", "00:00:00.000"},
      {ymd.get(), "2024-03-15 10:20:30", "2024-03-15", "10:20:30.000"},
      {dmy.get(), "15/02/2024", "2024-02-15", "00:00:00.000"},
      {dmy.get(), "15/02/2024 23:59:58", "2024-02-15", "23:59:58.000"},
      // A time alone reads as the date 1900-01-01.
      {ymd.get(), "10:30:00", "1900-01-01", "10:30:00.000"},
      {ymd.get(), "garbage", "NULL", "NULL"},
      {ymd.get(), "", "NULL", "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    smart_ptr<ENode_Func_GetDate> date = Prepared<ENode_Func_GetDate>(c.database, {Text(c.text)});
    EXPECT_EQ(Shown(*date), c.date);
    smart_ptr<ENode_Func_GetTime> time = Prepared<ENode_Func_GetTime>(c.database, {Text(c.text)});
    EXPECT_EQ(Shown(*time), c.time);
  }
}

TEST(DateTimeBase, AYearOfZeroReadsAsTheFirstOf1900) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_GetDate> zero = Prepared<ENode_Func_GetDate>(database.get(), {DateNode(0, 1, 1)});
  EXPECT_EQ(Shown(*zero), "1900-01-01");
  smart_ptr<ENode_Func_Year> year = Prepared<ENode_Func_Year>(database.get(), {DateTimeNode(0, 5, 6, 7)});
  EXPECT_EQ(Shown(*year), "1900");
}

TEST(DateTimeBase, ArgumentsThatGiveNoDateAreRefusedWithTheirPosition) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    std::vector<smart_ptr<I_ENode>> arguments;
    char const* position;
    bool diff;
  };
  Case const cases[] = {
      {"a number", {test::Number(20240315)}, "1", false},
      {"a NULL literal", {test::NullLiteral()}, "1", false},
      {"a number second", {DateNode(2024, 1, 1), test::Number(1), Text("day")}, "2", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      if (c.diff) {
        smart_ptr<ENode_Func_Period_Diff> node(new ENode_Func_Period_Diff());
        for (smart_ptr<I_ENode> const& argument : c.arguments) node->AddArgument(argument);
        Environment environment(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
        node->Preprocess(&environment);
      } else {
        smart_ptr<ENode_Func_Year> node(new ENode_Func_Year());
        for (smart_ptr<I_ENode> const& argument : c.arguments) node->AddArgument(argument);
        Environment environment(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
        node->Preprocess(&environment);
      }
      ADD_FAILURE() << "accepted";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
      EXPECT_EQ(test::Utf8Of(error.get_Param(2)), c.position);
    }
  }
}

// A node of the function kind that is no function node gives no form.
class ForeignFunctionNode final : public ENode {
 public:
  ForeignFunctionNode() : ENode(kENode_Function) { mResultType = kResult_DATE; }
  ForeignFunctionNode(ForeignFunctionNode const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ForeignFunctionNode(*this)); }
};

TEST(DateTimeBase, AFunctionKindThatIsNoFunctionIsAnInvalidExpression) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_Month> node(new ENode_Func_Month());
  node->AddArgument(smart_ptr<I_ENode>(new ForeignFunctionNode()));
  Environment environment(smart_ptr<I_Database>(database.get()), nullptr, nullptr);
  try {
    node->Preprocess(&environment);
    ADD_FAILURE() << "accepted";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_BAD_EXPRESSION});
    EXPECT_EQ(test::Utf8Of(error.get_Param(1)), "Month");
  }
}

TEST(DateTimeBase, ResultsPrintInTheDatabaseFormat) {
  smart_ptr<FormatDatabase> dmy(new FormatDatabase(kDMY, u'/'));
  smart_ptr<I_ENode> const moment = DateTimeNode(2024, 3, 15, 10, 20, 30, 400);
  smart_ptr<ENode_Func_Period_Add> dateTime =
      Prepared<ENode_Func_Period_Add>(dmy.get(), {moment, Text("day"), test::Number(0)});
  smart_ptr<ENode_Func_GetDate> date = Prepared<ENode_Func_GetDate>(dmy.get(), {moment});
  smart_ptr<ENode_Func_GetTime> time = Prepared<ENode_Func_GetTime>(dmy.get(), {moment});
  struct Case {
    char const* name;
    I_ENode* node;
    std::string text;
  };
  Case const cases[] = {
      {"date-time", dateTime.get(), "15/03/2024 10:20:30:400"},
      {"date", date.get(), "15/03/2024"},
      {"time", time.get(), "10:20:30:400"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::Utf8Of(c.node->get_String(0, -1)), c.text);
    EXPECT_LE(static_cast<int32_t>(c.text.size()), c.node->get_MaxStringLength(0));
    char16_t buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    char16_t* end = c.node->CopyString(0, buffer, 5);
    ASSERT_EQ(end, buffer + 5) << "cut to the capacity";
    EXPECT_EQ(*end, u'\0');
    EXPECT_EQ(test::Utf8Of(String(buffer, 5)), c.text.substr(0, 5));
    EXPECT_EQ(test::Utf8Of(c.node->get_String(0, 3)), c.text.substr(0, 3));
  }
}

TEST(DateTimeBase, ValuesCarryTheResultOrItsNull) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_GetDate> date = Prepared<ENode_Func_GetDate>(
      database.get(), {test::Rows({DateNode(2024, 2, 29), test::NullLiteral()})});
  smart_ptr<I_Value> value = date->get_Value();
  ASSERT_TRUE(value);
  EXPECT_FALSE(value->get_IsNull());
  auto* face = static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate));
  ASSERT_NE(face, nullptr);
  int32_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  face->get_Date(year, month, day);
  EXPECT_EQ(year, 2024);
  EXPECT_EQ(month, 2);
  EXPECT_EQ(day, 29);

  // The second row is NULL: its text is empty and its number 0.
  EXPECT_EQ(Shown(*date, 2), "NULL");
  EXPECT_EQ(date->get_LLong(2), 0);
  EXPECT_TRUE(date->get_IsNull());
  EXPECT_EQ(date->CopyString(2, nullptr, 0), nullptr);
  EXPECT_EQ(Shown(*date, 1), "2024-02-29") << "a NULL row leaves the next one alone";
}

// A date-time that moves on at every reading, as the clock does at midnight.
class TickingNode final : public ENode {
 public:
  TickingNode() : ENode(kENode_Plain) { mResultType = kResult_DATETIME; }
  TickingNode(TickingNode const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TickingNode(*this)); }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  int64_t get_LLong(uint32_t) override {
    mIsNull = false;
    // 2024-01-01 23:59:59, then 2024-01-02 00:00:00.
    return ++mReadings == 1 ? PackDateTime(DateParts{2024, 1, 1}, TimeParts{23, 59, 59, 0})
                            : PackDateTime(DateParts{2024, 1, 2}, TimeParts{});
  }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  int32_t mReadings = 0;
};

TEST(DateTimeBase, TheDateAndTimeOfAnArgumentComeFromOneReading) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<TickingNode> ticking(new TickingNode());
  smart_ptr<ENode_Func_DateTrunc_Simple> node = Prepared<ENode_Func_DateTrunc_Simple>(
      database.get(), {smart_ptr<I_ENode>(ticking.get()), Text("second")});
  // Reading the date and then the time would give 2024-01-01 00:00:00.
  EXPECT_EQ(Shown(*node), "2024-01-01 23:59:59.000");
  EXPECT_EQ(ticking->mReadings, 1);
}

TEST(DateTimeBase, ACopyKeepsItsFormAndDatabaseAndComputesAlone) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_WeekDay> weekday =
      Prepared<ENode_Func_WeekDay>(database.get(), {DateNode(2024, 3, 17)});
  smart_ptr<I_Node> copy = weekday->Clone();
  auto* cloned = dynamic_cast<ENode_Func_WeekDay*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->get_ArgForm(), ENode_Func_DateTime::kArgForm_Date);
  EXPECT_EQ(cloned->get_FormatDatabase(), database.get());
  weekday = nullptr;
  // The copy opens a calendar of its own.
  EXPECT_EQ(Shown(*cloned), "1");
}

}  // namespace
}  // namespace tqr
