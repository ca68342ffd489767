#include "zshared/foundation/errors/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/connection.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

std::u16string Text(String const& s) {
  return std::u16string(s.view());
}

// A code as the fallback text of what() writes it: "0x" and five hex digits.
std::string Hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%05X", static_cast<unsigned>(code));
  return text;
}

class FakeConnection final : public UnknownImpl<I_Connection> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{302, 0}, {0, 0}};
    return table;
  }
  void Open() override {}
  void Close(bool) override {}
  void UseSSL() override {}
  void put_AppName(String const&) override {}
  bool CancelOperation(int32_t, int64_t) override { return false; }
  int32_t get_ConnectionId() const override { return 1; }
  smart_ptr<I_NotificationCenter> GetNotificationCenter() override { throw xFeatureError(); }
  String get_LastErrorText() const override { return String(u"server says no"); }
};

// Installs a formatter that records its arguments, and removes it afterwards.
// Errors may be formatted on several threads at once: recording is locked.
class WithFormatter : public ::testing::Test {
 protected:
  static inline std::mutex sLock;
  static inline uint32_t sCode = 0;
  static inline std::vector<std::u16string> sParams;
  static String Format(uint32_t code, char16_t const* const params[4]) {
    std::lock_guard<std::mutex> const guard(sLock);
    sCode = code;
    sParams.assign(params, params + 4);
    return String(u"formatted");
  }
  void SetUp() override {
    mSaved = gpFormatErrorMessage;
    gpFormatErrorMessage = Format;
  }
  void TearDown() override { gpFormatErrorMessage = mSaved; }
  FormatErrorMessageFunction mSaved = nullptr;
};

TEST(Errors, DefaultCodesFollowTheClass) {
  EXPECT_EQ(xException().get_ErrorCode(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(xSuccess().get_ErrorCode(), 0u);
  EXPECT_EQ(xConfigError().get_ErrorCode(), ERR_CONFIG_FILE_ERROR);
  EXPECT_EQ(xInvalidCharSetError().get_ErrorCode(), ERR_INVALID_CHARACTER_SET);
  EXPECT_EQ(zsql::xUserError().get_ErrorCode(), ERR_USER_EXCEPTION);
  EXPECT_EQ(zsql::xServerError().get_ErrorCode(), ERR_SERVER_EXCEPTION);
  EXPECT_EQ(ErrorClassOf(ERR_ENUM_VALUE_INVALID), 0x62u);
  EXPECT_EQ(xValueError(ERR_ENUM_VALUE_INVALID).get_ErrorCode(), ERR_ENUM_VALUE_INVALID);
}

TEST(Errors, CaughtByItsClassOrTheBase) {
  try {
    throw xValueError(ERR_ENUM_VALUE_INVALID, u"v");
  } catch (xFieldError const&) {
    FAIL() << "wrong class";
  } catch (xException const& e) {
    EXPECT_NE(dynamic_cast<xValueError const*>(&e), nullptr);
  }
}

TEST(Errors, WithoutFormatterTheTextIsParameterOneOrUnknown) {
  FormatErrorMessageFunction saved = std::exchange(gpFormatErrorMessage, nullptr);
  EXPECT_EQ(Text(xValueError(ERR_ENUM_VALUE_INVALID).get_ErrorString()), u"UNKNOWN");
  EXPECT_EQ(Text(xValueError(ERR_ENUM_VALUE_INVALID, u"bad", u"more").get_ErrorString()), u"bad");
  EXPECT_EQ(
      Text(
          zsql::xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION, u"bad").get_ErrorString()),
      u"UNKNOWN");
  gpFormatErrorMessage = saved;
}

TEST_F(WithFormatter, AbsentParametersReachTheFormatterAsUnknown) {
  EXPECT_EQ(Text(xValueError(ERR_ENUM_VALUE_INVALID).get_ErrorString()), u"formatted");
  EXPECT_EQ(sCode, ERR_ENUM_VALUE_INVALID);
  EXPECT_EQ(sParams, (std::vector<std::u16string>{u"UNKNOWN", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"}));
  xValueError(ERR_ENUM_VALUE_INVALID, "", "b").get_ErrorString();
  EXPECT_EQ(sParams, (std::vector<std::u16string>{u"", u"b", u"UNKNOWN", u"UNKNOWN"}));
}

TEST_F(WithFormatter, ConnectionErrorsIgnoreTheFormatter) {
  smart_ptr<I_Connection> connection(new FakeConnection);
  xConnectionError withMessage(ERR_CONNECTION_ERROR, String(u"message"), connection.get());
  EXPECT_EQ(Text(withMessage.get_ErrorString()), u"message");
  xConnectionError withoutMessage(ERR_CONNECTION_ERROR, String(), connection.get());
  EXPECT_EQ(Text(withoutMessage.get_ErrorString()), u"server says no");
  EXPECT_EQ(connection->get_RefsCount(), 3u);
}

TEST_F(WithFormatter, SqlUserErrorsReturnTheirFirstParameter) {
  EXPECT_EQ(Text(zsql::xUserError(ERR_USER_EXCEPTION + 1, u"raised by SQL").get_ErrorString()),
            u"raised by SQL");
  EXPECT_EQ(Text(zsql::xUserError(ERR_USER_EXCEPTION + 1).get_ErrorString()), u"UNKNOWN");
  EXPECT_EQ(
      Text(zsql::xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION, u"x").get_ErrorString()),
      u"formatted");
  EXPECT_EQ(sParams[0], u"x");
  EXPECT_EQ(sParams[1], u"UNKNOWN");
}

TEST(Errors, ParametersAbsentEmptyAndOutOfRange) {
  xValueError e(ERR_ENUM_VALUE_INVALID, "", nullptr, "three");
  EXPECT_TRUE(e.has_Param(1));
  EXPECT_TRUE(e.get_Param(1).isEmpty());
  EXPECT_FALSE(e.has_Param(2));
  EXPECT_TRUE(e.get_Param(2).isEmpty());
  EXPECT_EQ(Text(e.get_Param(3)), u"three");
  EXPECT_TRUE(e.get_Param(0).isEmpty());
  EXPECT_TRUE(e.get_Param(5).isEmpty());

  xValueError fromStd(ERR_ENUM_VALUE_INVALID, std::string(), std::string("a\0b", 3));
  EXPECT_FALSE(fromStd.has_Param(1));
  EXPECT_EQ(fromStd.get_Param(2).length(), 3);
}

TEST(Errors, FindAndReplaceReplacesWholeParameters) {
  xTableError e(ERR_TABLE_ERROR, u"table T1 is locked", u"other");
  e.FindAndReplaceParams(String(u"T1"), String(u"Orders"));
  EXPECT_EQ(Text(e.get_Param(1)), u"Orders");
  EXPECT_EQ(Text(e.get_Param(2)), u"other");
  EXPECT_FALSE(e.has_Param(3));
}

TEST(Errors, CopiesAndAssignmentShareTheConnectionCorrectly) {
  smart_ptr<I_Connection> c1(new FakeConnection), c2(new FakeConnection);
  {
    xConnectionError a(ERR_CONNECTION_ERROR, String(u"a"), c1.get());
    xConnectionError b(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, String(u"b"), c2.get());
    b = a;
    EXPECT_EQ(c1->get_RefsCount(), 3u);
    EXPECT_EQ(c2->get_RefsCount(), 1u);
    EXPECT_EQ(b.get_Connection(), c1.get());
    EXPECT_EQ(b.get_ErrorCode(), ERR_CONNECTION_ERROR);
    xConnectionError copy(b);
    EXPECT_EQ(Text(copy.get_Param(1)), u"a");
    EXPECT_EQ(c1->get_RefsCount(), 4u);
  }
  EXPECT_EQ(c1->get_RefsCount(), 1u);
}

static_assert(std::is_base_of_v<std::exception, xException>);
static_assert(std::is_nothrow_move_constructible_v<xException>);
static_assert(std::is_nothrow_move_assignable_v<xException>);

TEST(Errors, CopiesAndMovesKeepAbsentAndEmptyApart) {
  xValueError original(ERR_VALUE_INVALID, "", nullptr, "three");
  xValueError copy(original);
  xValueError assigned(ERR_TABLE_ERROR, "x", "y", "z", "w");
  assigned = original;
  xValueError moved(std::move(copy));
  for (xValueError const* e : {&original, &assigned, &moved}) {
    EXPECT_EQ(e->get_ErrorCode(), ERR_VALUE_INVALID);
    EXPECT_TRUE(e->has_Param(1));
    EXPECT_TRUE(e->get_Param(1).isEmpty());
    EXPECT_FALSE(e->has_Param(2));
    EXPECT_EQ(Text(e->get_Param(3)), u"three");
    EXPECT_FALSE(e->has_Param(4));
  }
  xValueError moveAssigned;
  moveAssigned = std::move(assigned);
  EXPECT_EQ(Text(moveAssigned.get_Param(3)), u"three");
  EXPECT_FALSE(moveAssigned.has_Param(2));
}

TEST_F(WithFormatter, WhatIsTheMessageInUtf8) {
  xValueError e(ERR_VALUE_INVALID, u"v");
  try {
    throw e;
  } catch (std::exception const& caught) {
    EXPECT_STREQ(caught.what(), "formatted");
    EXPECT_EQ(caught.what(), caught.what());  // made once, then kept
  }
  gpFormatErrorMessage = [](uint32_t, char16_t const* const params[4]) { return String(params[0]); };
  EXPECT_STREQ(xValueError(ERR_VALUE_INVALID, u"ошибка €").what(), "ошибка €");
  EXPECT_STREQ(xValueError(ERR_VALUE_INVALID).what(), "UNKNOWN");
  EXPECT_STREQ(zsql::xUserError(ERR_USER_EXCEPTION, u"by user").what(), "by user");
}

TEST_F(WithFormatter, WhatFollowsChangesAndCopiesMakeTheirOwn) {
  gpFormatErrorMessage = [](uint32_t, char16_t const* const params[4]) { return String(params[0]); };
  xTableError e(ERR_TABLE_ERROR, u"table T1");
  EXPECT_STREQ(e.what(), "table T1");
  xTableError copy(e);
  e.FindAndReplaceParams(String(u"T1"), String(u"Orders"));
  EXPECT_STREQ(e.what(), "Orders");
  EXPECT_STREQ(copy.what(), "table T1");
  EXPECT_NE(copy.what(), e.what());
  copy = e;
  EXPECT_STREQ(copy.what(), "Orders");
}

TEST_F(WithFormatter, WhatNamesTheCodeWhenTheMessageCannotBeMade) {
  gpFormatErrorMessage = [](uint32_t, char16_t const* const*) -> String { throw xInternalError(); };
  xValueError e(ERR_ARRAY_VALUE_INVALID, u"v");
  std::string const text = e.what();
  EXPECT_NE(text.find(Hex(ERR_ARRAY_VALUE_INVALID)), std::string::npos) << text;
  EXPECT_EQ(e.what(), e.what());
}

TEST_F(WithFormatter, TheFirstWhatFromTwoThreadsKeepsOneText) {
  for (int round = 0; round < 20; ++round) {
    xValueError e(ERR_VALUE_INVALID, u"v");
    char const* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = e.what(); });
    std::thread second([&] { seen[1] = e.what(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_STREQ(seen[0], "formatted");
  }
}

// Errors raised before the kernel installs its strings: without parameters
// they are made, copied, moved, thrown and caught, and what() names the code.
TEST(Errors, WorkWithoutAStringImplementation) {
  I_StringFactory* const saved = std::exchange(String::sFactory, nullptr);
  FormatErrorMessageFunction const savedFormatter = std::exchange(gpFormatErrorMessage, nullptr);
  std::string text;
  uint32_t code = 0;
  try {
    xValueError original(ERR_VALUE_INVALID);
    xValueError copy(original);
    xValueError moved(std::move(copy));
    moved = original;
    throw moved;
  } catch (std::exception const& e) {
    text = e.what();
    code = dynamic_cast<xException const&>(e).get_ErrorCode();
  }
  gpFormatErrorMessage = savedFormatter;
  String::sFactory = saved;
  EXPECT_EQ(code, ERR_VALUE_INVALID);
  EXPECT_NE(text.find(Hex(ERR_VALUE_INVALID)), std::string::npos) << text;
}

TEST(Errors, InternalErrorNamesTheLocation) {
  try {
    ThrowInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED, "file.cpp", "tqr::zasync", 42,
                       "You must call ZarquineInit before.");
  } catch (xInternalError const& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_INTERNAL_VARCHAR_CORRUPTED);
    EXPECT_EQ(Text(e.get_Param(1)), u"FILE: file.cpp FUNCTION: tqr::zasync LINE: 42");
    EXPECT_EQ(Text(e.get_Param(2)), u"You must call ZarquineInit before.");
    return;
  }
  FAIL();
}

TEST(Errors, InternalErrorWithThreeTexts) {
  try {
    ThrowInternalError(ERR_INTERNAL_ERROR, "f", "g", 1, u"a", nullptr, u"c");
  } catch (xInternalError const& e) {
    EXPECT_EQ(Text(e.get_Param(2)), u"a");
    EXPECT_FALSE(e.has_Param(3));
    EXPECT_EQ(Text(e.get_Param(4)), u"c");
    return;
  }
  FAIL();
}

}  // namespace
}  // namespace tqr
