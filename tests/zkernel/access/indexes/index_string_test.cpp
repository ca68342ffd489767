// The string index: page bytes in both byte orders, variable-size entries
// with length prefixes (varints for long binary keys), collation order,
// prefix and scan searches, by-words keys through the shared splitter (also
// when a value sorter builds the index), damaged pages, and random changes
// compared with a model.
#include "zkernel/access/indexes/index_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/indexes/index_file_fuzz_entry.h"
#include "index_fixture.h"
#include "support/kernel_environment.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace index_string_test {
namespace {

using test::ErrorOf;
using test::IdsOf;
using test::Word;

using Pairs = std::set<std::pair<std::u16string, uint32_t>>;

// Without a locale texts compare by code units; with the system's, by its
// collator.
smart_ptr<I_Value> TextModel(smart_ptr<I_Localizable> locale = nullptr) {
  (void)test::NewValue(kTypeULong);  // registers the standard values
  return smart_ptr<I_Value>(internal::CreateValue_VarChar(internal::kValueNullable, 1200, std::move(locale)));
}

smart_ptr<I_Value> Text(std::u16string const& text, smart_ptr<I_Localizable> locale = nullptr) {
  smart_ptr<I_Value> value = TextModel(std::move(locale));
  value->put_String(text.data(), text.data() + text.size());
  return value;
}

smart_ptr<I_Value> Null() {
  smart_ptr<I_Value> value = TextModel();
  value->put_IsNull(true);
  return value;
}

struct WordOptions {
  uint32_t mIgnoreLength = 0;
  std::u16string mIgnoreWords;
};

smart_ptr<Index_String> NewString(smart_ptr<I_File> const& file, bool unique,
                                  std::optional<WordOptions> words = std::nullopt,
                                  smart_ptr<I_Value> model = TextModel()) {
  smart_ptr<PropertyContainer> options(new PropertyContainer());
  if (words) {
    options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
    options->Add(
        smart_ptr<I_Property>(new PropertyLong(u"ignorelength", static_cast<int32_t>(words->mIgnoreLength))));
    options->Add(smart_ptr<I_Property>(
        new PropertyString(String(u"ignorewords"), String(words->mIgnoreWords.c_str()))));
  }
  return smart_ptr<Index_String>(
      new Index_String(model.get(), nullptr, file, 1, String("names"), 0, unique, options.get()));
}

std::u16string KeyText(I_Value const& key) {
  return std::u16string(key.get_String().view());
}

std::vector<uint8_t> Bytes(std::string const& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A localizable of its own settings, for a storage encoding.
class OwnLocale final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  OwnLocale() : UnknownJoined(true, false, false) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
};

// ---------------------------------------------------------------- bytes

class StringPageTest : public ::testing::TestWithParam<bool> {
 protected:
  StringPageTest() : mVolume(GetParam()), mIndex(NewString(mVolume.File(), false)) { mIndex->Create(); }

  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mIndex->Flush();
    return mVolume.Bytes(offset, count);
  }
  std::vector<uint8_t> W(uint32_t value) const { return Word(value, GetParam()); }
  std::vector<uint8_t> Half(uint16_t value) const {
    std::vector<uint8_t> word = W(value);
    return GetParam() ? std::vector<uint8_t>{word[2], word[3]} : std::vector<uint8_t>{word[0], word[1]};
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_String> mIndex;
};

TEST_P(StringPageTest, EntriesAreKeyImagesOfTheirOwnSizeAndCounts) {
  mIndex->Insert(Text(u"b").get(), 40);
  mIndex->Insert(Text(u"ab").get(), 30);
  mIndex->Insert(Text(u"b").get(), 20);
  uint64_t const page = 4096ull * 3;
  EXPECT_EQ(Raw(page, 2), Half(2));
  EXPECT_EQ(Raw(page + 2, 2), Half(3));
  // Key images are the value's own bytes (UTF-16 units), never reordered.
  EXPECT_EQ(Raw(page + 4, 5), Bytes(std::string("\x04"
                                                "a\0b\0",
                                                5)));
  EXPECT_EQ(Raw(page + 9, 4), W(1));
  EXPECT_EQ(Raw(page + 13, 3), Bytes(std::string("\x02"
                                                 "b\0",
                                                 3)));
  EXPECT_EQ(Raw(page + 16, 4), W(2));
  EXPECT_EQ(Raw(page + 20, 4), W(0));
  EXPECT_EQ(Raw(page + 4092, 4), W(30));
  EXPECT_EQ(Raw(page + 4088, 4), W(20));
  EXPECT_EQ(Raw(page + 4084, 4), W(40));
  mIndex->Remove(Text(u"ab").get(), 30);
  EXPECT_EQ(Raw(page, 2), Half(1));
  EXPECT_EQ(Raw(page + 4, 3), Bytes(std::string("\x02"
                                                "b\0",
                                                3)));
  EXPECT_EQ(Raw(page + 7, 4), W(2));
  EXPECT_EQ(Raw(page + 11, 9), std::vector<uint8_t>(9, 0));
  EXPECT_EQ(Raw(page + 4092, 4), W(20));
  EXPECT_EQ(Raw(page + 4088, 4), W(40));
}

TEST_P(StringPageTest, ChangesSurviveCloseAndReopen) {
  for (uint32_t r = 1; r <= 3000; ++r) mIndex->Insert(Text(u"k" + std::u16string(r % 97 + 1, u'x')).get(), r);
  mIndex->Insert(Null().get(), 3001);
  auto const before = test::TextPairsOf(*mIndex);
  mIndex->Close();
  mIndex = NewString(mVolume.File(), false);
  mIndex->Open();
  EXPECT_EQ(test::TextPairsOf(*mIndex), before);
  EXPECT_EQ(mIndex->get_RecordCount(), 3001u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 97u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*Text(u"kx"), 5000)).size(), 30u);
}

// Text keys get key points too: filled as pages are searched, kept in step
// when a page's first key comes or goes, and narrowing searches to the same
// answers as the plain search over pages.
TEST_P(StringPageTest, KeyPointsNarrowTextSearchesAndFollowFirstKeys) {
  auto name = [](uint32_t n) {
    std::u16string text = u"key";
    for (char c : std::to_string(100000 + n * 10)) text += static_cast<char16_t>(c);
    return text;
  };
  std::vector<uint32_t> order(2000);
  for (uint32_t n = 0; n < order.size(); ++n) order[n] = n;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  for (uint32_t n : order) mIndex->Insert(Text(name(n)).get(), n + 1);
  ASSERT_GT(mIndex->get_DataPageCount(), 5u);
  for (uint32_t n = 0; n < order.size(); n += 7) mIndex->ValueExists(*Text(name(n)), nullptr);
  ASSERT_NE(mIndex->get_KeyPoints(), nullptr);
  EXPECT_GT(mIndex->get_KeyPoints()->get_Count(), 2u);
  // Every page's first key goes, and a key just below it comes in its place.
  for (uint32_t page = mIndex->get_SpecialPageCount() + 1; page <= mIndex->get_LogicalPageCount(); ++page) {
    smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
    if (!walk->GoToPage(page, false)) continue;
    smart_ptr<I_Value> first = walk->get_Value();
    walk->ReadValue(*first);
    std::u16string const text = KeyText(*first);
    mIndex->Remove(first.get(), walk->get_RecID());
    mIndex->Insert(Text(text.substr(0, text.size() - 1)).get(), 9000 + page);
    ASSERT_TRUE(mIndex->Diagnose(nullptr, 0)) << "page " << page;
  }
  auto const walked = test::TextPairsOf(*mIndex);
  for (size_t n = 0; n < walked.size(); n += 13) {
    SCOPED_TRACE(String(walked[n].first.c_str()).getBufferUtf8());
    auto found = IdsOf(mIndex->FindAsBitSet(*Text(walked[n].first), 100000));
    gIndex_Opt2_Allowed = false;
    auto plain = IdsOf(mIndex->FindAsBitSet(*Text(walked[n].first), 100000));
    gIndex_Opt2_Allowed = true;
    EXPECT_EQ(found, plain);
    EXPECT_EQ(found, std::vector<uint32_t>{walked[n].second});
  }
}

// A removal lists the pages it loads in the key points, as an insert does:
// removing many keys from an index opened afresh costs about one page load a
// key once its pages are listed, where a search from the middle of the pages
// takes several, and the points follow the pages that removals empty or
// merge.
struct RemovalCase {
  char const* mName;
  std::function<smart_ptr<Index_Imp>(smart_ptr<I_File> const&)> mMake;
  std::function<smart_ptr<I_Value>(uint32_t)> mKey;
};

std::u16string RemovedName(uint32_t n) {
  std::u16string text = u"key-";
  for (char c : std::to_string(1000003 * uint64_t{n} % 9999991)) text += static_cast<char16_t>(c);
  return text;
}

RemovalCase const kRemovalCases[] = {
    {"Text", [](smart_ptr<I_File> const& file) { return smart_ptr<Index_Imp>(NewString(file, false)); },
     [](uint32_t n) { return Text(RemovedName(n)); }},
    {"UniqueText", [](smart_ptr<I_File> const& file) { return smart_ptr<Index_Imp>(NewString(file, true)); },
     [](uint32_t n) { return Text(RemovedName(n)); }},
    {"Number", [](smart_ptr<I_File> const& file) { return smart_ptr<Index_Imp>(test::NewNotUnique(file)); },
     [](uint32_t n) { return test::ULong(n / 2 * 7); }},
    {"UniqueNumber",
     [](smart_ptr<I_File> const& file) { return smart_ptr<Index_Imp>(test::NewUnique(file)); },
     [](uint32_t n) { return test::ULong(n * 7); }},
};

void PrintTo(RemovalCase const& row, std::ostream* out) {
  *out << row.mName;
}

class RemovalKeyPointsTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalKeyPointsTest, RemovalsFromAFreshIndexListThePagesTheyLoad) {
  constexpr uint32_t kKeys = 12000;
  RemovalCase const& kind = GetParam();
  test::IndexVolume volume(false);
  smart_ptr<Index_Imp> index = kind.mMake(volume.File());
  index->Create();
  std::vector<uint32_t> order(kKeys);
  for (uint32_t n = 0; n < kKeys; ++n) order[n] = n;
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  for (uint32_t n : order) index->Insert(kind.mKey(n).get(), n + 1);
  index->Close();
  index = kind.mMake(volume.File());
  index->Open();
  ASSERT_GT(index->get_DataPageCount(), 20u);
  ASSERT_NE(index->get_KeyPoints(), nullptr);
  // Half the keys go, in another order than they came.
  std::shuffle(order.begin(), order.end(), std::mt19937(12));
  std::vector<bool> gone(kKeys, false);
  uint32_t const removals = kKeys / 2;
  auto requests = [&] { return index->get_Statistics().Get(Index_Statistics::kPageRequests); };
  int64_t listed = 0;
  for (uint32_t i = 0; i < removals; ++i) {
    if (i == removals / 2) listed = requests();
    index->Remove(kind.mKey(order[i]).get(), order[i] + 1);
    gone[order[i]] = true;
  }
  EXPECT_LT(static_cast<double>(requests() - listed) / (removals - removals / 2), 1.5);
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
  EXPECT_EQ(index->get_RecordCount(), kKeys - removals);
  for (uint32_t n = 0; n < kKeys; n += 5) {
    SCOPED_TRACE("key " + std::to_string(n));
    auto const found = IdsOf(index->FindAsBitSet(*kind.mKey(n), kKeys + 1));
    EXPECT_EQ(std::count(found.begin(), found.end(), n + 1), gone[n] ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RemovalKeyPointsTest, ::testing::ValuesIn(kRemovalCases),
                         [](::testing::TestParamInfo<RemovalCase> const& row) {
                           return std::string(row.param.mName);
                         });

TEST_P(StringPageTest, LongBinaryKeysTakeAVarintPrefixThatTheWalkersStepOver) {
  mIndex->Close();
  int32_t maxLength = 1000;
  smart_ptr<I_Value> model(
      internal::CreateValue(kTypeVarBinary, internal::kValueNullable, &maxLength, nullptr));
  mIndex = NewString(mVolume.File(), false, std::nullopt, model);
  mIndex->Create();
  auto binary = [&](uint32_t length, uint8_t fill) {
    smart_ptr<I_Value> value = model->Clone(false);
    std::vector<uint8_t> bytes(length, fill);
    dynamic_cast<I_ValueBinary*>(value.get())->put_Data(bytes.data(), length);
    return value;
  };
  std::vector<std::pair<uint32_t, uint8_t>> const keys{{300, 7}, {100, 9}, {200, 8}, {128, 6}, {127, 5}};
  uint32_t recID = 1;
  for (auto const& [length, fill] : keys) {
    mIndex->Insert(binary(length, fill).get(), recID);
    mIndex->Insert(binary(length, fill).get(), recID + 100);
    ++recID;
  }
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  // Byte order of the keys: 5.., 6.., 7.., 8.., 9..; the first entry is 127
  // bytes of 5 behind a one-byte prefix, the next 128 bytes behind 0x81 0x00.
  uint64_t const page = 4096ull * 3;
  EXPECT_EQ(Raw(page + 4, 2), (std::vector<uint8_t>{127, 5}));
  EXPECT_EQ(Raw(page + 4 + 128, 4), W(2));
  EXPECT_EQ(Raw(page + 136, 3), (std::vector<uint8_t>{0x81, 0x00, 6}));
  std::vector<uint32_t> walked;
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  for (uint32_t id = walk->First(); id != 0; id = walk->Next(nullptr)) walked.push_back(id);
  EXPECT_EQ(walked, (std::vector<uint32_t>{5, 105, 4, 104, 1, 101, 3, 103, 2, 102}));
  for (auto const& [length, fill] : keys)
    EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*binary(length, fill), 500)).size(), 2u) << length;
  mIndex->Remove(binary(128, 6).get(), 4);
  mIndex->Remove(binary(128, 6).get(), 104);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*binary(300, 7), 500)), (std::vector<uint32_t>{1, 101}));
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(StringPageTest, KeysOfHalfAPageShareNoPageAndLongerOnesAreRefused) {
  mIndex->Close();
  int32_t maxLength = 5000;
  smart_ptr<I_Value> model(
      internal::CreateValue(kTypeVarBinary, internal::kValueNullable, &maxLength, nullptr));
  mIndex = NewString(mVolume.File(), false, std::nullopt, model);
  mIndex->Create();
  auto binary = [&](uint32_t length, uint8_t fill) {
    smart_ptr<I_Value> value = model->Clone(false);
    std::vector<uint8_t> bytes(length, fill);
    dynamic_cast<I_ValueBinary*>(value.get())->put_Data(bytes.data(), length);
    return value;
  };
  EXPECT_EQ(ErrorOf([&] { mIndex->Insert(binary(kMaxStringKeyImage, 1).get(), 1); }), ERR_INDEX_ERROR);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  for (uint8_t fill : {5, 3, 9, 7}) {
    mIndex->Insert(binary(2500, fill).get(), fill);
    mIndex->Insert(binary(2500, fill).get(), fill + 100u);
  }
  for (uint32_t r = 200; r < 1200; ++r) mIndex->Insert(binary(2500, 7).get(), r);
  EXPECT_GE(mIndex->get_DataPageCount(), 4u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*binary(2500, 3), 2000)), (std::vector<uint32_t>{3, 103}));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*binary(2500, 7), 2000)).size(), 1002u);
  std::vector<uint32_t> walked;
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  for (uint32_t id = walk->First(); id != 0 && walked.size() < 4; id = walk->Next(nullptr))
    walked.push_back(id);
  EXPECT_EQ(walked, (std::vector<uint32_t>{3, 103, 5, 105}));
  EXPECT_EQ(mIndex->get_RecordCount(), 1008u);
}

TEST_P(StringPageTest, AnEntryRunningPastItsPageIsReportedAsDamage) {
  mIndex->Insert(Text(u"alpha").get(), 1);
  mIndex->Insert(Text(u"beta").get(), 2);
  mIndex->Flush();
  mIndex->Close();
  // A record count whose area would overlap the entries.
  mVolume.Poke(4096ull * 3 + 2, Half(1020));
  mIndex = NewString(mVolume.File(), false);
  mIndex->Open();
  EXPECT_FALSE(mIndex->Diagnose(nullptr, 0));
  EXPECT_EQ(ErrorOf([&] { (void)mIndex->FindAsBitSet(*Text(u"beta"), 10); }), ERR_INDEX_CORRUPTED);
  EXPECT_EQ(ErrorOf([&] { mIndex->Insert(Text(u"gamma").get(), 3); }), ERR_INDEX_CORRUPTED);
}

TEST_P(StringPageTest, AStorageEncodingKeepsKeysInSingleBytes) {
  mIndex->Close();
  smart_ptr<OwnLocale> own(new OwnLocale());
  smart_ptr<I_Localizable> locale(static_cast<I_Localizable*>(own.get()));
  locale->put_StorageEncoding("ISO-8859-1");
  ASSERT_NE(locale->get_StorageConverter(), nullptr);
  mIndex = NewString(mVolume.File(), false, std::nullopt, TextModel(locale));
  mIndex->Create();
  ASSERT_NE(mIndex->get_StorageConverter(), nullptr);
  std::vector<std::u16string> const texts{u"zebra", u"caf\u00E9", u"cafe", u"\u00C4rger"};
  for (uint32_t r = 0; r < texts.size(); ++r) mIndex->Insert(Text(texts[r], locale).get(), r + 1);
  // "\u00C4rger" collates first: five bytes behind its length, not ten.
  uint64_t const page = 4096ull * 3;
  EXPECT_EQ(Raw(page + 4, 6), (std::vector<uint8_t>{5, 0xC4, 'r', 'g', 'e', 'r'}));
  EXPECT_EQ(Raw(page + 10, 4), W(1));
  EXPECT_EQ(Raw(page + 14, 5), Bytes("\x04"
                                     "cafe"));
  EXPECT_EQ(Raw(page + 23, 5), (std::vector<uint8_t>{4, 'c', 'a', 'f', 0xE9}));
  std::vector<std::u16string> walked;
  for (auto const& pair : test::TextPairsOf(*mIndex)) walked.push_back(pair.first);
  EXPECT_EQ(walked, (std::vector<std::u16string>{u"\u00C4rger", u"cafe", u"caf\u00E9", u"zebra"}));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*Text(u"caf\u00E9", locale), 10)), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  mIndex->Remove(Text(u"caf\u00E9", locale).get(), 2);
  EXPECT_EQ(mIndex->FindAsBitSet(*Text(u"caf\u00E9", locale), 10), nullptr);
}

// Keys of a field of ten characters in a multi-byte encoding take up to
// three bytes a character: two texts that differ only past the tenth byte
// stay two keys.
TEST_P(StringPageTest, MultiByteKeysOfTheMaximalLengthAreKeptWhole) {
  mIndex->Close();
  smart_ptr<OwnLocale> own(new OwnLocale());
  smart_ptr<I_Localizable> locale(static_cast<I_Localizable*>(own.get()));
  locale->put_StorageEncoding("UTF-8");
  auto model = [&] {
    return smart_ptr<I_Value>(internal::CreateValue_String(internal::kValueNullable, 10, locale));
  };
  mIndex = NewString(mVolume.File(), false, std::nullopt, model());
  mIndex->Create();
  std::u16string const texts[] = {u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac",
                                  u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20acxy"};
  for (uint32_t r = 0; r < 2; ++r) {
    smart_ptr<I_Value> key = model();
    key->put_String(texts[r].data(), texts[r].data() + texts[r].size());
    mIndex->Insert(key.get(), r + 1);
  }
  for (uint32_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    smart_ptr<I_Value> key = model();
    key->put_String(texts[r].data(), texts[r].data() + texts[r].size());
    EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*key, 10)), (std::vector<uint32_t>{r + 1}));
  }
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 2u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StringPageTest, ::testing::Bool(), test::OrderName);

// A sound string index file of varied keys and a run, in the fuzz entry's
// input form (mode byte first).
std::vector<uint8_t> SoundStringInput(bool swapped) {
  test::IndexVolume volume(swapped);
  smart_ptr<Index_String> index = NewString(volume.File(), false);
  index->Create();
  for (uint32_t r = 1; r <= 2500; ++r) {
    std::u16string text =
        r % 5 == 0 ? u"run" : u"key" + std::u16string(r % 53, static_cast<char16_t>(u'a' + r % 7));
    index->Insert(Text(text).get(), r);
  }
  index->Close();
  uint64_t const size = volume.File()->get_Size();
  volume.File()->Open();
  std::vector<uint8_t> bytes = volume.Bytes(0, static_cast<uint32_t>(size));
  volume.File()->Close();
  bytes.insert(bytes.begin(), static_cast<uint8_t>((swapped ? 1 : 0) | 3 << 1));
  return bytes;
}

TEST_P(StringPageTest, DamagedStringPagesAreReadOrRefused) {
  std::vector<uint8_t> const sound = SoundStringInput(GetParam());
  ASSERT_GT(sound.size(), 5u * 4096);
  EXPECT_EQ(fuzz::FuzzIndexFile(sound.data(), sound.size()), 0);
  std::mt19937 random(77);
  std::uniform_int_distribution<size_t> place(1 + 3 * 4096, sound.size() - 4);
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> input = sound;
    // Single bytes hit length prefixes and counts; words hit headers.
    for (int n = 0; n < 1 + round % 4; ++n) {
      size_t const at = place(random);
      input[at] = static_cast<uint8_t>(random());
      if (round % 2) input[at + 1] = static_cast<uint8_t>(random());
    }
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(fuzz::FuzzIndexFile(input.data(), input.size()), 0);
  }
}

// ---------------------------------------------------------------- behaviour

class StringIndexTest : public ::testing::Test {
 protected:
  StringIndexTest() : mVolume(false) {}

  smart_ptr<Index_String> Make(bool unique, std::optional<WordOptions> words = std::nullopt) {
    smart_ptr<Index_String> index = NewString(mVolume.File(), unique, words);
    index->Create();
    return index;
  }

  test::IndexVolume mVolume;
};

TEST(StringIndex, RecordIdZeroIsRefused) {
  for (bool unique : {false, true}) {
    test::IndexVolume volume(false);
    smart_ptr<Index_String> index = NewString(volume.File(), unique);
    index->Create();
    EXPECT_EQ(ErrorOf([&] { index->Insert(Text(u"a").get(), 0); }), ERR_INDEX_ERROR) << unique;
    index->Insert(Text(u"a").get(), 1);
    EXPECT_EQ(ErrorOf([&] { index->Remove(Text(u"a").get(), 0); }), ERR_INDEX_ERROR) << unique;
    index->Remove(Text(u"a").get(), 1);
    // Nothing is left to remove.
    EXPECT_EQ(ErrorOf([&] { index->Remove(Text(u"a").get(), 1); }), ERR_INDEX_ERROR) << unique;
  }
}

TEST_F(StringIndexTest, TheFactoryMakesBothKinds) {
  for (int32_t kind : {kIndexKind_String, kIndexKind_UniqueString}) {
    IndexCreation creation;
    creation.mKind = kind;
    smart_ptr<I_Value> model = TextModel();
    creation.mKeyModel = model.get();
    creation.mFile = mVolume.File();
    creation.mName = String("made");
    smart_ptr<I_Index> index = MakeIndexOfKind(creation);
    ASSERT_TRUE(index) << kind;
    EXPECT_EQ(index->get_IsUniqueIndex(), kind == kIndexKind_UniqueString);
    EXPECT_NE(dynamic_cast<Index_String*>(index.get()), nullptr);
  }
}

TEST_F(StringIndexTest, AUniqueIndexRefusesAPresentKey) {
  smart_ptr<Index_String> index = Make(true);
  index->Insert(Text(u"pear").get(), 1);
  EXPECT_EQ(ErrorOf([&] { index->Insert(Text(u"pear").get(), 2); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(index->get_RecordCount(), 1u);
  index->Insert(Text(u"peach").get(), 2);
  EXPECT_EQ(test::TextPairsOf(*index),
            (std::vector<std::pair<std::u16string, uint32_t>>{{u"peach", 2}, {u"pear", 1}}));
}

TEST_F(StringIndexTest, KeysWalkInCollationOrder) {
  smart_ptr<I_Localizable> const locale = GetLocalizableSys_Shared();
  smart_ptr<Index_String> index = NewString(mVolume.File(), false, std::nullopt, TextModel(locale));
  index->Create();
  std::vector<std::u16string> const texts{u"b", u"A", u"a", u"C", u"ab", u"B"};
  for (uint32_t r = 0; r < texts.size(); ++r) index->Insert(Text(texts[r], locale).get(), r + 1);
  std::vector<std::u16string> walked;
  for (auto const& pair : test::TextPairsOf(*index)) walked.push_back(pair.first);
  // Letters before their capitals and "ab" between "A" and "b", unlike the
  // code-unit order that would put every capital first.
  EXPECT_EQ(walked, (std::vector<std::u16string>{u"a", u"A", u"ab", u"b", u"B", u"C"}));
  smart_ptr<const I_Value> low = Text(u"A", locale), high = Text(u"b", locale);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(Range(true, low, high, true), 10)), (std::vector<uint32_t>{1, 2, 5}));
}

TEST_F(StringIndexTest, PrefixAndScanSearches) {
  smart_ptr<Index_String> index = Make(false);
  EXPECT_EQ(index->FindEndsWith(String(u"b"), 100), nullptr);
  EXPECT_EQ(index->FindStartsWith(String(u"b"), 100), nullptr);
  std::vector<std::u16string> const texts{u"a", u"ab", u"abc", u"b", u"cab", u"zab"};
  for (uint32_t r = 0; r < texts.size(); ++r) index->Insert(Text(texts[r]).get(), r + 1);
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"ab"), 100)), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"z"), 100)), (std::vector<uint32_t>{6}));
  EXPECT_EQ(index->FindStartsWith(String(u"abd"), 100), nullptr);
  EXPECT_EQ(IdsOf(index->FindEndsWith(String(u"ab"), 100)), (std::vector<uint32_t>{2, 5, 6}));
  EXPECT_EQ(IdsOf(index->FindContains(String(u"ab"), 100)), (std::vector<uint32_t>{2, 3, 5, 6}));
  EXPECT_EQ(index->FindContains(String(u"q"), 100), nullptr);
}

// Under a collation one key stands for texts of other units, whose own
// start the key does not tell: the prefix search gives every record whose
// key starts with the prefix at primary strength (the field then tests each
// record's text), and leaves the collator's strength as it was.
TEST_F(StringIndexTest,
       PrefixSearchesUnderACollationGiveTheKeysOfThePrefixAtPrimaryStrengthAndLeaveItsStrength) {
  smart_ptr<I_Localizable> const locale = GetLocalizableSys_Shared();
  smart_ptr<Index_String> index = NewString(mVolume.File(), false, std::nullopt, TextModel(locale));
  index->Create();
  std::vector<std::u16string> const texts{u"Ab", u"ab", u"abc", u"AB", u"b", u"a", u"a\u00ADb", u"\u00E1bd"};
  for (uint32_t r = 0; r < texts.size(); ++r) index->Insert(Text(texts[r], locale).get(), r + 1);
  int32_t status = 0;
  int32_t const strength = locale->get_Collator()->get_Attribute(5, &status);
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"ab"), 100)), (std::vector<uint32_t>{1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"AB"), 100)), (std::vector<uint32_t>{1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"abd"), 100)), (std::vector<uint32_t>{8}));
  EXPECT_EQ(index->FindStartsWith(String(u"c"), 100), nullptr);
  EXPECT_EQ(locale->get_Collator()->get_Attribute(5, &status), strength);
}

TEST_F(StringIndexTest, PrefixSearchesCrossPages) {
  smart_ptr<Index_String> index = Make(false);
  std::vector<uint32_t> expected;
  for (uint32_t r = 1; r <= 1500; ++r) {
    std::u16string text =
        (r % 3 == 0 ? u"mid" : (r % 3 == 1 ? u"low" : u"top")) + std::u16string(r % 40, u'x');
    text += static_cast<char16_t>(u'a' + r % 26);
    index->Insert(Text(text).get(), r);
    if (r % 3 == 0) expected.push_back(r);
  }
  ASSERT_GT(index->get_DataPageCount(), 3u);
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"mid"), 2000)), expected);
  EXPECT_EQ(IdsOf(index->FindStartsWith(String(u"mi"), 2000)), expected);
}

// ---------------------------------------------------------------- by words

struct WordsCase {
  char const* mName;
  std::u16string mText;
  uint32_t mIgnoreLength;
  std::u16string mIgnoreWords;
  std::vector<std::u16string> mKeys;
};

class StringByWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(StringByWordsTest, EachKeptWordIsAKeyOfTheRecordOnce) {
  WordsCase const& row = GetParam();
  test::IndexVolume volume(false);
  smart_ptr<I_Localizable> const locale = GetLocalizableSys_Shared();
  smart_ptr<Index_String> index =
      NewString(volume.File(), false, WordOptions{row.mIgnoreLength, row.mIgnoreWords}, TextModel(locale));
  index->Create();
  ASSERT_TRUE(index->get_IsByWords());
  index->Insert(Text(row.mText, locale).get(), 7);
  EXPECT_EQ(index->get_RecordCount(), 1u);
  std::vector<std::pair<std::u16string, uint32_t>> expected;
  for (auto const& key : row.mKeys) expected.emplace_back(key, 7);
  EXPECT_EQ(test::TextPairsOf(*index), expected);
  index->Remove(Text(row.mText, locale).get(), 7);
  EXPECT_EQ(index->get_RecordCount(), 0u);
  EXPECT_EQ(index->get_DataPageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StringByWordsTest,
    ::testing::Values(
        WordsCase{"ignore list", u"the cat and the hat", 0, u"the and", {u"cat", u"hat"}},
        WordsCase{"ignore length", u"go to work", 2, u"", {u"work"}},
        WordsCase{"punctuation only is keyed whole", u"!!!", 0, u"", {u"!!!"}},
        WordsCase{"all ignored gives the empty word", u"the and", 0, u"the and", {u""}},
        WordsCase{"case differs at the default strength", u"Cat cat CAT", 0, u"", {u"cat", u"Cat", u"CAT"}},
        WordsCase{"repeated words once", u"dog dog cat dog", 0, u"", {u"cat", u"dog"}}),
    [](::testing::TestParamInfo<WordsCase> const& row) {
      std::string name;
      for (char const* c = row.param.mName; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(StringByWords, SearchesFindWordsNotIgnoredOnesAndGetWordsJoinsThem) {
  test::IndexVolume volume(false);
  smart_ptr<Index_String> index = NewString(volume.File(), false, WordOptions{0, u"the and"});
  index->Create();
  index->Insert(Text(u"the cat and the hat").get(), 1);
  index->Insert(Text(u"a hat").get(), 2);
  EXPECT_EQ(index->FindAsBitSet(*Text(u"the"), 10), nullptr);
  EXPECT_EQ(IdsOf(index->FindAsBitSet(*Text(u"hat"), 10)), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(index->GetWords(String(u"the hat and a cat")) == String(u"a cat hat"));
  EXPECT_TRUE(index->GetWords(String(u"?!")) == String(u""));
  EXPECT_EQ(index->get_WordCount(String(u"the hat, a cat")), 4u);
  EXPECT_EQ(index->get_RecordCount(), 2u);
}

TEST(StringByWords, AUniqueIndexRefusingOneWordKeepsNoneOfTheRecord) {
  test::IndexVolume volume(false);
  smart_ptr<Index_String> index = NewString(volume.File(), true, WordOptions{});
  index->Create();
  index->Insert(Text(u"dog").get(), 1);
  EXPECT_EQ(ErrorOf([&] { index->Insert(Text(u"cat dog zebra").get(), 2); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(test::TextPairsOf(*index), (std::vector<std::pair<std::u16string, uint32_t>>{{u"dog", 1}}));
  EXPECT_EQ(index->get_RecordCount(), 1u);
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST(StringByWords, ABuildThroughTheWordSorterIsUndoneByRemovingEachRow) {
  test::IndexVolume volume(false);
  smart_ptr<Index_String> index = NewString(volume.File(), false, WordOptions{1, u"the"});
  index->Create();
  std::u16string const shared(150, u'q');
  std::vector<std::optional<std::u16string>> const texts{u"the cat and the hat",
                                                         u"cat cat cat",
                                                         u" -- ",
                                                         u"",
                                                         std::nullopt,
                                                         u"the a the",
                                                         std::u16string(300, u'w') + u" end",
                                                         shared + u"x " + shared + u"y",
                                                         u"hat, cat; dog"};
  smart_ptr<I_Value> value = TextModel();
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, smart_ptr<I_Index>(index.get()));
  ASSERT_TRUE(sorter);
  ASSERT_TRUE(sorter->get_NeedsIndexFinish());
  auto put = [&](std::optional<std::u16string> const& text) {
    if (text)
      value->put_String(text->data(), text->data() + text->size());
    else
      value->put_IsNull(true);
  };
  // As a bulk build does: the words go in through the sorter, then the
  // records are counted once each.
  sorter->Reserve(texts.size());
  for (uint32_t r = 1; r <= texts.size(); ++r) {
    put(texts[r - 1]);
    sorter->Add(*value, r);
  }
  sorter->FlushToIndex();
  index->AddToRecordCount(static_cast<int32_t>(texts.size()));
  EXPECT_EQ(index->get_RecordCount(), texts.size());
  EXPECT_TRUE(index->Diagnose(nullptr, 0));
  for (uint32_t r = 1; r <= texts.size(); ++r) {
    put(texts[r - 1]);
    EXPECT_EQ(ErrorOf([&] { index->Remove(value.get(), r); }), 0u) << r;
  }
  EXPECT_EQ(index->get_RecordCount(), 0u);
  EXPECT_EQ(index->get_DataPageCount(), 0u);
}

// ---------------------------------------------------------------- sorter builds

// A build through the value sorter gives the index the very keys that
// inserting each value gives: also for texts whose UTF-16 key ends inside a
// unit, and in an 8-bit storage encoding, whose keys hold up to 255 bytes of
// a text (127 of a longer one), more than a UTF-16 key holds. The sorter's
// value last held a short text, so it has little room of its own.
TEST(StringSorterBuild, GivesTheKeysThatInsertingEachValueGives) {
  auto filled = [](char16_t lead, size_t count) {
    std::u16string text(count, u'a');
    for (size_t i = 1; i < count; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
    if (count) text[0] = lead;
    return text;
  };
  std::u16string const pair = u"\U0001F600";
  std::vector<std::pair<char const*, std::optional<std::u16string>>> const texts{
      {"short", u"ab"},
      {"empty", u""},
      {"NULL", std::nullopt},
      {"127 units", filled(u'B', 127)},
      {"128 units", filled(u'C', 128)},
      {"200 units", filled(u'D', 200)},
      {"300 units", filled(u'E', 300)},
      {"900 units", filled(u'F', 900)},
      {"a surrogate pair across the UTF-16 cut", filled(u'G', 127) + pair + filled(u'g', 20)},
      {"255 bytes of UTF-8", filled(u'H', 251) + pair},
      {"256 bytes of UTF-8", filled(u'I', 252) + pair},
      {"a surrogate pair across the prefix kept", filled(u'J', 511) + pair + u"j"},
      // A lead letter puts the cut of a longer 8-bit key between two
      // characters of UTF-8.
      {"200 accented letters", u"x" + std::u16string(200, u'\u00E9')},
      {"600 accented letters", u"y" + std::u16string(600, u'\u00E8')},
      {"150 euro signs", u"z" + std::u16string(150, u'\u20AC')},
  };
  auto latin1 = [](std::u16string const& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
  };
  for (char const* encoding : {static_cast<char const*>(nullptr), "UTF-8", "ISO-8859-1"}) {
    SCOPED_TRACE(encoding ? encoding : "UTF-16 keys");
    smart_ptr<OwnLocale> own(new OwnLocale());
    smart_ptr<I_Localizable> locale;
    if (encoding) {
      locale = smart_ptr<I_Localizable>(static_cast<I_Localizable*>(own.get()));
      locale->put_StorageEncoding(encoding);
    }
    auto model = [&] {
      return smart_ptr<I_Value>(internal::CreateValue_Text(internal::kValueNullable, locale));
    };
    auto put = [](I_Value& value, std::optional<std::u16string> const& text) {
      if (text)
        value.put_String(text->data(), text->data() + text->size());
      else
        value.put_IsNull(true);
    };
    std::vector<std::optional<std::u16string>> rows;
    for (auto const& [what, text] : texts)
      if (!text || !encoding || std::string(encoding) != "ISO-8859-1" || latin1(*text)) rows.push_back(text);

    test::IndexVolume inserted(false), sorted(false);
    smart_ptr<Index_String> direct = NewString(inserted.File(), false, std::nullopt, model());
    smart_ptr<Index_String> built = NewString(sorted.File(), false, std::nullopt, model());
    direct->Create();
    built->Create();
    ASSERT_EQ(direct->get_StorageConverter() != nullptr, encoding != nullptr);
    smart_ptr<I_Value> value = model();
    for (uint32_t r = 1; r <= rows.size(); ++r) {
      put(*value, rows[r - 1]);
      direct->Insert(value.get(), r);
    }
    value->put_String(u"ab");
    smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, smart_ptr<I_Index>(built.get()));
    ASSERT_TRUE(sorter);
    sorter->Reserve(rows.size());
    for (uint32_t r = 1; r <= rows.size(); ++r) {
      put(*value, rows[r - 1]);
      sorter->Add(*value, r);
    }
    sorter->FlushToIndex();

    // Each key as read back, in a value of room for any key whose text end
    // stays where the key's bytes end.
    auto entries = [](Index_String& index) {
      std::vector<std::pair<std::string, uint32_t>> found;
      smart_ptr<I_Value> reader(internal::CreateValue_String(internal::kValueNullable, 1000, nullptr));
      smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
      for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
        walk->ReadValue(*reader);
        found.emplace_back(std::string(reader->begin(), reader->end()), recID);
      }
      return found;
    };
    EXPECT_EQ(entries(*built), entries(*direct));
    EXPECT_EQ(built->get_RecordCount(), direct->get_RecordCount());
    EXPECT_TRUE(built->Diagnose(nullptr, 0));
    EXPECT_TRUE(direct->Diagnose(nullptr, 0));
  }
}

// ---------------------------------------------------------------- model

struct ModelRow {
  bool mUnique;
  bool mSwapped;
  bool mByWords;
};

std::string ModelName(::testing::TestParamInfo<ModelRow> const& row) {
  return std::string(row.param.mUnique ? "Unique" : "NotUnique") +
         (row.param.mSwapped ? "_Swapped" : "_Native") + (row.param.mByWords ? "_ByWords" : "");
}

class StringModelTest : public ::testing::TestWithParam<ModelRow> {
 protected:
  StringModelTest() : mVolume(GetParam().mSwapped) { Reopen(true); }

  void Reopen(bool create) {
    if (mIndex) mIndex->Close();
    mIndex = NewString(mVolume.File(), GetParam().mUnique,
                       GetParam().mByWords ? std::optional<WordOptions>(WordOptions{}) : std::nullopt);
    if (create)
      mIndex->Create();
    else
      mIndex->Open();
  }

  // Keys of lower-case letters, whose collation order is their code order:
  // short ones from a small alphabet (many duplicates), long ones past the
  // key image's cut, and one very frequent key that fills runs of pages.
  std::u16string RandomText(std::mt19937& random) {
    uint32_t const kind = random() % 20;
    if (kind == 0 && !GetParam().mUnique) return u"hot";
    std::u16string text;
    uint32_t const length = kind == 1 ? 120 + random() % 200 : (GetParam().mUnique ? 3 : 1) + random() % 6;
    for (uint32_t n = 0; n < length; ++n)
      text += static_cast<char16_t>(u'a' + random() % (kind == 1 ? 26 : 4));
    return text;
  }
  std::vector<std::u16string> KeysOf(std::u16string const& text) const {
    if (!GetParam().mByWords) return {text.substr(0, 127)};
    std::vector<std::u16string> keys = mIndex->get_WordSplitter()->Split(text).mKeys;
    for (auto& key : keys) key = key.substr(0, 127);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
  }

  void Compare(std::mt19937& random) {
    ASSERT_EQ(mIndex->get_RecordCount(), mRows.size() + mNulls);
    std::set<std::u16string> distinct;
    for (auto const& pair : mModel) distinct.insert(pair.first);
    ASSERT_EQ(mIndex->get_DistinctValueCount(), distinct.size());
    ASSERT_TRUE(mIndex->Diagnose(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(*mIndex, mModel, KeyText, true));
    for (int probe = 0; probe < 40; ++probe) {
      std::u16string const wanted = RandomText(random).substr(0, 127);
      std::vector<uint32_t> ids;
      for (auto it = mModel.lower_bound({wanted, 0}); it != mModel.end() && it->first == wanted; ++it)
        ids.push_back(it->second);
      std::sort(ids.begin(), ids.end());
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(*Text(wanted), kMaxRecID)), ids);
      std::u16string low = RandomText(random), high = RandomText(random);
      low = low.substr(0, 127);
      high = high.substr(0, 127);
      if (high < low) std::swap(low, high);
      bool const lowIn = probe % 2 == 0, highIn = probe % 3 == 0;
      std::set<uint32_t> inRange;
      for (auto const& [key, recID] : mModel)
        if ((key > low || (lowIn && key == low)) && (key < high || (highIn && key == high)))
          inRange.insert(recID);
      smart_ptr<const I_Value> lowValue = Text(low), highValue = Text(high);
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(Range(lowIn, lowValue, highValue, highIn), kMaxRecID)),
                std::vector<uint32_t>(inRange.begin(), inRange.end()));
      std::u16string const prefix = wanted.substr(0, 1 + probe % 2);
      std::set<uint32_t> starting;
      for (auto const& [key, recID] : mModel)
        if (key.compare(0, prefix.size(), prefix) == 0) starting.insert(recID);
      ASSERT_EQ(IdsOf(mIndex->FindStartsWith(String(prefix.c_str()), kMaxRecID)),
                std::vector<uint32_t>(starting.begin(), starting.end()));
    }
  }

  void InsertRow(std::u16string const& text, uint32_t recID) {
    std::vector<std::u16string> const keys = KeysOf(text);
    bool clash = false;
    if (GetParam().mUnique)
      for (auto const& key : keys) {
        auto it = mModel.lower_bound({key, 0});
        clash = clash || (it != mModel.end() && it->first == key);
      }
    if (clash) {
      // A unique index refuses the record; with several words some may be in.
      if (GetParam().mByWords) return;
      ASSERT_EQ(ErrorOf([&] { mIndex->Insert(Text(text).get(), recID); }), ERR_INDEX_UNIQUE_VIOLATION);
      return;
    }
    mIndex->Insert(Text(text).get(), recID);
    mRows.emplace(recID, text);
    for (auto const& key : keys) mModel.emplace(key, recID);
  }

  void RemoveRow(std::map<uint32_t, std::u16string>::iterator row) {
    mIndex->Remove(Text(row->second).get(), row->first);
    for (auto const& key : KeysOf(row->second)) mModel.erase({key, row->first});
    mRows.erase(row);
  }

  static constexpr uint32_t kMaxRecID = 1000000;
  test::IndexVolume mVolume;
  smart_ptr<Index_String> mIndex;
  Pairs mModel;
  std::map<uint32_t, std::u16string> mRows;
  uint32_t mNulls = 0;
};

TEST_P(StringModelTest, RandomChangesMatchTheModel) {
  std::mt19937 random(4321);
  uint32_t nextRecID = 1;
  // One key with records enough for a run of big pages.
  if (!GetParam().mUnique) {
    for (int n = 0; n < 2500; ++n) ASSERT_NO_FATAL_FAILURE(InsertRow(u"hot", nextRecID++));
  }
  auto randomRow = [&] {
    auto it = mRows.begin();
    std::advance(it, static_cast<long>(random() % mRows.size()));
    return it;
  };
  for (int phase = 0; phase < 3; ++phase) {
    int const steps = phase == 0 ? 5000 : 2500;
    for (int step = 0; step < steps; ++step) {
      uint32_t const action = random() % 20;
      if (action == 0) {
        mIndex->Insert(Null().get(), nextRecID++);
        ++mNulls;
      } else if (action == 1 && mNulls > 0) {
        mIndex->Remove(Null().get(), 999999);
        --mNulls;
      } else if (!mRows.empty() && (phase == 0 ? action < 6 : action < 11)) {
        RemoveRow(randomRow());
      } else {
        std::u16string text = RandomText(random);
        if (GetParam().mByWords) text += u" " + RandomText(random) + u", " + RandomText(random);
        ASSERT_NO_FATAL_FAILURE(InsertRow(text, nextRecID++));
      }
    }
    ASSERT_NO_FATAL_FAILURE(Compare(random));
    Reopen(false);
    ASSERT_NO_FATAL_FAILURE(Compare(random));
  }
  EXPECT_GT(mIndex->get_DataPageCount(), GetParam().mUnique ? 3u : 8u);
  while (!mRows.empty()) RemoveRow(randomRow());
  for (; mNulls > 0; --mNulls) mIndex->Remove(Null().get(), 999999);
  ASSERT_NO_FATAL_FAILURE(Compare(random));
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_EQ(mIndex->get_RecordCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringModelTest,
                         ::testing::Values(ModelRow{false, false, false}, ModelRow{false, true, false},
                                           ModelRow{true, false, false}, ModelRow{true, true, false},
                                           ModelRow{false, false, true}, ModelRow{false, true, true}),
                         ModelName);

}  // namespace
}  // namespace index_string_test
}  // namespace tqr
