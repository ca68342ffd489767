// Text written into a string field's value through a char* is converted by
// the IO converter the value finds through its field, table, database and
// the process: a change of the IO encoding at any of them, or of a locale,
// reaches the next text written, also one after a reopen.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/real_table.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {
namespace localizable_io_converter_test {
namespace {

using test::RealTable;

// One byte that each encoding reads as another character.
constexpr char const* kByte = "\xE9";
constexpr char16_t kCyrillic = u'\u0439';  // windows-1251
constexpr char16_t kLatin = u'\u00E9';     // ISO-8859-1

I_Localizable& LocalizableOf(I_Unknown const* object) {
  auto* face = static_cast<I_Localizable*>(object->QueryInterface(kIID_Localizable));
  if (!face) throw std::logic_error("the object has no localizable face");
  return *face;
}

I_Localizable& DatabaseSettings(RealTable& table) {
  return dynamic_cast<I_Localizable&>(table.database());
}

I_Localizable& TableSettings(RealTable& table) {
  return LocalizableOf(table.get().get());
}

// The process's IO encoding is set for the test and given back after it.
class StProcessIoEncoding {
 public:
  StProcessIoEncoding() = default;
  ~StProcessIoEncoding() { GetLocalizableSys_Shared()->put_IOEncoding(gDefaultSysEncoding); }
  StProcessIoEncoding(StProcessIoEncoding const&) = delete;
  StProcessIoEncoding& operator=(StProcessIoEncoding const&) = delete;
};

class LocalizableIoConverterTest : public ::testing::Test {
 public:
  LocalizableIoConverterTest() { mTable.Add(u"s", kTypeString, 0, RealTable::MaxLength(20)); }

  Field_Imp& Field() const { return mTable.Named(u"s"); }
  I_Localizable& FieldSettings() const { return LocalizableOf(mTable->FindField(String(u"s"))); }
  // The first unit of the byte written into the field's value.
  char16_t Written() const {
    smart_ptr<I_Value> value = Field().get_Value();
    value->put_String(kByte);
    String const text = value->get_String();
    return text.length() == 1 ? text.charAt(0) : u'?';
  }

 protected:
  StProcessIoEncoding mRestore;
  RealTable mTable{RealTable::kOnDisk};
};

struct Level {
  char const* mName;
  std::function<I_Localizable&(LocalizableIoConverterTest const&, RealTable&)> mOf;
};

TEST_F(LocalizableIoConverterTest, AChangeAtEachLevelReachesTheNextTextWritten) {
  Level const levels[] = {
      {"process", [](auto const&, RealTable&) -> I_Localizable& { return *GetLocalizableSys_Shared(); }},
      {"database", [](auto const&, RealTable& t) -> I_Localizable& { return DatabaseSettings(t); }},
      {"table", [](auto const&, RealTable& t) -> I_Localizable& { return TableSettings(t); }},
      {"field", [](auto const& test, RealTable&) -> I_Localizable& { return test.FieldSettings(); }},
      // A value has no settings of its own: its changes are its field's.
      {"value",
       [](auto const& test, RealTable&) -> I_Localizable& {
         return *dynamic_cast<Value_string&>(*test.Field().get_Value()).get_Localizable();
       }},
  };
  GetLocalizableSys_Shared()->put_IOEncoding("UTF-8");
  for (Level const& level : levels) {
    SCOPED_TRACE(level.mName);
    I_Localizable& settings = level.mOf(*this, mTable);
    // A text written before finds the converter of before.
    EXPECT_EQ(Written(), u'\uFFFD');
    settings.put_IOEncoding("windows-1251");
    EXPECT_EQ(Written(), kCyrillic);
    // A locale does not choose the converter. The process's stays: its
    // collator is shared by everything that sets none.
    if (level.mName != std::string("process")) {
      settings.put_LocaleName("de_DE");
      EXPECT_EQ(Written(), kCyrillic);
    }
    settings.put_IOEncoding("ISO-8859-1");
    EXPECT_EQ(Written(), kLatin);
    // Back to the setting above, or to the one the process started with.
    settings.put_IOEncoding(level.mName == std::string("process") ? "UTF-8" : "UTF-16");
    EXPECT_EQ(Written(), u'\uFFFD');
  }
}

TEST_F(LocalizableIoConverterTest, TheSettingOfAnObjectAboveReachesAFieldOfItsOwnNoMore) {
  DatabaseSettings(mTable).put_IOEncoding("windows-1251");
  EXPECT_EQ(Written(), kCyrillic);
  FieldSettings().put_IOEncoding("ISO-8859-1");
  DatabaseSettings(mTable).put_IOEncoding("UTF-8");
  EXPECT_EQ(Written(), kLatin);
}

TEST_F(LocalizableIoConverterTest, AfterAReopenTheNewObjectsFollowTheProcess) {
  GetLocalizableSys_Shared()->put_IOEncoding("ISO-8859-1");
  TableSettings(mTable).put_IOEncoding("windows-1251");
  EXPECT_EQ(Written(), kCyrillic);
  // The IO encoding of a table is not kept: the new table follows the process's again.
  mTable.Reopen();
  EXPECT_EQ(Written(), kLatin);
  GetLocalizableSys_Shared()->put_IOEncoding("windows-1251");
  EXPECT_EQ(Written(), kCyrillic);
}

}  // namespace
}  // namespace localizable_io_converter_test
}  // namespace tqr
