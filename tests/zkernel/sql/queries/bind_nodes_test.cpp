// Binds take the value at their position when prepared, typed by the value's
// kind; file binds read their bytes from the side file of the statement.
#include "zkernel/sql/queries/bind_nodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql::test {
namespace {

using BindValues = Environment::BindValues;

smart_ptr<I_Value> ValueOf(uint32_t type) {
  smart_ptr<I_Value> value(internal::CreateValue(type, internal::kValueNullable));
  return value;
}

smart_ptr<BindValues> BindsOf(std::initializer_list<smart_ptr<I_Value>> values) {
  smart_ptr<BindValues> binds(new BindValues());
  for (smart_ptr<I_Value> const& value : values) binds->AddItem(value);
  return binds;
}

TEST(Binds, TheValuesKindDecidesTheResultType) {
  struct Case {
    char const* name;
    uint32_t type;
    I_ENode::ResultType result;
  } const cases[] = {
      {"Long", kTypeLong, I_ENode::kResult_INT},
      {"ULLong", kTypeULLong, I_ENode::kResult_INT},
      {"Double", kTypeDouble, I_ENode::kResult_DOUBLE},
      {"Money", kTypeMoney, I_ENode::kResult_DOUBLE},
      {"String", kTypeString, I_ENode::kResult_STRING},
      {"VarBinary", kTypeVarBinary, I_ENode::kResult_STRING},
      {"Date", kTypeDate, I_ENode::kResult_DATE},
      {"Time", kTypeTime, I_ENode::kResult_TIME},
      {"DateTime", kTypeDateTime, I_ENode::kResult_DATETIME},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Value> value = ValueOf(c.type);
    ASSERT_TRUE(value);
    SqlEnvironment environment(nullptr, String(u"select ?"), BindsOf({value}), nullptr);
    smart_ptr<ENode_Const_Bind> bind(new ENode_Const_Bind(1));
    bind->PreprocessSql(environment);
    EXPECT_EQ(bind->get_ResultType(), c.result);
    EXPECT_EQ(bind->get_BoundValue(), value.get());
  }
}

TEST(Binds, MissingOrUnreadableValuesAreRefused) {
  smart_ptr<BindValues> withHole = BindsOf({ValueOf(kTypeLong), nullptr});
  smart_ptr<BindValues> variant = BindsOf({ValueOf(kTypeVariant)});
  struct Case {
    char const* name;
    uint32_t position;
    smart_ptr<BindValues> binds;
    uint32_t code;
    char const* message;
  } const cases[] = {
      {"position 0", 0, withHole, ERR_IMPROPER_BINDING_PARAM_POSITION,
       "Improper binding param position \"0\"."},
      {"no binds", 1, nullptr, ERR_TOO_FEW_BINDING_PARAM, "It's too few binding params."},
      {"past the binds", 3, withHole, ERR_TOO_FEW_BINDING_PARAM, "It's too few binding params."},
      {"a missing value", 2, withHole, ERR_IMPROPER_BINDING_PARAM,
       "Improper binding param at position \"2\"."},
      {"a variant", 1, variant, ERR_IMPROPER_BINDING_PARAM, "Improper binding param at position \"1\"."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SqlEnvironment environment(nullptr, String(u"select ?"), c.binds, nullptr);
    smart_ptr<ENode_Const_Bind> bind(new ENode_Const_Bind(c.position));
    try {
      bind->PreprocessSql(environment);
      ADD_FAILURE() << "bound";
    } catch (xDynamicSQLError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()), c.message);
    }
  }
}

TEST(Binds, APooledBindTakesTheValuesOfEachRun) {
  smart_ptr<ENode_Const_Bind> bind(new ENode_Const_Bind(1));
  smart_ptr<I_Value> number = ValueOf(kTypeLong);
  number->put_Long(5);
  SqlEnvironment first(nullptr, String(u"select ?"), BindsOf({number}), nullptr);
  bind->PreprocessSql(first);
  EXPECT_EQ(bind->get_LLong(0), 5);
  smart_ptr<I_Value> text(internal::CreateValue_String(internal::kValueNullable, 5, nullptr));
  text->put_String(String(u"seven"));
  SqlEnvironment second(nullptr, String(u"select ?"), BindsOf({text}), nullptr);
  bind->PreprocessSql(second);
  EXPECT_EQ(bind->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(std::string(bind->get_String(0, -1).getBufferUtf8()), "seven");
  // A clone starts unbound.
  smart_ptr<I_Node> copy = bind->Clone();
  EXPECT_EQ(static_cast<ENode_Const_Bind*>(copy.get())->get_BoundValue(), nullptr);
}

TEST(Binds, ReadPositionsAreMarkedWhileWarningsAreOn) {
  tqr::test::WarningsCollector warnings;
  SqlEnvironment environment(nullptr, String(u"q"),
                             BindsOf({ValueOf(kTypeLong), ValueOf(kTypeLong), ValueOf(kTypeLong)}), nullptr);
  for (uint32_t position : {1u, 3u}) {
    smart_ptr<ENode_Const_Bind> bind(new ENode_Const_Bind(position));
    bind->PreprocessSql(environment);
  }
  ASSERT_TRUE(environment.mUsedBindPositions);
  EXPECT_TRUE(environment.mUsedBindPositions->Include(1));
  EXPECT_FALSE(environment.mUsedBindPositions->Include(2));
  EXPECT_TRUE(environment.mUsedBindPositions->Include(3));
}

class FileBinds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream file(mFolder / "binds.dat", std::ios::binary);
    // "0123456789" as UTF-16: 20 bytes, then 3 more bytes.
    for (char c : std::string("0123456789")) file.put(c).put('\0');
    file.write("xyz", 3);
  }
  // A prepared file bind over the side file.
  smart_ptr<ENode_Const_FileBind> Prepared(uint64_t offset, int32_t length) {
    smart_ptr<ENode_Const_FileBind> bind(new ENode_Const_FileBind(offset, length));
    SqlEnvironment environment(nullptr, String(u"q"), nullptr, Location());
    bind->PreprocessSql(environment);
    return bind;
  }
  smart_ptr<I_Location> Location() {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / "binds.dat").c_str()));
  }

  tqr::test::TempFolder mFolder;
};

TEST_F(FileBinds, RangesOutsideTheFileOrWithoutOneAreRefused) {
  struct Case {
    char const* name;
    uint64_t offset;
    int32_t length;
    bool withFile;
  } const cases[] = {
      {"an offset whose range would wrap past zero", UINT64_MAX - 1, 4, true},
      {"an offset beyond the end", 24, 1, true},
      {"no bytes", 0, 0, true},
      {"past the end", 20, 4, true},
      {"no side file", 0, 4, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Const_FileBind> bind(new ENode_Const_FileBind(c.offset, c.length));
    SqlEnvironment environment(nullptr, String(u"q"), nullptr, c.withFile ? Location() : nullptr);
    EXPECT_EQ(tqr::test::ErrorOf([&] { bind->PreprocessSql(environment); }),
              uint32_t{ERR_INVALID_PARAMETER_VALUE});
  }
}

TEST_F(FileBinds, TextIsReadAsUtf16AndNumbersAreRefused) {
  smart_ptr<ENode_Const_FileBind> bind = Prepared(0, 10);
  EXPECT_EQ(std::string(bind->get_String(0, -1).getBufferUtf8()), "01234");
  EXPECT_EQ(std::string(bind->get_String(0, 2).getBufferUtf8()), "01");
  EXPECT_FALSE(bind->get_IsNull());
  EXPECT_EQ(bind->get_Value()->get_ByteLength(), 10u);
  struct Refusal {
    char const* text;
    std::function<void()> read;
  } const refusals[] = {
      {"\"Getting data from bind-file as long value\" is not supported.", [&] { bind->get_Long(0); }},
      {"\"Getting data from bind-file as llong value\" is not supported.", [&] { bind->get_LLong(0); }},
      {"\"Getting data from bind-file as double value\" is not supported.", [&] { bind->get_Double(0); }},
      {"\"Getting data from bind-file as array value\" is not supported.", [&] { bind->get_Array(0); }},
  };
  for (Refusal const& r : refusals) {
    SCOPED_TRACE(r.text);
    try {
      r.read();
      ADD_FAILURE() << "read";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()), r.text);
    }
  }
}

TEST_F(FileBinds, ALimitedBufferKeepsItsTerminatorInside) {
  struct Case {
    char const* name;
    uint64_t offset;
    int32_t length, capacity;
    std::u16string text;
  } const cases[] = {
      {"cut to the buffer", 0, 10, 2, u"01"},
      {"the whole range", 0, 10, 8, u"01234"},
      // An odd count of bytes ends in a character whose high byte is zero.
      {"odd bytes", 20, 3, 4, u"\u7978z"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Const_FileBind> bind = Prepared(c.offset, c.length);
    // The buffer holds capacity units and the terminator; a guard follows.
    std::u16string buffer(static_cast<size_t>(c.capacity) + 2, u'#');
    char16_t* end = bind->CopyString(0, buffer.data(), c.capacity);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::u16string(buffer.data(), end), c.text);
    EXPECT_EQ(*end, u'\0');
    EXPECT_LE(end - buffer.data(), c.capacity);
    EXPECT_EQ(buffer.back(), u'#') << "written past the buffer";
  }
}

}  // namespace
}  // namespace tqr::zsql::test
