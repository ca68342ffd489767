// Long texts in the string index: a key keeps a text's first 255 bytes
// (UTF-16 keys) or, in an 8-bit storage encoding, the whole text up to 255
// bytes and its first 127 bytes beyond. Such a cut may fall inside a
// character (half a UTF-16 unit, part of a 2-, 3- or 4-byte UTF-8 character);
// the whole characters before it are the key. Texts that agree in them share
// one key, and the insert, the searches by value, prefix and range, the
// removal and the self-check all see the same keys, also after the file is
// opened again. The stored bytes stay those of the text in the encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace string_key_cuts_test {
namespace {

// A localizable of its own settings, for a storage encoding.
class OwnLocale final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  OwnLocale() : UnknownJoined(true, false, false) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
};

std::u16string Times(std::u16string const& unit, size_t count) {
  std::u16string text;
  for (size_t n = 0; n < count; ++n) text += unit;
  return text;
}

std::u16string const kE = u"\u00E9";          // 2 bytes of UTF-8
std::u16string const kEuro = u"\u20AC";       // 3 bytes of UTF-8
std::u16string const kSmile = u"\U0001F600";  // 4 bytes of UTF-8, a pair of UTF-16 units

struct Text {
  std::u16string mText;
  // Texts of one letter share a key.
  char mKey;
};

struct CutCase {
  char const* mName;
  char const* mEncoding;  // null: UTF-16 keys
  std::vector<Text> mTexts;
};

std::string CaseName(::testing::TestParamInfo<CutCase> const& info) {
  return info.param.mName;
}

void PrintTo(CutCase const& row, std::ostream* out) {
  *out << row.mName;
}

CutCase const kCases[] = {
    {"Utf8CutInsideTwoByteCharacters",
     "UTF-8",
     {
         // 400 bytes: the key is 63 whole letters and the first byte of the 64th.
         {Times(kE, 200) + u"a", 'A'},
         {Times(kE, 200) + u"b", 'A'},
         {Times(kE, 63), 'A'},
         {Times(kE, 63) + u"x", 'B'},
         {Times(kE, 64), 'C'},
         // A lead letter moves the cut between two characters.
         {u"x" + Times(kE, 200) + u"a", 'D'},
         {u"x" + Times(kE, 200) + u"b", 'D'},
         {u"x" + Times(kE, 63), 'D'},
         {u"", 'E'},
         {u"b", 'F'},
     }},
    {"Utf8CutInsideThreeByteCharacters",
     "UTF-8",
     {
         {Times(kEuro, 100) + u"a", 'A'},
         {Times(kEuro, 100) + u"b", 'A'},
         {Times(kEuro, 42), 'A'},
         // 258 bytes: cut to 127 like the longer ones.
         {Times(kEuro, 86), 'A'},
         // 255 bytes: kept whole.
         {Times(kEuro, 85), 'B'},
         {Times(kEuro, 42) + u"y", 'C'},
         {u"z", 'D'},
     }},
    {"Utf8CutInsideFourByteCharacters",
     "UTF-8",
     {
         {Times(kSmile, 70) + u"a", 'A'},
         {Times(kSmile, 70) + u"b", 'A'},
         {Times(kSmile, 31), 'A'},
         {Times(kSmile, 31) + u"abc", 'B'},
         {Times(kSmile, 32), 'C'},
         {u"a" + Times(kSmile, 70), 'D'},
     }},
    {"Latin1",
     "ISO-8859-1",
     {
         // 201 bytes: whole keys, so these two differ.
         {Times(kE, 200) + u"a", 'A'},
         {Times(kE, 200) + u"b", 'B'},
         {Times(kE, 300) + u"a", 'C'},
         {Times(kE, 300) + u"b", 'C'},
         {Times(kE, 127), 'C'},
         {Times(kE, 128), 'D'},
         {u"e", 'E'},
     }},
    {"Utf16CutInsideUnitsAndPairs",
     nullptr,
     {
         // The key's last whole unit is the first half of the pair.
         {Times(u"a", 126) + kSmile + u"x", 'A'},
         {Times(u"a", 126) + kSmile + u"y", 'A'},
         {Times(u"a", 127) + kE + u"x", 'B'},
         {Times(u"a", 127) + kE + u"y", 'B'},
         {Times(u"a", 127), 'B'},
         {Times(u"a", 128), 'B'},
         {Times(u"a", 126), 'C'},
         {Times(kE, 127) + kEuro, 'D'},
         {Times(kE, 127), 'D'},
     }},
};

class StringKeyCutTest : public ::testing::TestWithParam<CutCase> {
 protected:
  StringKeyCutTest() {
    (void)NewValue(kTypeULong);  // registers the standard values
    if (C().mEncoding) {
      smart_ptr<OwnLocale> own(new OwnLocale());
      mLocale = smart_ptr<I_Localizable>(static_cast<I_Localizable*>(own.get()));
      mLocale->put_StorageEncoding(C().mEncoding);
    }
  }
  CutCase const& C() const { return GetParam(); }

  smart_ptr<I_Value> Model(bool text) const {
    return smart_ptr<I_Value>(text ? internal::CreateValue_Text(internal::kValueNullable, mLocale)
                                   : internal::CreateValue_VarChar(internal::kValueNullable, 1200, mLocale));
  }
  smart_ptr<I_Value> Value(bool text, std::u16string const& content) const {
    smart_ptr<I_Value> value = Model(text);
    value->put_String(content.data(), content.data() + content.size());
    return value;
  }
  smart_ptr<Index_String> NewIndex(IndexVolume& volume, bool text) const {
    smart_ptr<I_Value> model = Model(text);
    return smart_ptr<Index_String>(
        new Index_String(model.get(), nullptr, volume.File(), 1, String("cuts"), 0, false, nullptr));
  }
  // Record r + 1 holds text r.
  std::vector<uint32_t> Group(char key) const {
    std::vector<uint32_t> ids;
    for (uint32_t r = 0; r < C().mTexts.size(); ++r)
      if (C().mTexts[r].mKey == key) ids.push_back(r + 1);
    return ids;
  }
  uint32_t Keys() const {
    std::set<char> keys;
    for (Text const& text : C().mTexts) keys.insert(text.mKey);
    return static_cast<uint32_t>(keys.size());
  }

  void ExpectSearches(Index_String& index, bool text) {
    uint32_t const all = static_cast<uint32_t>(C().mTexts.size());
    EXPECT_EQ(index.get_DistinctValueCount(), Keys());
    EXPECT_TRUE(index.Diagnose(nullptr, 0));
    for (uint32_t r = 0; r < all; ++r) {
      SCOPED_TRACE("text " + std::to_string(r + 1));
      smart_ptr<I_Value> value = Value(text, C().mTexts[r].mText);
      std::vector<uint32_t> const group = Group(C().mTexts[r].mKey);
      EXPECT_EQ(IdsOf(index.FindAsBitSet(*value, all)), group);
      EXPECT_EQ(IdsOf(index.FindAsBitSet(Range(true, value, value, true), all)), group);
      EXPECT_EQ(index.FindAsBitSet(Range(false, value, value, false), all), nullptr);
      // The keys from the text on and those below it part the index.
      std::vector<uint32_t> const from = IdsOf(index.FindAsBitSet(Range(true, value, nullptr, false), all));
      std::vector<uint32_t> const below = IdsOf(index.FindAsBitSet(Range(false, nullptr, value, false), all));
      EXPECT_TRUE(std::includes(from.begin(), from.end(), group.begin(), group.end()));
      std::vector<uint32_t> both;
      std::set_union(from.begin(), from.end(), below.begin(), below.end(), std::back_inserter(both));
      EXPECT_EQ(both.size(), all) << "the two ranges leave out a key";
      EXPECT_EQ(from.size() + below.size(), all) << "the two ranges share a key";
      if (!C().mTexts[r].mText.empty()) {
        std::vector<uint32_t> const starting =
            IdsOf(index.FindStartsWith(String(C().mTexts[r].mText.c_str()), all));
        EXPECT_TRUE(std::includes(starting.begin(), starting.end(), group.begin(), group.end()));
      }
    }
  }

  smart_ptr<I_Localizable> mLocale;
};

TEST_P(StringKeyCutTest, TextsMeetTheirKeysInEverySearch) {
  for (bool const text : {true, false}) {
    SCOPED_TRACE(text ? "Text values" : "VarChar values");
    IndexVolume volume(false);
    smart_ptr<Index_String> index = NewIndex(volume, text);
    index->Create();
    ASSERT_EQ(index->get_StorageConverter() != nullptr, C().mEncoding != nullptr);
    uint32_t const all = static_cast<uint32_t>(C().mTexts.size());
    for (uint32_t r = 0; r < all; ++r) index->Insert(Value(text, C().mTexts[r].mText).get(), r + 1);
    ExpectSearches(*index, text);

    index->Close();
    index = NewIndex(volume, text);
    index->Open();
    {
      SCOPED_TRACE("opened again");
      ExpectSearches(*index, text);
    }
    // Every record is found under its key again, last first.
    for (uint32_t r = all; r > 0; --r) {
      SCOPED_TRACE("removing text " + std::to_string(r));
      EXPECT_EQ(ErrorOf([&] { index->Remove(Value(text, C().mTexts[r - 1].mText).get(), r); }), 0u);
    }
    EXPECT_EQ(index->get_RecordCount(), 0u);
    EXPECT_EQ(index->get_DistinctValueCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, StringKeyCutTest, ::testing::ValuesIn(kCases), CaseName);

// An 8-bit key holds the text's bytes in the storage encoding, cut to 127
// bytes past 255, whatever text the key value held before.
TEST(StringKeyCutBytes, AreTheTextsEncodedBytes) {
  (void)NewValue(kTypeULong);
  smart_ptr<OwnLocale> own(new OwnLocale());
  smart_ptr<I_Localizable> locale(static_cast<I_Localizable*>(own.get()));
  locale->put_StorageEncoding("UTF-8");
  struct Row {
    char const* mWhat;
    std::u16string mText;
    std::string mBytes;
  };
  auto utf8 = [](std::string const& unit, size_t count) {
    std::string bytes;
    for (size_t n = 0; n < count; ++n) bytes += unit;
    return bytes;
  };
  std::vector<Row> const rows{
      {"short", u"ab", "ab"},
      {"255 bytes kept whole", Times(kEuro, 85), utf8("\xE2\x82\xAC", 85)},
      {"a three-byte character cut", Times(kEuro, 101), utf8("\xE2\x82\xAC", 42) + "\xE2"},
      {"a four-byte character cut", u"z" + Times(kSmile, 70),
       "z" + utf8("\xF0\x9F\x98\x80", 31) + "\xF0\x9F"},
  };
  for (bool const ascending : {true, false}) {
    IndexVolume volume(false);
    smart_ptr<I_Value> model(internal::CreateValue_Text(internal::kValueNullable, locale));
    smart_ptr<Index_String> index(
        new Index_String(model.get(), nullptr, volume.File(), 1, String("bytes"), 0, false, nullptr));
    index->Create();
    // One key value for all: a long text after a short one must not be cut
    // to the room the short one left.
    smart_ptr<I_Value> value(internal::CreateValue_Text(internal::kValueNullable, locale));
    for (size_t k = 0; k < rows.size(); ++k) {
      Row const& row = rows[ascending ? k : rows.size() - 1 - k];
      value->put_String(row.mText.data(), row.mText.data() + row.mText.size());
      index->Insert(value.get(), static_cast<uint32_t>(k + 1));
    }
    index->Flush();
    // The images in key order: "ab", then the cut texts by their characters.
    std::vector<std::string> images;
    uint64_t at = 4096ull * 3 + 4;
    for (size_t k = 0; k < rows.size(); ++k) {
      uint8_t const length = volume.Bytes(at, 1)[0];
      std::vector<uint8_t> const bytes = volume.Bytes(at + 1, length);
      images.emplace_back(bytes.begin(), bytes.end());
      at += 1 + length + 4;
    }
    for (Row const& row : rows) {
      SCOPED_TRACE(std::string(row.mWhat) + (ascending ? ", short texts first" : ", long texts first"));
      EXPECT_NE(std::find(images.begin(), images.end(), row.mBytes), images.end());
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
  }
}

}  // namespace
}  // namespace string_key_cuts_test
}  // namespace tqr::test
