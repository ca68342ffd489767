#include "zshared/foundation/errors/exception.h"

#include <gtest/gtest.h>

#include <string>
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
class WithFormatter : public ::testing::Test {
 protected:
  static inline uint32_t sCode = 0;
  static inline std::vector<std::u16string> sParams;
  static String Format(uint32_t code, char16_t const* const params[4]) {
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
  EXPECT_EQ(xException().get_ErrorCode(), 0x99000u);
  EXPECT_EQ(xSuccess().get_ErrorCode(), 0u);
  EXPECT_EQ(xConfigError().get_ErrorCode(), 0xF0000u);
  EXPECT_EQ(xInvalidCharSetError().get_ErrorCode(), 0x2C000u);
  EXPECT_EQ(zsql::xUserError().get_ErrorCode(), 0x50000u);
  EXPECT_EQ(zsql::xServerError().get_ErrorCode(), 0x74000u);
  EXPECT_EQ(ErrorClassOf(0x62509), 0x62u);
  EXPECT_EQ(xValueError(0x62509).get_ErrorCode(), 0x62509u);
}

TEST(Errors, CaughtByItsClassOrTheBase) {
  try {
    throw xValueError(0x62509, u"v");
  } catch (xFieldError const&) {
    FAIL() << "wrong class";
  } catch (xException const& e) {
    EXPECT_NE(dynamic_cast<xValueError const*>(&e), nullptr);
  }
}

TEST(Errors, WithoutFormatterTheTextIsParameterOneOrUnknown) {
  FormatErrorMessageFunction saved = std::exchange(gpFormatErrorMessage, nullptr);
  EXPECT_EQ(Text(xValueError(0x62509).get_ErrorString()), u"UNKNOWN");
  EXPECT_EQ(Text(xValueError(0x62509, u"bad", u"more").get_ErrorString()), u"bad");
  EXPECT_EQ(Text(zsql::xSyntaxOrAccessSQLError(0x42000, u"bad").get_ErrorString()), u"UNKNOWN");
  gpFormatErrorMessage = saved;
}

TEST_F(WithFormatter, AbsentParametersReachTheFormatterAsUnknown) {
  EXPECT_EQ(Text(xValueError(0x62509).get_ErrorString()), u"formatted");
  EXPECT_EQ(sCode, 0x62509u);
  EXPECT_EQ(sParams, (std::vector<std::u16string>{u"UNKNOWN", u"UNKNOWN", u"UNKNOWN", u"UNKNOWN"}));
  xValueError(0x62509, "", "b").get_ErrorString();
  EXPECT_EQ(sParams, (std::vector<std::u16string>{u"", u"b", u"UNKNOWN", u"UNKNOWN"}));
}

TEST_F(WithFormatter, ConnectionErrorsIgnoreTheFormatter) {
  smart_ptr<I_Connection> connection(new FakeConnection);
  xConnectionError withMessage(0x82000, String(u"message"), connection.get());
  EXPECT_EQ(Text(withMessage.get_ErrorString()), u"message");
  xConnectionError withoutMessage(0x82000, String(), connection.get());
  EXPECT_EQ(Text(withoutMessage.get_ErrorString()), u"server says no");
  EXPECT_EQ(connection->get_RefsCount(), 3u);
}

TEST_F(WithFormatter, SqlUserErrorsReturnTheirFirstParameter) {
  EXPECT_EQ(Text(zsql::xUserError(0x50001, u"raised by SQL").get_ErrorString()), u"raised by SQL");
  EXPECT_EQ(Text(zsql::xUserError(0x50001).get_ErrorString()), u"UNKNOWN");
  EXPECT_EQ(Text(zsql::xSyntaxOrAccessSQLError(0x42000, u"x").get_ErrorString()), u"formatted");
  EXPECT_EQ(sParams[0], u"x");
  EXPECT_EQ(sParams[1], u"UNKNOWN");
}

TEST(Errors, ParametersAbsentEmptyAndOutOfRange) {
  xValueError e(0x62509, "", nullptr, "three");
  EXPECT_TRUE(e.has_Param(1));
  EXPECT_TRUE(e.get_Param(1).isEmpty());
  EXPECT_FALSE(e.has_Param(2));
  EXPECT_TRUE(e.get_Param(2).isEmpty());
  EXPECT_EQ(Text(e.get_Param(3)), u"three");
  EXPECT_TRUE(e.get_Param(0).isEmpty());
  EXPECT_TRUE(e.get_Param(5).isEmpty());

  xValueError fromStd(0x62509, std::string(), std::string("a\0b", 3));
  EXPECT_FALSE(fromStd.has_Param(1));
  EXPECT_EQ(fromStd.get_Param(2).length(), 3);
}

TEST(Errors, FindAndReplaceReplacesWholeParameters) {
  xTableError e(0x70000, u"table T1 is locked", u"other");
  e.FindAndReplaceParams(String(u"T1"), String(u"Orders"));
  EXPECT_EQ(Text(e.get_Param(1)), u"Orders");
  EXPECT_EQ(Text(e.get_Param(2)), u"other");
  EXPECT_FALSE(e.has_Param(3));
}

TEST(Errors, CopiesAndAssignmentShareTheConnectionCorrectly) {
  smart_ptr<I_Connection> c1(new FakeConnection), c2(new FakeConnection);
  {
    xConnectionError a(0x82001, String(u"a"), c1.get());
    xConnectionError b(0x82002, String(u"b"), c2.get());
    b = a;
    EXPECT_EQ(c1->get_RefsCount(), 3u);
    EXPECT_EQ(c2->get_RefsCount(), 1u);
    EXPECT_EQ(b.get_Connection(), c1.get());
    EXPECT_EQ(b.get_ErrorCode(), 0x82001u);
    xConnectionError copy(b);
    EXPECT_EQ(Text(copy.get_Param(1)), u"a");
    EXPECT_EQ(c1->get_RefsCount(), 4u);
  }
  EXPECT_EQ(c1->get_RefsCount(), 1u);
}

TEST(Errors, InternalErrorNamesTheLocation) {
  try {
    ThrowInternalError(0x99503, "file.cpp", "tqr::zasync", 42, "You must call ZarquineInit before.");
  } catch (xInternalError const& e) {
    EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
    EXPECT_EQ(Text(e.get_Param(1)), u"FILE: file.cpp FUNCTION: tqr::zasync LINE: 42");
    EXPECT_EQ(Text(e.get_Param(2)), u"You must call ZarquineInit before.");
    return;
  }
  FAIL();
}

TEST(Errors, InternalErrorWithThreeTexts) {
  try {
    ThrowInternalError(0x99000, "f", "g", 1, u"a", nullptr, u"c");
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
