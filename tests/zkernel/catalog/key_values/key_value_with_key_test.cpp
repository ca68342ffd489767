// Stores with a structured key: keys from text by the database's delimiter,
// the key checks, masks and patterns, and the key structure texts.
#include "zkernel/catalog/key_values/key_value_with_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace key_value_with_key_test {
namespace {

using test::ErrorOf;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

smart_ptr<KeyStructure> Structure(std::vector<uint32_t> const& codes) {
  smart_ptr<KeyStructure> structure(new KeyStructure(4));
  for (uint32_t code : codes) structure->Append(code);
  return structure;
}

// The reason a bad key is refused with; "" when it is accepted.
template <class F>
std::string ReasonOf(F&& action) {
  try {
    action();
  } catch (xKeyValueError const& error) {
    return Utf8(error.get_Param(3));
  } catch (xException const& error) {
    return Utf8(error.get_Param(1));
  }
  return "";
}

class KeyValueWithKey : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "keys.zdb").c_str())));
    mDatabase->Create();
    mDatabase->put_KeyDelimiter(u':');
    mStore = smart_ptr<KeyValue_WithKey>(new KeyValue_WithKey(mDatabase.get(), 1, String(u"pairs"), false));
    mStore->InitKeyStructure(Structure({kTypeULong, kTypeVarChar}));
    mStore->Create();
  }
  void TearDown() override {
    mStore->Close();
    mStore = nullptr;
    mDatabase->Close();
  }

  smart_ptr<I_Value> Key(uint32_t id, char16_t const* text) {
    smart_ptr<I_Value> key = mStore->MakeNewKeyByStructure();
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    parts->get_SubValue(1)->put_ULong(id);
    smart_ptr<I_Value> part = parts->get_SubValue(2);
    part->put_Allocated(2 * static_cast<uint32_t>(std::char_traits<char16_t>::length(text)) + 2);
    part->put_String(String(text));
    return key;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<KeyValue_WithKey> mStore;
};

TEST_F(KeyValueWithKey, KeysComeFromTextJoinedByTheDelimiter) {
  mStore->Insert(String(u"7:abc"), smart_ptr<I_Value>(toValue_long(1)).get());
  EXPECT_EQ(mStore->get_PairCount(), 1u);
  EXPECT_EQ(mStore->GetRecIDByKey(Key(7, u"abc").get()), 1u);
  EXPECT_EQ(Utf8(mStore->KeyToString(Key(7, u"abc").get())), "7:abc");
  EXPECT_EQ(mStore->Get(String(u"7 : abc"))->get_Long(), 1) << "pieces are trimmed";
  EXPECT_FALSE(mStore->MakeKeyFromString(String(u"7")));
  EXPECT_EQ(ReasonOf([&] { mStore->Insert(String(u"7"), nullptr); }), "Key must not be NULL.");
  EXPECT_FALSE(mStore->Get(String(u"7")));
}

TEST_F(KeyValueWithKey, AKeyFromTextKeepsItsWholeText) {
  for (std::u16string const& text : {std::u16string(u"colour"), std::u16string(127, u'x')}) {
    SCOPED_TRACE(text.size());
    smart_ptr<I_Value> key = mStore->MakeKeyFromString(String((u"5:" + text).c_str()));
    ASSERT_TRUE(key);
    EXPECT_EQ(Utf8(mStore->KeyToString(key.get())), "5:" + Utf8(String(text.c_str())));
  }
  mStore->Insert(String(u"5:colour"), smart_ptr<I_Value>(toValue_long(3)).get());
  EXPECT_FALSE(mStore->Get(String(u"5:co"))) << "a shorter key is another key";
  EXPECT_EQ(mStore->Get(String(u"5:colour"))->get_Long(), 3);
}

TEST_F(KeyValueWithKey, KeysAreCheckedAgainstTheStructure) {
  smart_ptr<I_Value> wrongType = MakeKeyByStructure(*Structure({kTypeLong, kTypeVarChar}), nullptr, false);
  EXPECT_EQ(FillCompoundFromString(*wrongType, String(u"7:x"), u':'), 2u);
  struct Case {
    char const* name;
    smart_ptr<I_Value> key;
    char const* reason;
  };
  Case const cases[] = {
      {"empty text", Key(7, u""), "Key must not be empty."},
      {"128 characters", Key(7, std::u16string(128, u'c').c_str()),
       "Any key part length must be less than 127 chars."},
      {"127 characters", Key(7, std::u16string(127, u'c').c_str()), ""},
      {"Long for ULong", wrongType, "Key must be corresponded to KeyStructure."},
      {"not compound", smart_ptr<I_Value>(toValue_string(String(u"x"))), "Key must be a compound value."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReasonOf([&] { mStore->Insert(c.key.get(), nullptr); }), c.reason);
  }
}

TEST_F(KeyValueWithKey, MasksAndPatternsSelectTheLeadingParts) {
  for (uint32_t id : {5u, 7u})
    for (char16_t const* text : {u"a", u"b", u"c"}) mStore->Insert(Key(id, text).get(), nullptr);
  mStore->Insert(Key(70, u"a").get(), nullptr);
  KeyValuePairs pairs;
  mStore->GetPairsByKeyPattern(pairs, String(u"7"), -1, 0);
  ASSERT_EQ(pairs.size(), 3u) << "7 selects its three pairs, not 70";
  EXPECT_EQ(Utf8(mStore->KeyToString(pairs[0].mKey.get())), "7:a");

  EXPECT_EQ(ReasonOf([&] { mStore->DeleteByKeyPattern(String(u"7:")); }),
            "Key pattern must not be ended with key delimiter.");
  EXPECT_EQ(ReasonOf([&] { mStore->DeleteByKeyPattern(String(u"")); }), "Key pattern must not be empty.");
  EXPECT_EQ(mStore->DeleteByKeyPattern(String(u"5")), 3u);
  EXPECT_EQ(mStore->get_PairCount(), 4u);
  EXPECT_FALSE(mStore->Get(Key(5, u"b").get()));
  // The freed numbers are taken again.
  mStore->Insert(Key(9, u"x").get(), nullptr);
  EXPECT_LE(mStore->GetRecIDByKey(Key(9, u"x").get()), 3u);
  smart_ptr<KeyValueVariants> values =
      mStore->GetValuesByKeyMask(mStore->MakeKeyFromPattern(String(u"7")).get());
  ASSERT_TRUE(values);
  EXPECT_EQ(values->get_Count(), 3u);
  EXPECT_EQ(ErrorOf([&] { mStore->GetValuesByKeyMask(nullptr); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(mStore->DeleteByKeyMask(nullptr), 5u) << "no mask empties the store";
  EXPECT_EQ(mStore->get_PairCount(), 0u);
  EXPECT_EQ(mStore->DeleteByKeyMask(nullptr), 0u);
}

TEST_F(KeyValueWithKey, PatternPagesFollowLimitAndOffset) {
  for (uint32_t i = 0; i < 10; ++i)
    mStore->Insert(Key(3, std::u16string(1, char16_t(u'a' + i)).c_str()).get(), nullptr);
  struct Case {
    int64_t limit;
    int64_t offset;
    std::vector<std::string> keys;
  };
  Case const cases[] = {
      {3, 0, {"3:a", "3:b", "3:c"}},
      {3, 8, {"3:i", "3:j"}},
      {0, 0, {}},
      {2, 10, {}},
      {-1, 0, {"3:a", "3:b", "3:c", "3:d", "3:e", "3:f", "3:g", "3:h", "3:i", "3:j"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " from " + std::to_string(c.offset));
    KeyValuePairs pairs;
    mStore->GetPairsByKeyPattern(pairs, String(u"3"), c.limit, c.offset);
    std::vector<std::string> keys;
    for (KeyValuePair const& pair : pairs) keys.push_back(Utf8(mStore->KeyToString(pair.mKey.get())));
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(KeyStructures, TextsAndTypesOfKeyParts) {
  smart_ptr<KeyStructure> structure = StringToKeyStructure(String(u" 9, 20 "), false, true);
  ASSERT_TRUE(structure);
  EXPECT_EQ(Utf8(KeyStructureToString(*structure, false)), "9,20");
  EXPECT_FALSE(StringToKeyStructure(String(u""), false, true));
  EXPECT_EQ(ErrorOf([] { StringToKeyStructure(String(u"9,12"), false, true); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ErrorOf([] { MakeKeyByStructure(*Structure({kTypeDouble}), nullptr, true); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  smart_ptr<KeyStructure> named = StringToKeyStructure(KeyStructureToString(*structure, true), true, true);
  ASSERT_TRUE(named);
  EXPECT_EQ(Utf8(KeyStructureToString(*named, false)), "9,20") << "names read back to their codes";
}

}  // namespace
}  // namespace key_value_with_key_test
}  // namespace tqr

namespace tqr {
namespace key_value_with_key_test {
namespace {

// The I/O encoding of the system's locale for one test, put back afterwards.
class SystemEncoding {
 public:
  explicit SystemEncoding(char const* name)
      : mSystem(GetLocalizableSys_Exclusive()), mFormer(mSystem->get_IOEncoding()) {
    mSystem->put_IOEncoding(name);
  }
  ~SystemEncoding() { mSystem->put_IOEncoding(mFormer); }
  SystemEncoding(SystemEncoding const&) = delete;
  SystemEncoding& operator=(SystemEncoding const&) = delete;

 private:
  smart_ptr<I_Localizable> mSystem;
  String mFormer;
};

TEST(KeyValueBinaryParts, TextBecomesTheBytesOfTheSystemsEncoding) {
  struct Case {
    char const* encoding;
    std::vector<uint8_t> bytes;
  };
  // "é1": one byte for the accented letter in Latin-1, two in UTF-8.
  for (Case const& each : {Case{"ISO-8859-1", {0xE9, 0x31}}, Case{"UTF-8", {0xC3, 0xA9, 0x31}}}) {
    SCOPED_TRACE(each.encoding);
    SystemEncoding const encoding(each.encoding);
    smart_ptr<I_Value> key = MakeKeyByStructure(*Structure({kTypeULong, kTypeVarBinary}), nullptr, false);
    EXPECT_EQ(FillCompoundFromString(*key, String(u"4:\u00e91"), u':'), 2u);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    smart_ptr<I_Value> part = parts->get_SubValue(2);
    ASSERT_EQ(part->get_ByteLength(), each.bytes.size());
    auto const* stored = reinterpret_cast<uint8_t const*>(part->begin());
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + each.bytes.size()), each.bytes);
  }
}

}  // namespace
}  // namespace key_value_with_key_test
}  // namespace tqr
