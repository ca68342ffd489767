// Names of type codes in both directions, keywords and SQLite affinities.
#include "zshared/values/core/type_names.h"

#include <gtest/gtest.h>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace type_names_test {
namespace {

using test::Utf8;

TEST(TypeNames, DisplayNames) {
  test::UseKernelStrings();
  const std::pair<uint32_t, const char*> cases[] = {
      {9, "Unsigned Long"}, {21, "Fixed Binary"}, {99, "Compound"}, {27, "27"},
      {35, "35"},           {100, "100"},         {12345, "12345"}, {0, "Empty"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(Utf8(TypeCode2String(code)), name) << code;
}

TEST(TypeNames, DisplayNamesReadBackExactly) {
  const std::pair<const char16_t*, uint32_t> cases[] = {
      {u"Unsigned Long Long", 11}, {u"ULLong", 0xFFFFFFFF}, {u"long", 0xFFFFFFFF}, {u"Long", 8},
      {u"Compound", 0xFFFFFFFF},   {u"JSONB", 41},          {u"Long Double", 14},  {u"Longer", 0xFFFFFFFF},
      {nullptr, 0xFFFFFFFF},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(String2TypeCode(name), code);
  // Every display name except "Compound" maps back to its code.
  for (uint32_t code = 0; code <= 100; ++code) {
    const String name = TypeCode2String(code);
    const uint32_t back = String2TypeCode(name.c_str());
    if (code == 99 || back == 0xFFFFFFFF) continue;
    EXPECT_EQ(back, code) << Utf8(name);
  }
}

TEST(TypeNames, ScriptNamesIgnoreCase) {
  test::UseKernelStrings();
  EXPECT_EQ(Utf8(Type2String(27)), "Movie");
  EXPECT_EQ(Utf8(Type2String(500)), "");
  const std::pair<const char*, uint32_t> cases[] = {
      {"long", 8}, {"ULLong", 11}, {"Longer", 0}, {"empty", 0}, {"compound", 99}, {"enum16", 34},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(String2Type(String(name)), code) << name;
}

TEST(TypeNames, Keywords) {
  EXPECT_STREQ(GetInternalTypeCodeString(30), "OBJECTPTR");
  EXPECT_STREQ(GetInternalTypeCodeString(27), "MOVIE");
  for (uint32_t code : {0u, 35u, 36u, 99u, 100u, 42u})
    EXPECT_EQ(GetInternalTypeCodeString(code), nullptr) << code;
}

TEST(TypeNames, SqliteAffinity) {
  test::UseKernelStrings();
  const std::pair<const char*, const char*> cases[] = {
      {"VARCHAR(20)", "text"}, {"BIGINT", "integer"},        {"DOUBLE PRECISION", "real"},
      {"", "numeric"},         {"Point", "integer"},         {"charblob", "blob"},
      {"CLOB", "text"},        {"DECIMAL(10,2)", "numeric"},
  };
  for (const auto& [declared, affinity] : cases)
    EXPECT_EQ(Utf8(GetSqliteAffinityTypeByName(declared)), affinity) << declared;
  EXPECT_EQ(&GetSqliteAffinityTypeByName("int"), &GetSqliteAffinityTypeByName("INTEGER"));
}

}  // namespace
}  // namespace type_names_test
}  // namespace tqr
