// Date, time and date-time constants and CURRENT_TIMESTAMP.
#include "zkernel/sql/expressions/constants/enode_datetime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../builders/made_node.h"
#include "constant_support.h"
#include "support/error_of.h"
#include "support/fake_schema.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {
namespace enode_datetime_test {
namespace {

using test::Printed;
using test::Utf8;

// A database whose date-time format the test chooses.
class FormatDatabase final : public test::FakeDatabase {
 public:
  FormatDatabase(EDateFormat order, char16_t dateSep) : FakeDatabase(u"formats") {
    mFormat.DateFormat = order;
    mFormat.DateSep = dateSep;
    mFormat.TimeSep = u':';
  }
  DTFormat* get_DTFormat() const override { return &mFormat; }

 private:
  mutable DTFormat mFormat;
};

// The thread's current database for one scope.
class CurrentDatabase {
 public:
  explicit CurrentDatabase(I_Database* database) : mPrevious(GetCurrentDb()) { SetCurrentDb(database); }
  ~CurrentDatabase() { SetCurrentDb(mPrevious); }

 private:
  I_Database* mPrevious;
};

constexpr int32_t PackedDate(int32_t year, uint32_t month, uint32_t day) {
  return DateEncoded::Make(year, month, day).encoded;
}

constexpr uint32_t PackedTime(uint32_t hour, uint32_t minute, uint32_t second, uint32_t millisecond) {
  return TimeEncoded::Make(hour, minute, second, millisecond).encoded;
}

TEST(DateConstants, ALiteralForADatabaseIsParsedAtOnceWithItsFormat) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  const int64_t packedDateTime =
      DateTimeEncoded::Make(DateEncoded{PackedDate(2024, 3, 15)}, TimeEncoded{PackedTime(13, 45, 30, 250)})
          .encoded;
  struct Case {
    const char* name;
    std::function<ENode_DateTime_Imp*()> make;
    I_ENode::ResultType result;
    uint32_t valueType;
    int32_t asLong;
    int64_t asLLong;
    std::string text;
  };
  const Case cases[] = {
      {"date", [&] { return new ENode_Date(String(u"2024-03-15"), iso.get()); }, I_ENode::kResult_DATE,
       kTypeDate, PackedDate(2024, 3, 15), PackedDate(2024, 3, 15), "2024-03-15"},
      {"date before year 0 reads sign-extended",
       [&] { return new ENode_Date(String(u"-0005-01-02"), iso.get()); }, I_ENode::kResult_DATE, kTypeDate,
       PackedDate(-5, 1, 2), PackedDate(-5, 1, 2), "-0005-01-02"},
      {"time", [&] { return new ENode_Time(String(u"13:45:30:250"), iso.get()); }, I_ENode::kResult_TIME,
       kTypeTime, static_cast<int32_t>(PackedTime(13, 45, 30, 250)), PackedTime(13, 45, 30, 250),
       "13:45:30:250"},
      {"date-time reads its time word as a Long",
       [&] { return new ENode_DateTime(String(u"2024-03-15 13:45:30:250"), iso.get()); },
       I_ENode::kResult_DATETIME, kTypeDateTime, static_cast<int32_t>(PackedTime(13, 45, 30, 250)),
       packedDateTime, "2024-03-15 13:45:30:250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_DateTime_Imp> node(c.make());
    EXPECT_EQ(node->get_NodeType(), kENode_IntConst);
    EXPECT_EQ(node->get_ResultType(), c.result);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(node->get_Stability(), kStability_Constant);
    EXPECT_EQ(node->get_DTFormat(), iso->get_DTFormat());
    EXPECT_EQ(node->get_Long(0), c.asLong);
    EXPECT_EQ(node->get_LLong(0), c.asLLong);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(Utf8(node->get_String(0, -1)), c.text);
    EXPECT_EQ(node->get_MaxStringLength(0), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(Utf8(node->get_String(0, 4)), c.text.substr(0, 4));
    EXPECT_EQ(Printed(*node), Utf8(node->get_Text()) + "\n");
    // A date read as a real is its packed number, as its integer reading.
    EXPECT_DOUBLE_EQ(node->get_Double(0), static_cast<double>(c.asLLong));
    EXPECT_FALSE(node->get_IsNull());

    smart_ptr<I_ENode> copy = node->CloneENode();
    EXPECT_EQ(copy->get_LLong(0), c.asLLong);
    EXPECT_EQ(Utf8(copy->get_String(0, -1)), c.text);
  }
}

TEST(DateConstants, ALiteralThatDoesNotParseIsRefused) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  EXPECT_EQ(test::ErrorOf([&] { smart_ptr<ENode_Date> n(new ENode_Date(String(u"2024-13-40"), iso.get())); }),
            ERR_DATE_VALUE_HAVE_WRONG_NUMBERS);
  EXPECT_EQ(test::ErrorOf([&] { smart_ptr<ENode_Time> n(new ENode_Time(String(u"25:99"), iso.get())); }),
            ERR_TIME_VALUE_HAVE_WRONG_NUMBERS);
  // Without a database the text waits for preprocessing.
  smart_ptr<ENode_Date> later(new ENode_Date(String(u"2024-13-40")));
  CurrentDatabase current(iso.get());
  EXPECT_EQ(test::ErrorOf([&] { later->Preprocess(nullptr); }), ERR_DATE_VALUE_HAVE_WRONG_NUMBERS);
}

TEST(DateConstants, PreprocessingParsesALiteralWithTheDatabaseOfTheStatement) {
  smart_ptr<FormatDatabase> dmy(new FormatDatabase(kDMY, u'.'));
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  smart_ptr<ENode_Date> node(new ENode_Date("05.04.2023"));
  EXPECT_EQ(Utf8(node->get_Text()), "05.04.2023");
  EXPECT_EQ(node->get_Long(0), 0);
  {
    CurrentDatabase current(dmy.get());
    EXPECT_FALSE(node->Preprocess(nullptr));
  }
  EXPECT_EQ(node->get_Long(0), PackedDate(2023, 4, 5));
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "05.04.2023");

  // Preprocessing in a statement's environment parses with its database.
  Environment environment(smart_ptr<I_Database>(iso.get()), nullptr, nullptr);
  smart_ptr<ENode_Date> isoNode(new ENode_Date(String(u"2023-04-05")));
  isoNode->Preprocess(&environment);
  EXPECT_EQ(isoNode->get_Long(0), PackedDate(2023, 4, 5));
  EXPECT_EQ(isoNode->get_DTFormat(), iso->get_DTFormat());
}

TEST(DateConstants, AnEmptyLiteralIsTheEmptyDate) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  smart_ptr<ENode_DateTime> node(new ENode_DateTime(String(), iso.get()));
  EXPECT_EQ(node->get_LLong(0), 0);
  EXPECT_EQ(Printed(*node), "");
}

TEST(DateConstants, AConstantFromAValueKeepsTheValuesFormatAndIsNotParsedAgain) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  smart_ptr<I_Value> value(internal::CreateValue(kTypeDate, internal::kValueNullable, iso.get()));
  static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate))->put_Date(2021, 12, 31);
  smart_ptr<ENode_Date> node(new ENode_Date(*value));
  EXPECT_EQ(node->get_Long(0), PackedDate(2021, 12, 31));
  EXPECT_EQ(Utf8(node->get_Text()), "2021-12-31");
  ASSERT_NE(node->get_DTFormat(), nullptr);
  EXPECT_NE(node->get_DTFormat(), iso->get_DTFormat());  // a copy of its own
  EXPECT_EQ(node->get_DTFormat()->DateFormat, kYMD);

  // Another database's format would read the text as another date.
  smart_ptr<FormatDatabase> mdy(new FormatDatabase(kMDY, u'-'));
  CurrentDatabase current(mdy.get());
  node->Preprocess(nullptr);
  EXPECT_EQ(node->get_Long(0), PackedDate(2021, 12, 31));
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "2021-12-31");
}

TEST(DateConstants, ConstantsFromValuesOfEachKind) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  smart_ptr<I_Value> time(internal::CreateValue(kTypeTime, internal::kValueNullable, iso.get()));
  static_cast<I_ValueTime*>(time->QueryInterface(kIID_ValueTime))->put_Time(7, 8, 9, 10);
  smart_ptr<ENode_Time> timeNode(new ENode_Time(*time));
  EXPECT_EQ(timeNode->get_LLong(0), PackedTime(7, 8, 9, 10));
  EXPECT_EQ(Utf8(timeNode->get_String(0, -1)), "07:08:09:010");

  smart_ptr<I_Value> moment(internal::CreateValue(kTypeDateTime, internal::kValueNullable, iso.get()));
  static_cast<I_ValueDateTime*>(moment->QueryInterface(kIID_ValueDateTime))
      ->put_DateTime(1999, 1, 2, 3, 4, 5, 6);
  smart_ptr<ENode_DateTime> momentNode(new ENode_DateTime(*moment));
  EXPECT_EQ(momentNode->get_Long(0), static_cast<int32_t>(PackedTime(3, 4, 5, 6)));
  EXPECT_EQ(momentNode->get_LLong(0), moment->get_LLong());
  EXPECT_EQ(Utf8(momentNode->get_String(0, -1)), "1999-01-02 03:04:05:006");
}

TEST(DateConstants, TheValueIsMadeFromTheUnpackedParts) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  struct Case {
    const char* name;
    std::function<ENode_DateTime_Imp*()> make;
    uint32_t valueType;
    std::string text;
  };
  const Case cases[] = {
      {"date", [&] { return new ENode_Date(String(u"2024-02-29"), iso.get()); }, kTypeDate, "2024-02-29"},
      {"time", [&] { return new ENode_Time(String(u"23:59:58:999"), iso.get()); }, kTypeTime, "23:59:58:999"},
      {"date-time", [&] { return new ENode_DateTime(String(u"2024-02-29 23:59:58:999"), iso.get()); },
       kTypeDateTime, "2024-02-29 23:59:58:999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_DateTime_Imp> node(c.make());
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), c.valueType);
    EXPECT_TRUE(value->get_IsNullable());
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(Utf8(value->get_String(-1)), c.text);
    node->SetNull();
    smart_ptr<I_Value> null = node->get_Value();
    EXPECT_EQ(null->get_Type(), c.valueType);
    EXPECT_TRUE(null->get_IsNull());
  }
}

TEST(DateConstants, AssignReadsTheOtherNodeByItsResultType) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  auto dateNode = [&] { return smart_ptr<I_ENode>(new ENode_Date(String(u"2020-06-07"), iso.get())); };
  auto timeNode = [&] { return smart_ptr<I_ENode>(new ENode_Time(String(u"10:20:30:400"), iso.get())); };
  auto momentNode = [&] {
    return smart_ptr<I_ENode>(new ENode_DateTime(String(u"2020-06-07 10:20:30:400"), iso.get()));
  };
  const int32_t date = PackedDate(2020, 6, 7);
  const uint32_t time = PackedTime(10, 20, 30, 400);
  struct Case {
    const char* name;
    std::function<ENode_DateTime_Imp*()> target;
    std::function<smart_ptr<I_ENode>()> source;
    int64_t expected;
  };
  const Case cases[] = {
      {"date from date", [&] { return new ENode_Date(String(), iso.get()); }, dateNode, date},
      {"date from date-time keeps the date", [&] { return new ENode_Date(String(), iso.get()); }, momentNode,
       date},
      {"date from time is 0", [&] { return new ENode_Date(String(), iso.get()); }, timeNode, 0},
      {"time from time", [&] { return new ENode_Time(String(), iso.get()); }, timeNode, time},
      {"time from date-time keeps the time", [&] { return new ENode_Time(String(), iso.get()); }, momentNode,
       time},
      {"time from date is 0", [&] { return new ENode_Time(String(), iso.get()); }, dateNode, 0},
      {"date-time from date-time", [&] { return new ENode_DateTime(String(), iso.get()); }, momentNode,
       DateTimeEncoded::Make(DateEncoded{date}, TimeEncoded{time}).encoded},
      {"date-time from date is at time 0", [&] { return new ENode_DateTime(String(), iso.get()); }, dateNode,
       DateTimeEncoded::Make(DateEncoded{date}, TimeEncoded{0}).encoded},
      {"date-time from time is at date 0", [&] { return new ENode_DateTime(String(), iso.get()); }, timeNode,
       DateTimeEncoded::Make(DateEncoded{0}, TimeEncoded{time}).encoded},
      {"date from text, in the database's format", [&] { return new ENode_Date(String(), iso.get()); },
       [] { return smart_ptr<I_ENode>(new ENode_Str(String(u"2020-06-07"))); }, date},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_DateTime_Imp> target(c.target());
    target->Assign(c.source());
    EXPECT_FALSE(target->get_IsNull());
    EXPECT_EQ(target->get_LLong(0), c.expected);
    // The other constant's format came along.
    ASSERT_NE(target->get_DTFormat(), nullptr);
    EXPECT_EQ(target->get_DTFormat()->DateFormat, kYMD);
  }
}

TEST(DateConstants, AssigningATextThatIsNoDateIsRefusedAndChangesNothing) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  smart_ptr<ENode_Date> node(new ENode_Date(String(u"2020-06-07"), iso.get()));
  EXPECT_EQ(test::ErrorOf([&] { node->Assign(smart_ptr<I_ENode>(new ENode_Int(0))); }),
            ERR_DATE_VALUE_NOT_MATCH_FORMAT);
  // The constant is as it was.
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(node->get_Long(0), PackedDate(2020, 6, 7));
  EXPECT_EQ(Utf8(node->get_Text()), "2020-06-07");
}

TEST(DateConstants, AssigningNullKeepsTheValue) {
  smart_ptr<FormatDatabase> iso(new FormatDatabase(kYMD, u'-'));
  smart_ptr<ENode_Date> node(new ENode_Date(String(u"2020-06-07"), iso.get()));
  smart_ptr<ENode_Date> null(new ENode_Date(String(u"2000-01-01"), iso.get()));
  null->SetNull();
  node->Assign(null);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_Long(0), PackedDate(2020, 6, 7));
}

TEST(CurrentTimeStamp, OnlyTheLongLongReadingGivesTheTime) {
  smart_ptr<ENode_Current_TimeStamp> node(new ENode_Current_TimeStamp());
  EXPECT_EQ(node->get_NodeType(), kENode_Plain);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_NULL);
  EXPECT_EQ(node->get_ValueType(), 0u);
  EXPECT_EQ(node->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(Printed(*node), "Current_Date\n");

  EXPECT_EQ(node->get_Long(0), 0);
  EXPECT_TRUE(node->get_IsNull());
  const DateTimeEncoded now{node->get_LLong(0)};
  // The reading leaves the flag as it was.
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_GE(now.date().year(), 2020);
  EXPECT_GE(now.date().month(), 1u);
  EXPECT_LE(now.date().month(), 12u);
  char16_t buffer[4];
  EXPECT_EQ(node->CopyString(0, buffer, 3), nullptr);
  EXPECT_DOUBLE_EQ(node->get_Double(0), 0.0);
}

TEST(CurrentTimeStamp, ANowNodeSharedInATreeIsClonedOnce) {
  smart_ptr<I_ENode> now(new ENode_Int(0));
  smart_ptr<ENode_Current_TimeStamp> first(new ENode_Current_TimeStamp(now));
  smart_ptr<ENode_Current_TimeStamp> second(new ENode_Current_TimeStamp(now));
  smart_ptr<I_Node> firstCopy;
  smart_ptr<I_Node> secondCopy;
  {
    StClonePass pass;
    firstCopy = first->Clone();
    secondCopy = second->Clone();
  }
  auto* a = dynamic_cast<ENode_Current_TimeStamp*>(firstCopy.get());
  auto* b = dynamic_cast<ENode_Current_TimeStamp*>(secondCopy.get());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->get_NowNode(), nullptr);
  EXPECT_NE(a->get_NowNode(), now.get());
  EXPECT_EQ(a->get_NowNode(), b->get_NowNode());
  // Outside one pass each clone gets its own.
  smart_ptr<I_Node> third = first->Clone();
  EXPECT_NE(dynamic_cast<ENode_Current_TimeStamp*>(third.get())->get_NowNode(), a->get_NowNode());
  // Without a NOW node there is nothing to clone.
  smart_ptr<I_Node> bare =
      smart_ptr<ENode_Current_TimeStamp>(new ENode_Current_TimeStamp(smart_ptr<I_ENode>()))->Clone();
  EXPECT_EQ(dynamic_cast<ENode_Current_TimeStamp*>(bare.get())->get_NowNode(), nullptr);
}

TEST(CurrentTimeStamp, ItMakesItsNowNodeWhenTheKernelHasTheClass) {
  {
    test::MakersScope none(test::MakersScope::kRemove);
    smart_ptr<ENode_Current_TimeStamp> bare(new ENode_Current_TimeStamp());
    EXPECT_EQ(bare->get_NowNode(), nullptr);
    EXPECT_GE(DateTimeEncoded{bare->get_LLong(0)}.date().year(), 2020) << "the time needs no NOW node";
  }
  test::MakersScope makers(test::MakersScope::kInstall);
  smart_ptr<ENode_Current_TimeStamp> node(new ENode_Current_TimeStamp());
  auto* now = dynamic_cast<test::MadeNode*>(node->get_NowNode());
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->mClassName, "ENode_Func_Now");
  EXPECT_TRUE(now->mOperands.empty());
  EXPECT_EQ(now->get_RefsCount(), 1u) << "held by the constant alone";
  smart_ptr<I_Node> copy = node->Clone();
  auto* clone = dynamic_cast<ENode_Current_TimeStamp*>(copy.get());
  ASSERT_NE(clone, nullptr);
  auto* clonedNow = dynamic_cast<test::MadeNode*>(clone->get_NowNode());
  ASSERT_NE(clonedNow, nullptr);
  EXPECT_NE(clonedNow, now) << "the clone holds a NOW node of its own";
}

}  // namespace
}  // namespace enode_datetime_test
}  // namespace tqr
