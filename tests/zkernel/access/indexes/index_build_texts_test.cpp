// A string or real index built in bulk from its column, where a sorted run
// fills the pages at once, must read as the same pairs inserted one by one
// give: every key, each key's record ids in order, the counters, every
// search, a clean diagnosis. The texts are the awkward ones: keys equal under
// a collation but not in their units, long texts sharing a key, keys cut
// inside a character of an 8-bit storage encoding, long runs of one key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "support/error_of.h"
#include "zkernel/access/indexes/index_build.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/sorting/ascii_primary_order.h"
#include "zkernel/access/sorting/recording_index.h"
#include "zkernel/access/sorting/sort_fakes.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr::test {
namespace index_build_texts_test {
namespace {

constexpr int32_t kStrength = 5;

// A locale of the test's own: a name, a strength and a storage encoding,
// each when given.
class TestLocale final : public UnknownImpl<Localizable_Imp> {
 public:
  TestLocale(char const* name, int32_t strength, char const* encoding)
      : UnknownImpl<Localizable_Imp>(true, false, false) {
    if (name) put_LocaleName(name);
    if (strength >= 0) put_CollationAttribute(kStrength, strength);
    if (encoding) put_StorageEncoding(encoding);
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Localizable, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return kTable;
  }
};

std::u16string Times(std::u16string const& unit, size_t count) {
  std::u16string text;
  for (size_t n = 0; n < count; ++n) text += unit;
  return text;
}

std::u16string Utf16(std::string const& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::u16string const kE = u"\u00E9";
std::u16string const kEuro = u"\u20AC";
std::u16string const kSmile = u"\U0001F600";

// Texts whose order or keys a collation, a cut or an encoding decides.
std::vector<std::u16string> AwkwardTexts() {
  std::vector<std::u16string> texts = {
      u"",
      u"a",
      u"A",
      u"\u00E4",
      u"\u00C4",
      u"a\u0308",  // ä decomposed
      u"b",
      u"B",
      u"z",
      u"\u00E5",
      u"\u00F6",
      u"o",
      u"resume",
      u"r\u00E9sum\u00E9",
      u"R\u00C9SUM\u00C9",
      u"-x",
      u"x-",
      u" x",
      Times(u"a", 126) + kSmile + u"x",
      Times(u"a", 126) + kSmile + u"y",
      Times(u"a", 127),
      Times(u"a", 128),
      Times(u"a", 127) + kE + u"x",
      Times(u"a", 127) + kE + u"y",
      Times(u"A", 300) + u"1",
      Times(u"a", 300) + u"2",
      Times(kE, 63),
      Times(kE, 64),
      Times(kE, 200) + u"a",
      Times(kE, 200) + u"b",
      Times(kEuro, 42),
      Times(kEuro, 42) + u"y",
      Times(kEuro, 85),
      Times(kEuro, 86),
      Times(kEuro, 100) + u"a",
      Times(kEuro, 100) + u"b",
      Times(kSmile, 31),
      Times(kSmile, 70) + u"a",
      Times(kSmile, 70) + u"b",
  };
  return texts;
}

struct TextCase {
  char const* mName;
  char const* mLocale;    // null: the system's collation
  int32_t mStrength;      // -1: the locale's own
  char const* mEncoding;  // null: UTF-16 keys
  bool mUnique;
  // A unique index's column holds the awkward texts once each, several of
  // which share a key, rather than the few that differ in their keys.
  bool mEveryAwkward;
};

void PrintTo(TextCase const& row, std::ostream* out) {
  *out << row.mName;
}

TextCase const kTextCases[] = {
    {"System", nullptr, -1, nullptr, false, false},
    {"Secondary", "en_US", 1, nullptr, false, false},
    {"Primary", "en_US", 0, nullptr, false, false},
    {"Swedish", "sv_SE", -1, nullptr, false, false},
    {"Utf8", nullptr, -1, "UTF-8", false, false},
    {"Utf8Secondary", "en_US", 1, "UTF-8", false, false},
    {"Latin1Swedish", "sv_SE", -1, "ISO-8859-1", false, false},
    {"UniqueSystem", nullptr, -1, nullptr, true, false},
    {"UniqueUtf8", nullptr, -1, "UTF-8", true, false},
    {"UniqueSwedishUtf8SharedKeys", "sv_SE", -1, "UTF-8", true, true},
};

class IndexBuildTextsTest : public ::testing::TestWithParam<std::tuple<TextCase, bool>> {
 protected:
  IndexBuildTextsTest() {
    (void)NewValue(kTypeULong);  // registers the standard values
    if (C().mLocale || C().mEncoding)
      mLocale = smart_ptr<I_Localizable>(new TestLocale(C().mLocale, C().mStrength, C().mEncoding));
  }
  TextCase const& C() const { return std::get<0>(GetParam()); }
  bool Swapped() const { return std::get<1>(GetParam()); }

  smart_ptr<I_Value> Model() const {
    return smart_ptr<I_Value>(internal::CreateValue_VarChar(internal::kValueNullable, 1200, mLocale));
  }
  smart_ptr<I_Value> Value(std::u16string const& text) const {
    smart_ptr<I_Value> value = Model();
    value->put_String(text.data(), text.data() + text.size());
    return value;
  }
  smart_ptr<Index_String> NewIndex(IndexVolume& volume) const {
    smart_ptr<I_Value> model = Model();
    return smart_ptr<Index_String>(
        new Index_String(model.get(), nullptr, volume.File(), 1, String("names"), 0, C().mUnique));
  }
  // The records of a column: numbered names spread the keys over many pages,
  // the awkward texts come again and again (once each on a unique index),
  // one name fills a run of big pages, and every tenth record is NULL.
  smart_ptr<SortSourceFake> Column() const {
    smart_ptr<SortSourceFake> source(new SortSourceFake(Model(), true));
    std::vector<std::u16string> const awkward = AwkwardTexts();
    std::vector<std::u16string> const distinct = {u"",
                                                  u"a",
                                                  u"A",
                                                  u"b",
                                                  u"\u00E4",
                                                  u"-x",
                                                  u"x-",
                                                  u" x",
                                                  u"r\u00E9sum\u00E9",
                                                  Times(kEuro, 42),
                                                  Times(kEuro, 42) + u"y",
                                                  Times(kSmile, 31),
                                                  Times(u"a", 126),
                                                  Times(kE, 63)};
    std::vector<std::u16string> const& once = C().mEveryAwkward ? awkward : distinct;
    std::mt19937 random(7);
    uint32_t const records = C().mUnique ? 2500 : 6000;
    for (uint32_t n = 0; n < records; ++n) {
      if (!C().mUnique && n % 10 == 3) {
        source->mValues.push_back(nullptr);
        continue;
      }
      std::u16string text;
      if (C().mUnique)
        text = n < once.size() ? once[n] : Utf16("name-" + std::to_string(n * 7919 % 10007));
      else if (n % 3 == 0)
        text = awkward[random() % awkward.size()];
      else if (n % 3 == 1)
        text = Utf16("name-" + std::to_string(random() % 1500));
      else
        text = u"many";
      source->mValues.push_back(Value(text));
    }
    return source;
  }

  void ExpectSorterListsTheRecordsByTheImagesOrder();

  smart_ptr<I_Localizable> mLocale;
};

// Both indexes walk the same record ids in the same runs of one key, each
// key equal to the other's under the values' comparison: texts that one key
// stands for may leave either of them as its image (the first one stored).
void ExpectSameWalk(Index_Imp& bulk, Index_Imp& one) {
  smart_ptr<IndexIterator_Imp> walkA = bulk.get_IndexIterator();
  smart_ptr<IndexIterator_Imp> walkB = one.get_IndexIterator();
  smart_ptr<I_Value> keyA = walkA->get_Value();
  smart_ptr<I_Value> keyB = walkB->get_Value();
  bool changedA = true, changedB = true;
  uint32_t recA = walkA->First(), recB = walkB->First();
  for (uint32_t n = 0; recA != 0 || recB != 0; ++n) {
    SCOPED_TRACE("pair " + std::to_string(n));
    ASSERT_EQ(recA, recB);
    ASSERT_EQ(changedA, changedB);
    walkA->ReadValue(*keyA);
    walkB->ReadValue(*keyB);
    ASSERT_EQ(keyA->Compare(*keyB), 0);
    recA = walkA->Next(&changedA);
    recB = walkB->Next(&changedB);
  }
}

// The errors of filling `one` record by record from the column and of
// building `bulk` from it at once: 0 for none.
struct BuildErrors {
  uint32_t one = 0;
  uint32_t bulk = 0;
};
BuildErrors FillBothWays(SortSourceFake& source, I_Value& work, Index_Imp& one, Index_Imp& bulk) {
  BuildErrors errors;
  errors.one = ErrorOf([&] {
    for (uint32_t id = 1; id <= source.get_PhysicalRecordCount(); ++id) {
      source.ReadRecordValue(id, work);
      one.Insert(&work, id);
    }
  });
  errors.bulk = ErrorOf([&] { BuildIndex(smart_ptr<I_SortSource>(&source), nullptr, bulk); });
  return errors;
}

TEST_P(IndexBuildTextsTest, BuiltFromTheColumnReadsAsInsertedOneByOne) {
  smart_ptr<SortSourceFake> source = Column();
  uint32_t const records = source->get_PhysicalRecordCount();
  IndexVolume oneVolume(Swapped());
  IndexVolume bulkVolume(Swapped());
  smart_ptr<Index_String> one = NewIndex(oneVolume);
  smart_ptr<Index_String> bulk = NewIndex(bulkVolume);
  one->Create();
  smart_ptr<I_Value> work = Model();
  auto const [oneError, bulkError] = FillBothWays(*source, *work, *one, *bulk);
  // A unique index over texts equal under its collation refuses them either way.
  ASSERT_EQ(bulkError, oneError);
  if (oneError != 0) {
    EXPECT_EQ(oneError, ERR_INDEX_UNIQUE_VIOLATION);
    EXPECT_FALSE(bulk->get_IsValid());
    return;
  }
  EXPECT_EQ(bulk->get_RecordCount(), one->get_RecordCount());
  EXPECT_EQ(bulk->get_DistinctValueCount(), one->get_DistinctValueCount());
  ExpectSameWalk(*bulk, *one);
  EXPECT_TRUE(bulk->Diagnose(nullptr, 0));
  std::vector<std::u16string> probes = AwkwardTexts();
  for (char const* extra : {"many", "name-1", "name-7", "name-1499", "n", "zz"})
    probes.push_back(Utf16(extra));
  for (std::u16string const& text : probes) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " units starting " +
                 std::string(text.begin(),
                             text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(8, text.size()))));
    smart_ptr<I_Value> value = Value(text);
    EXPECT_EQ(IdsOf(bulk->FindAsBitSet(*value, records)), IdsOf(one->FindAsBitSet(*value, records)));
    EXPECT_EQ(IdsOf(bulk->FindAsBitSet(Range(true, value, nullptr, false), records)),
              IdsOf(one->FindAsBitSet(Range(true, value, nullptr, false), records)));
    EXPECT_EQ(IdsOf(bulk->FindAsBitSet(Range(false, nullptr, value, false), records)),
              IdsOf(one->FindAsBitSet(Range(false, nullptr, value, false), records)));
  }
  // Both read back the same from their files, and take changes alike.
  bulk->Close();
  bulk = NewIndex(bulkVolume);
  bulk->Open();
  EXPECT_TRUE(bulk->get_IsValid());
  smart_ptr<I_Value> many = Value(u"many");
  for (uint32_t id = 3; id <= records; id += 3) {
    source->ReadRecordValue(id, *work);
    bulk->Remove(work.get(), id);
    one->Remove(work.get(), id);
  }
  bulk->Insert(many.get(), records + 1);
  one->Insert(many.get(), records + 1);
  ExpectSameWalk(*bulk, *one);
  EXPECT_EQ(bulk->get_DistinctValueCount(), one->get_DistinctValueCount());
  EXPECT_TRUE(bulk->Diagnose(nullptr, 0));
}

// The sorter of a build hands the records on NULL first, then by the
// value's own comparison of their images, then by record id, whichever way
// it weighs the texts.
void IndexBuildTextsTest::ExpectSorterListsTheRecordsByTheImagesOrder() {
  smart_ptr<SortSourceFake> source = Column();
  uint32_t const records = source->get_PhysicalRecordCount();
  IndexVolume volume(Swapped());
  smart_ptr<Index_String> target = NewIndex(volume);
  target->Create();
  smart_ptr<I_Value> const model = Model();
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*model, smart_ptr<I_Index>(target.get()));
  ASSERT_TRUE(sorter);
  sorter->Reserve(records);
  smart_ptr<I_Value> work = Model();
  std::vector<std::vector<uint8_t>> images(records + 1);
  for (uint32_t id = 1; id <= records; ++id) {
    source->ReadRecordValue(id, *work);
    sorter->Add(*work, id);
    if (work->get_IsNull()) continue;
    images[id].resize(work->get_ByteLengthForIndex());
    work->CopyToIndex(images[id].data(), false);
  }
  std::vector<uint32_t> expected(records);
  for (uint32_t id = 1; id <= records; ++id) expected[id - 1] = id;
  std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
    if (images[a].empty() || images[b].empty()) return images[a].empty() && !images[b].empty();
    return model->CompareIndexValues(images[a].data(), images[b].data(), false) < 0;
  });
  sorter->PrepareSort();
  sorter->Sort();
  smart_ptr<ArraySet> out(new ArraySet(records));
  smart_ptr<BitSet> groups(new BitSet(records));
  sorter->CopyToArraySet(*out, *groups, 1);
  sorter->EndSort();
  EXPECT_EQ(std::vector<uint32_t>(out->begin(), out->end()), expected);
}

TEST_P(IndexBuildTextsTest, SorterListsTheRecordsByTheImagesOrder) {
  ExpectSorterListsTheRecordsByTheImagesOrder();
}

// The same with the primary ranks of the collation's ASCII characters at
// hand, which a sort takes once they were built (a large one builds them).
TEST_P(IndexBuildTextsTest, SorterWithPrimaryRanksListsTheRecordsByTheImagesOrder) {
  smart_ptr<I_Value> const model = Model();
  I_Localizable* const locale = AsValueString(model.get())->get_Localizable();
  if (I_Collator* const collator = locale ? locale->get_Collator() : nullptr) {
    ASSERT_TRUE(AsciiPrimaryOrder::Of(*collator, true));
  }
  ExpectSorterListsTheRecordsByTheImagesOrder();
}

std::string TextCaseName(::testing::TestParamInfo<std::tuple<TextCase, bool>> const& info) {
  return std::string(std::get<0>(info.param).mName) + (std::get<1>(info.param) ? "_Swapped" : "_Native");
}

INSTANTIATE_TEST_SUITE_P(Texts, IndexBuildTextsTest,
                         ::testing::Combine(::testing::ValuesIn(kTextCases), ::testing::Bool()),
                         TextCaseName);

// A column built in bulk under an en_US collation, with and without the
// ranks of its ASCII characters at hand and in both byte orders: the sorted
// runs go in whole (no key is inserted one by one), keys equal under the
// collation share one entry, NULLs are counted and never stored, and a
// unique index refuses a key met twice with the error inserting one by one
// gives.
struct RunCase {
  char const* mName;
  int32_t mStrength;  // 1 is blind to case, -1 the locale's own
  bool mUnique;
  std::optional<std::u16string> (*mText)(uint32_t n);  // record n + 1's; nullopt: NULL
  uint32_t mError;
};

void PrintTo(RunCase const& row, std::ostream* out) {
  *out << row.mName;
}

std::u16string Numbered(char const* stem, uint32_t n) {
  return Utf16(stem + std::to_string(n));
}

RunCase const kRunCases[] = {
    {"CaseBlindVariantsShareKeys", 1, false,
     [](uint32_t n) -> std::optional<std::u16string> {
       if (n % 11 == 0) return std::nullopt;
       return Numbered(n % 3 == 0 ? "NAME-" : (n % 3 == 1 ? "name-" : "Name-"), n % 400);
     },
     0},
    {"CaseVariantsApart", -1, false,
     [](uint32_t n) -> std::optional<std::u16string> {
       if (n % 11 == 0) return std::nullopt;
       return Numbered(n % 3 == 0 ? "NAME-" : (n % 3 == 1 ? "name-" : "Name-"), n % 400);
     },
     0},
    {"UniqueWithNulls", 1, true,
     [](uint32_t n) -> std::optional<std::u16string> {
       if (n % 5 == 0) return std::nullopt;
       return Numbered("name-", n);
     },
     0},
    {"UniqueCaseVariantsApart", -1, true,
     [](uint32_t n) -> std::optional<std::u16string> {
       return n == 1500 ? Numbered("NAME-", 7) : Numbered("name-", 7 * n);
     },
     0},
    {"UniqueCaseBlindTwice", 1, true,
     [](uint32_t n) -> std::optional<std::u16string> {
       return n == 1500 ? Numbered("NAME-", 7) : Numbered("name-", n);
     },
     ERR_INDEX_UNIQUE_VIOLATION},
    {"UniqueSameTextTwice", -1, true,
     [](uint32_t n) -> std::optional<std::u16string> {
       if (n % 5 == 0) return std::nullopt;
       return Numbered("name-", n == 2999 ? 1 : n);
     },
     ERR_INDEX_UNIQUE_VIOLATION},
};

class SortedRunsTest : public ::testing::TestWithParam<std::tuple<RunCase, bool, bool>> {};

TEST_P(SortedRunsTest, BuiltInBulkReadsAsInsertedOneByOne) {
  auto const& [row, ranked, swapped] = GetParam();
  (void)NewValue(kTypeULong);
  smart_ptr<I_Localizable> locale(new TestLocale("en_US", row.mStrength, nullptr));
  auto model = [&] {
    return smart_ptr<I_Value>(internal::CreateValue_VarChar(internal::kValueNullable, 40, locale));
  };
  if (ranked) {
    I_Collator* const collator = locale->get_Collator();
    ASSERT_NE(collator, nullptr);
    ASSERT_TRUE(AsciiPrimaryOrder::Of(*collator, true));
  }
  smart_ptr<SortSourceFake> source(new SortSourceFake(model(), true));
  uint32_t const records = 3000;
  for (uint32_t n = 0; n < records; ++n) {
    std::optional<std::u16string> const text = row.mText(n);
    if (!text) {
      source->mValues.push_back(nullptr);
      continue;
    }
    smart_ptr<I_Value> value = model();
    value->put_String(text->data(), text->data() + text->size());
    source->mValues.push_back(value);
  }
  IndexVolume oneVolume(swapped);
  IndexVolume bulkVolume(swapped);
  auto make = [&](IndexVolume& volume) {
    smart_ptr<I_Value> const key = model();
    return smart_ptr<Index_String>(
        new Index_String(key.get(), nullptr, volume.File(), 1, String("names"), 0, row.mUnique));
  };
  smart_ptr<Index_String> one = make(oneVolume);
  smart_ptr<Index_String> bulk = make(bulkVolume);
  one->Create();
  smart_ptr<I_Value> work = model();
  auto const [oneError, bulkError] = FillBothWays(*source, *work, *one, *bulk);
  EXPECT_EQ(oneError, row.mError);
  ASSERT_EQ(bulkError, row.mError);
  if (row.mError != 0) {
    EXPECT_FALSE(bulk->get_IsValid());
    return;
  }
  EXPECT_EQ(bulk->get_Statistics().Get(Index_Statistics::kInserts), 0);
  EXPECT_EQ(bulk->get_RecordCount(), one->get_RecordCount());
  EXPECT_EQ(bulk->get_DistinctValueCount(), one->get_DistinctValueCount());
  ExpectSameWalk(*bulk, *one);
  EXPECT_TRUE(bulk->Diagnose(nullptr, 0));
  for (char const* probe : {"name-7", "NAME-7", "Name-399", "name-1", "name-10499"}) {
    SCOPED_TRACE(probe);
    std::u16string const text = Utf16(probe);
    smart_ptr<I_Value> value = model();
    value->put_String(text.data(), text.data() + text.size());
    EXPECT_EQ(IdsOf(bulk->FindAsBitSet(*value, records)), IdsOf(one->FindAsBitSet(*value, records)));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SortedRunsTest,
                         ::testing::Combine(::testing::ValuesIn(kRunCases), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<RunCase, bool, bool>> const& row) {
                           return std::string(std::get<0>(row.param).mName) +
                                  (std::get<1>(row.param) ? "_Ranked" : "_Unranked") +
                                  (std::get<2>(row.param) ? "_Swapped" : "_Native");
                         });

// Sorted values handed to the bulk build as a sorter hands them.
class SortedTexts final : public Index_Imp::SortedValues {
 public:
  SortedTexts(smart_ptr<I_Value> model, std::vector<std::pair<std::u16string, uint32_t>> items)
      : mWork(std::move(model)), mItems(std::move(items)) {}
  size_t get_Count() const override { return mItems.size(); }
  uint32_t RecIDAt(size_t n) const override { return mItems[n].second; }
  bool IsNullAt(size_t) const override { return false; }
  I_Value const& ValueAt(size_t n) override {
    mWork->put_String(mItems[n].first.data(), mItems[n].first.data() + mItems[n].first.size());
    return *mWork;
  }

 private:
  smart_ptr<I_Value> mWork;
  std::vector<std::pair<std::u16string, uint32_t>> mItems;
};

class SortedAppendTest : public ::testing::TestWithParam<bool> {};

// Keys out of the index's order, or a key twice on a unique index, are left
// to the insertion key by key: nothing is written.
TEST_P(SortedAppendTest, TakesOnlyKeysInTheIndexOrder) {
  (void)NewValue(kTypeULong);
  smart_ptr<I_Localizable> secondary(new TestLocale("en_US", 1, nullptr));
  smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 40, secondary));
  struct Row {
    char const* mName;
    bool mUnique;
    std::vector<std::pair<std::u16string, uint32_t>> mItems;
    bool mTaken;
    uint32_t mDistinct;
  };
  std::vector<Row> const rows = {
      // "A" and "a" are one key, its list ascending whatever order they came in.
      {"CaseVariantsShareAKey", false, {{u"a", 5}, {u"A", 2}, {u"b", 1}}, true, 2},
      {"OutOfOrder", false, {{u"b", 1}, {u"a", 2}}, false, 0},
      {"UniqueOnce", true, {{u"a", 1}, {u"b", 2}}, true, 2},
      {"UniqueTwice", true, {{u"a", 1}, {u"A", 2}}, false, 0},
      {"RecordZero", false, {{u"a", 0}}, false, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.mName);
    IndexVolume volume(GetParam());
    smart_ptr<Index_String> index(
        new Index_String(model.get(), nullptr, volume.File(), 1, String("names"), 0, row.mUnique));
    index->Create();
    SortedTexts items(model->Clone(false), row.mItems);
    EXPECT_EQ(index->AppendSortedValues(items), row.mTaken);
    EXPECT_EQ(index->get_DataPageCount() != 0, row.mTaken);
    EXPECT_EQ(index->get_RecordCount(), row.mTaken ? row.mItems.size() : 0u);
    EXPECT_EQ(index->get_DistinctValueCount(), row.mDistinct);
    if (row.mName == std::string("CaseVariantsShareAKey")) {
      smart_ptr<I_Value> key = model->Clone(false);
      key->put_String(String(u"A"));
      EXPECT_EQ(IdsOf(index->FindAsBitSet(*key, 9)), (std::vector<uint32_t>{2, 5}));
      std::vector<std::pair<std::u16string, uint32_t>> const pairs = TextPairsOf(*index);
      ASSERT_EQ(pairs.size(), 3u);
      EXPECT_EQ(pairs[0].second, 2u);
      EXPECT_EQ(pairs[1].second, 5u);
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SortedAppendTest, ::testing::Bool(), OrderName);

// The same sorted values with each item's key image beside it, as a sorter
// whose images are the keys hands them: the pages are then made whole from
// the images.
class ImagedTexts final : public Index_Imp::SortedValues {
 public:
  ImagedTexts(smart_ptr<I_Value> model, std::vector<std::pair<std::u16string, uint32_t>> const& items)
      : mTexts(model, items) {
    for (auto const& [text, recID] : items) {
      model->put_String(text.data(), text.data() + text.size());
      mImages.emplace_back(model->get_ByteLengthForIndex());
      model->CopyToIndex(mImages.back().data(), false);
    }
  }
  size_t get_Count() const override { return mTexts.get_Count(); }
  uint32_t RecIDAt(size_t n) const override { return mTexts.RecIDAt(n); }
  bool IsNullAt(size_t n) const override { return mTexts.IsNullAt(n); }
  I_Value const& ValueAt(size_t n) override { return mTexts.ValueAt(n); }
  std::span<uint8_t const> KeyImageAt(size_t n) override { return mImages[n]; }

 private:
  SortedTexts mTexts;
  std::vector<std::vector<uint8_t>> mImages;
};

struct PageFillCase {
  char const* mName;
  std::vector<std::pair<std::u16string, uint32_t>> (*mItems)();
};

void PrintTo(PageFillCase const& row, std::ostream* out) {
  *out << row.mName;
}

// `count` records of one key, from record `first` on.
void AddRun(std::vector<std::pair<std::u16string, uint32_t>>& items, std::u16string const& key,
            uint32_t first, uint32_t count) {
  for (uint32_t n = 0; n < count; ++n) items.emplace_back(key, first + n);
}

// `count` records of one key between two short runs.
std::vector<std::pair<std::u16string, uint32_t>> RunBetweenShortOnes(uint32_t count) {
  std::vector<std::pair<std::u16string, uint32_t>> items;
  AddRun(items, u"a", 1, 3);
  AddRun(items, u"x", 10, count);
  AddRun(items, u"z", 2000, 1);
  return items;
}

PageFillCase const kPageFillCases[] = {
    {"ShortKeysOverManyPages",
     [] {
       std::vector<std::pair<std::u16string, uint32_t>> items;
       for (uint32_t n = 0; n < 2000; ++n) AddRun(items, Numbered("k", 10000 + n), n + 1, 1);
       return items;
     }},
    {"RunsOfOneToFiveOverPageEdges",
     [] {
       std::vector<std::pair<std::u16string, uint32_t>> items;
       uint32_t next = 1;
       for (uint32_t n = 0; n < 900; ++n, next += 1 + n % 5)
         AddRun(items, Numbered("k", 10000 + n), next, 1 + n % 5);
       return items;
     }},
    {"LongKeysCutToTheirImage",
     [] {
       std::vector<std::pair<std::u16string, uint32_t>> items;
       for (uint32_t n = 0; n < 100; ++n)
         AddRun(items, Utf16(std::to_string(100 + n)) + Times(u"a", 300), n + 1, 2);
       return items;
     }},
    // A page holds an entry of a one-unit key and 1,021 record ids, not 1,022.
    {"RunFillingAPageAlone", [] { return RunBetweenShortOnes(1021); }},
    {"RunJustOverAPage", [] { return RunBetweenShortOnes(1022); }},
    // Big pages of "same" take 1,019 record ids each: two pages exactly, then
    // more pages of their own.
    {"RunsOverBigPages",
     [] {
       std::vector<std::pair<std::u16string, uint32_t>> items;
       AddRun(items, u"a", 1, 1);
       AddRun(items, u"same", 2, 2038);
       AddRun(items, u"same2", 3000, 1);
       AddRun(items, u"same3", 3001, 5000);
       AddRun(items, u"z", 9000, 2);
       return items;
     }},
};

// A non-unique index of the model's texts, created empty.
smart_ptr<Index_String> NewEmptyIndex(I_Value const& model, IndexVolume& volume) {
  smart_ptr<Index_String> index(
      new Index_String(&model, nullptr, volume.File(), 1, String("names"), 0, false));
  index->Create();
  return index;
}

class ImagedAppendTest : public ::testing::TestWithParam<std::tuple<PageFillCase, bool>> {};

// A build from the keys' images writes the very file the iterator's appends
// write, byte for byte, without loading a page.
TEST_P(ImagedAppendTest, WritesTheFileTheIteratorWrites) {
  auto const& [row, swapped] = GetParam();
  (void)NewValue(kTypeULong);
  smart_ptr<I_Localizable> locale(new TestLocale("en_US", 1, nullptr));
  smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 300, locale));
  std::vector<std::pair<std::u16string, uint32_t>> const items = row.mItems();
  IndexVolume plainVolume(swapped);
  IndexVolume imagedVolume(swapped);
  smart_ptr<Index_String> plain = NewEmptyIndex(*model, plainVolume);
  smart_ptr<Index_String> imaged = NewEmptyIndex(*model, imagedVolume);
  SortedTexts plainItems(model->Clone(false), items);
  ImagedTexts imagedItems(model->Clone(false), items);
  uint64_t const requests = imaged->get_Statistics().Get(Index_Statistics::kPageRequests);
  ASSERT_TRUE(plain->AppendSortedValues(plainItems));
  ASSERT_TRUE(imaged->AppendSortedValues(imagedItems));
  EXPECT_EQ(imaged->get_Statistics().Get(Index_Statistics::kPageRequests), requests);
  plain->Flush();
  imaged->Flush();
  EXPECT_GT(plain->get_DataPageCount(), 1u);
  EXPECT_EQ(imaged->get_DataPageCount(), plain->get_DataPageCount());
  EXPECT_EQ(imaged->get_DistinctValueCount(), plain->get_DistinctValueCount());
  EXPECT_EQ(imaged->get_RecordCount(), items.size());
  ASSERT_EQ(imaged->get_Length(), plain->get_Length());
  auto const length = static_cast<uint32_t>(plain->get_Length());
  EXPECT_EQ(imagedVolume.Bytes(0, length), plainVolume.Bytes(0, length));
  EXPECT_EQ(TextPairsOf(*imaged).size(), items.size());
  EXPECT_TRUE(imaged->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Fills, ImagedAppendTest,
                         ::testing::Combine(::testing::ValuesIn(kPageFillCases), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<PageFillCase, bool>> const& row) {
                           return std::string(std::get<0>(row.param).mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

class UnitsSorterTest : public ::testing::TestWithParam<bool> {};

// A sorter given a text's units, as a column stores them, makes the item a
// value of them makes: the index either fills is the same, byte for byte,
// also where the keys are made again from the items' values (the other byte
// order).
TEST_P(UnitsSorterTest, UnitsFillTheIndexTheirValuesFill) {
  bool const swapped = GetParam();
  (void)NewValue(kTypeULong);
  smart_ptr<I_Localizable> locale(new TestLocale("en_US", -1, nullptr));
  smart_ptr<I_Value> const model(internal::CreateValue_VarChar(internal::kValueNullable, 300, locale));
  std::vector<std::u16string> texts = AwkwardTexts();
  // A pair that the first 128 units of a long text would cut.
  texts.push_back(Times(u"a", 127) + kSmile + u"x");
  texts.push_back(Times(u"a", 127) + kSmile + u"y");
  IndexVolume valuesVolume(swapped);
  IndexVolume unitsVolume(swapped);
  smart_ptr<Index_String> byValues = NewEmptyIndex(*model, valuesVolume);
  smart_ptr<Index_String> byUnits = NewEmptyIndex(*model, unitsVolume);
  smart_ptr<I_ValueSorter> valuesSorter = MakeNewValueSorter(*model, smart_ptr<I_Index>(byValues.get()));
  smart_ptr<I_ValueSorter> unitsSorter = MakeNewValueSorter(*model, smart_ptr<I_Index>(byUnits.get()));
  auto* const units = dynamic_cast<ValueSorter_Indirect_Str*>(unitsSorter.get());
  ASSERT_NE(units, nullptr);
  ASSERT_TRUE(units->get_TakesUnits());
  valuesSorter->Reserve(2 * texts.size());
  unitsSorter->Reserve(2 * texts.size());
  smart_ptr<I_Value> value = model->Clone(false);
  uint32_t recID = 0;
  // Each text twice, for runs of two.
  for (int round = 0; round < 2; ++round) {
    for (std::u16string const& text : texts) {
      value->put_String(text.data(), text.data() + text.size());
      valuesSorter->Add(*value, ++recID);
      units->AddUnits(reinterpret_cast<char16_t const*>(value->begin()), value->get_ByteLength() / 2, recID);
    }
  }
  valuesSorter->FlushToIndex();
  unitsSorter->FlushToIndex();
  byValues->Flush();
  byUnits->Flush();
  EXPECT_EQ(byUnits->get_RecordCount(), byValues->get_RecordCount());
  EXPECT_EQ(byUnits->get_DistinctValueCount(), byValues->get_DistinctValueCount());
  ASSERT_EQ(byUnits->get_Length(), byValues->get_Length());
  auto const length = static_cast<uint32_t>(byValues->get_Length());
  EXPECT_EQ(unitsVolume.Bytes(0, length), valuesVolume.Bytes(0, length));
}

INSTANTIATE_TEST_SUITE_P(Orders, UnitsSorterTest, ::testing::Bool(), OrderName);

// Enough texts, with the collation's ranks at hand, for the sort to order
// them by their ranks' heads as numbers: heads that differ in either word,
// texts that share leading units of every count, ties. Of digits and small
// letters, which the collation orders as their units. A paged index would
// take a misordered sort key by key; this one shows the order it is fed.
TEST(ManyTextsSortTest, FeedsThemInTheCollationsOrder) {
  smart_ptr<I_Localizable> locale(new TestLocale("en_US", -1, nullptr));
  smart_ptr<I_Value> const value(internal::CreateValue_VarChar(internal::kValueNullable, 40, locale));
  I_Collator* const collator = locale->get_Collator();
  ASSERT_NE(collator, nullptr);
  ASSERT_TRUE(AsciiPrimaryOrder::Of(*collator, true));
  std::mt19937 random(11);
  std::u16string const shared = u"abcdefghijklmnopqrst";
  std::vector<std::u16string> texts;
  for (uint32_t r = 0; r < 1500; ++r) {
    std::u16string text = shared.substr(0, random() % 20);
    for (uint32_t n = random() % 6; n > 0; --n) text.push_back(u"0123456789az"[random() % 12]);
    texts.push_back(text);
  }
  smart_ptr<test::RecordingIndex> index(new test::RecordingIndex);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, smart_ptr<I_Index>(index.get()));
  ASSERT_TRUE(sorter);
  sorter->Reserve(texts.size());
  for (uint32_t r = 1; r <= texts.size(); ++r) {
    value->put_String(texts[r - 1].data(), texts[r - 1].data() + texts[r - 1].size());
    sorter->Add(*value, r);
  }
  sorter->FlushToIndex();
  std::vector<uint32_t> model(texts.size());
  for (uint32_t r = 1; r <= texts.size(); ++r) model[r - 1] = r;
  std::stable_sort(model.begin(), model.end(),
                   [&](uint32_t a, uint32_t b) { return texts[a - 1] < texts[b - 1]; });
  ASSERT_EQ(index->mEntries.size(), model.size());
  auto const text = [&](uint32_t r) { return std::string(texts[r - 1].begin(), texts[r - 1].end()); };
  for (size_t n = 0; n < model.size(); ++n)
    ASSERT_EQ(index->mEntries[n].mRecID, model[n])
        << "position " << n << ": " << text(index->mEntries[n].mRecID) << " where " << text(model[n]);
}

// Real keys: -0 and 0 are one key, NaN stands above every number, and equal
// values of a column come from the sorter in runs.
class IndexBuildRealsTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(IndexBuildRealsTest, BuiltFromTheColumnReadsAsInsertedOneByOne) {
  auto const& [unique, swapped] = GetParam();
  smart_ptr<SortSourceFake> source(new SortSourceFake(NewValue(kTypeDouble), true));
  std::vector<double> const awkward = {0.0,
                                       -0.0,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::denorm_min(),
                                       -std::numeric_limits<double>::max(),
                                       1e300};
  std::mt19937 random(11);
  uint32_t const records = 5000;
  for (uint32_t n = 0; n < records; ++n) {
    smart_ptr<I_Value> value = NewValue(kTypeDouble);
    if (unique) {
      // One zero only: -0 equals it.
      value->put_Double(n < 6 ? awkward[n + 1] : n * 0.25 - 299.875);
    } else if (n % 7 == 1) {
      source->mValues.push_back(nullptr);
      continue;
    } else {
      value->put_Double(n % 5 == 0 ? awkward[random() % awkward.size()]
                                   : static_cast<double>(random() % 900) / 8 - 50);
    }
    source->mValues.push_back(value);
  }
  IndexVolume oneVolume(swapped);
  IndexVolume bulkVolume(swapped);
  auto make = [&](IndexVolume& volume) {
    return unique ? smart_ptr<Index_Imp>(NewUnique(volume.File(), kTypeDouble).get())
                  : smart_ptr<Index_Imp>(NewNotUnique(volume.File(), kTypeDouble).get());
  };
  smart_ptr<Index_Imp> one = make(oneVolume);
  smart_ptr<Index_Imp> bulk = make(bulkVolume);
  one->Create();
  smart_ptr<I_Value> work = NewValue(kTypeDouble);
  for (uint32_t id = 1; id <= records; ++id) {
    source->ReadRecordValue(id, *work);
    one->Insert(work.get(), id);
  }
  BuildIndex(smart_ptr<I_SortSource>(source.get()), nullptr, *bulk);
  EXPECT_EQ(bulk->get_RecordCount(), one->get_RecordCount());
  EXPECT_EQ(bulk->get_DistinctValueCount(), one->get_DistinctValueCount());
  auto pairs = [](Index_Imp& index) {
    std::vector<std::pair<std::string, uint32_t>> found;
    smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
    smart_ptr<I_Value> key = index.get_Value()->Clone(false);
    for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
      walk->ReadValue(*key);
      found.emplace_back(std::to_string(key->get_Double()), recID);
    }
    return found;
  };
  EXPECT_EQ(pairs(*bulk), pairs(*one));
  EXPECT_TRUE(bulk->Diagnose(nullptr, 0));
  for (double probe : {0.0, -0.0, 1e300, -50.0, 12.5}) {
    smart_ptr<I_Value> value = NewValue(kTypeDouble);
    value->put_Double(probe);
    EXPECT_EQ(IdsOf(bulk->FindAsBitSet(*value, records)), IdsOf(one->FindAsBitSet(*value, records)))
        << "probe " << probe;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexBuildRealsTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<bool, bool>> const& row) {
                           return std::string(std::get<0>(row.param) ? "Unique" : "NotUnique") +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

}  // namespace
}  // namespace index_build_texts_test
}  // namespace tqr::test
