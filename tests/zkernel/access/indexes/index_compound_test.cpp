// The compound index over (A ULong, B String): keys ordered by A then B,
// searches and removals by leading parts (also over three and more pages),
// unique refusals, page bytes in both byte orders, and random changes
// against a multimap.
#include "zkernel/access/indexes/index_compound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::IdsOf;
using Key = std::pair<uint32_t, std::u16string>;

smart_ptr<I_Value> NewText() {
  return smart_ptr<I_Value>(internal::CreateValue_String(internal::kValueNullable, 60, nullptr));
}

smart_ptr<I_Value> Shape() {
  smart_ptr<ValueArray> parts(new ValueArray(2));
  parts->AddItem(test::NewValue(kTypeULong));
  parts->AddItem(NewText());
  return smart_ptr<I_Value>(CreateValueCompound(parts));
}

I_ValueCompound& Parts(I_Value& value) {
  return *static_cast<I_ValueCompound*>(value.QueryInterface(kIID_I_ValueCompound));
}

// (a, b); a missing part is NULL.
smart_ptr<I_Value> Pair(std::optional<uint32_t> a, std::optional<std::u16string> b) {
  smart_ptr<I_Value> value = Shape();
  if (a) Parts(*value).get_SubValue(1)->put_ULong(*a);
  if (b) Parts(*value).get_SubValue(2)->put_String(String(b->c_str()));
  return value;
}

Key KeyOf(I_Value const& value) {
  auto const& parts = *static_cast<I_ValueCompound const*>(value.QueryInterface(kIID_I_ValueCompound));
  return {parts.get_SubValue(1)->get_ULong(), std::u16string(parts.get_SubValue(2)->get_String().view())};
}

// Texts that sort as their numbers, long enough to fill pages quickly.
std::u16string B(uint32_t n) {
  std::string text = std::to_string(n);
  text = "b" + std::string(8 - std::min<size_t>(8, text.size()), '0') + text + "-padding-padding";
  return std::u16string(text.begin(), text.end());
}

smart_ptr<Index_Compound> NewCompound(smart_ptr<I_File> const& file, bool unique) {
  smart_ptr<I_Value> shape = Shape();
  return smart_ptr<Index_Compound>(new Index_Compound(shape.get(), {}, file, 1, String("pairs"), 0, unique));
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class CompoundTest : public ::testing::TestWithParam<bool> {
 protected:
  CompoundTest() : mVolume(GetParam()), mIndex(NewCompound(mVolume.File(), false)) { mIndex->Create(); }

  void Add(uint32_t a, std::u16string const& b) {
    mIndex->Insert(Pair(a, b).get(), mNext);
    mModel.insert({{a, b}, mNext++});
  }
  std::vector<uint32_t> ModelIds(std::optional<uint32_t> a, std::optional<std::u16string> b) const {
    std::vector<uint32_t> ids;
    for (auto const& [key, recID] : mModel)
      if ((!a || key.first == *a) && (!a || !b || key.second == *b)) ids.push_back(recID);
    return Sorted(ids);
  }
  void ExpectModel() {
    std::set<Key> keys;
    for (auto const& pair : mModel) keys.insert(pair.first);
    EXPECT_EQ(mIndex->get_RecordCount(), mModel.size());
    EXPECT_EQ(mIndex->get_DistinctValueCount(), keys.size());
    EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(*mIndex, mModel, KeyOf, true));
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_Compound> mIndex;
  std::multimap<Key, uint32_t> mModel;
  uint32_t mNext = 1;
};

TEST_P(CompoundTest, KeysOrderByTheFirstPartThenTheNext) {
  Add(2, u"a");
  Add(1, u"z");
  Add(1, u"b");
  Add(10, u"a");
  Add(1, u"b");
  ExpectModel();
}

TEST_P(CompoundTest, LeadingPartsFindTheirKeys) {
  for (uint32_t a = 0; a < 5; ++a)
    for (uint32_t b = 0; b < 4; ++b) Add(a, B(b));
  std::vector<smart_ptr<I_Value>> keys;
  EXPECT_EQ(Sorted(IdsOf(mIndex->FindByLeadingValues(*Pair(1, std::nullopt), &keys))),
            ModelIds(1, std::nullopt));
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(KeyOf(*keys.front()), (Key{1, B(0)}));
  EXPECT_EQ(KeyOf(*keys.back()), (Key{1, B(3)}));
  EXPECT_EQ(IdsOf(mIndex->FindByLeadingValues(*Pair(1, B(2)))), ModelIds(1, B(2)));
  // No leading part: every record.
  EXPECT_EQ(Sorted(IdsOf(mIndex->FindByLeadingValues(*Pair(std::nullopt, B(2))))),
            ModelIds(std::nullopt, std::nullopt));
  EXPECT_EQ(mIndex->FindByLeadingValues(*Pair(9, std::nullopt)), nullptr);
  EXPECT_EQ(mIndex->FindByLeadingValues(*Pair(1, u"none")), nullptr);
}

TEST_P(CompoundTest, TextSearchesAnswerNothing) {
  Add(1, u"ab");
  EXPECT_EQ(mIndex->FindStartsWith(String("a"), 10), nullptr);
  EXPECT_EQ(mIndex->FindEndsWith(String(""), 10), nullptr);
  EXPECT_EQ(mIndex->FindContains(String(""), 10), nullptr);
}

TEST_P(CompoundTest, AnEmptyIndexFindsNothing) {
  EXPECT_EQ(mIndex->FindByLeadingValues(*Pair(1, std::nullopt)), nullptr);
  EXPECT_EQ(mIndex->RemoveByLeadingValues(*Pair(1, std::nullopt)), nullptr);
}

TEST_P(CompoundTest, KeysWithANullPartAreCountedOnly) {
  mIndex->Insert(Pair(1, std::nullopt).get(), 1);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
}

TEST_P(CompoundTest, PageBytesHoldTheKeyLengthLowByteFirst) {
  Add(7, u"ab");
  mIndex->Flush();
  uint64_t const page = 4096ull * 3;
  std::vector<uint8_t> const head = mVolume.Bytes(page, 4);
  std::vector<uint8_t> const word1 = test::Word(1, GetParam());
  std::vector<uint8_t> const half = GetParam() ? std::vector<uint8_t>{0, 1} : std::vector<uint8_t>{1, 0};
  EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.begin() + 2), half);
  EXPECT_EQ(std::vector<uint8_t>(head.begin() + 2, head.end()), half);
  std::vector<uint8_t> const length = mVolume.Bytes(page + 4, 2);
  uint32_t const l = length[0] | length[1] << 8u;
  smart_ptr<I_Value> key = Pair(7, u"ab");
  EXPECT_EQ(l + 2, key->get_ByteLengthForIndex());
  EXPECT_EQ(mVolume.Bytes(page + 6, 4), test::Word(7, GetParam()));
  EXPECT_EQ(mVolume.Bytes(page + 6 + l, 4), word1);
  EXPECT_EQ(mVolume.Bytes(page + 4092, 4), word1);
  mIndex->Close();
  mIndex = NewCompound(mVolume.File(), false);
  mIndex->Open();
  ExpectModel();
}

TEST_P(CompoundTest, RemovingALeadingPartAcrossPagesKeepsTheOthers) {
  for (uint32_t b = 0; b < 40; ++b) Add(4, B(b));
  for (uint32_t b = 0; b < 400; ++b) {
    Add(5, B(b));
    if (b % 3 == 0) Add(5, B(b));
  }
  for (uint32_t b = 0; b < 40; ++b) Add(6, B(b));
  // One key of them fills a run of big pages.
  for (uint32_t n = 0; n < 1500; ++n) Add(5, B(7));
  smart_ptr<const I_Value> low = Pair(5, B(0)), high = Pair(5, B(399));
  RangeBounds bounds;
  mIndex->RangeToBounds(Range(true, low, high, true), bounds);
  ASSERT_GE(bounds.mLastPage - bounds.mFirstPage + 1, 3u);
  std::vector<uint32_t> const expected = ModelIds(5, std::nullopt);
  EXPECT_EQ(Sorted(IdsOf(mIndex->RemoveByLeadingValues(*Pair(5, std::nullopt)))), expected);
  for (auto it = mModel.begin(); it != mModel.end();)
    it = it->first.first == 5 ? mModel.erase(it) : std::next(it);
  ExpectModel();
  EXPECT_EQ(mIndex->FindByLeadingValues(*Pair(5, std::nullopt)), nullptr);
  EXPECT_EQ(Sorted(IdsOf(mIndex->FindByLeadingValues(*Pair(6, std::nullopt)))), ModelIds(6, std::nullopt));
  Add(5, B(1));
  ExpectModel();
}

TEST_P(CompoundTest, AUniqueIndexRefusesAnEqualKeyOnly) {
  mIndex->Close();
  mIndex = NewCompound(mVolume.File(), true);
  mIndex->Create();
  mIndex->Insert(Pair(1, u"x").get(), 1);
  mIndex->Insert(Pair(1, u"y").get(), 2);
  EXPECT_EQ(ErrorOf([&] { mIndex->Insert(Pair(1, u"x").get(), 3); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(mIndex->get_RecordCount(), 2u);
  EXPECT_TRUE(mIndex->get_IsUnique());
}

// A zeroed data page (the diagnosis's "Corrupted Header (RecIDs Count)")
// makes every look-up that reaches it fail as a damaged index, whichever
// page it is; none answers fewer or more records than the index holds.
TEST_P(CompoundTest, AZeroedDataPageIsRefusedByEveryLookUp) {
  constexpr uint32_t kParts = 20;
  for (uint32_t a = 0; a < kParts; ++a)
    for (uint32_t b = 0; b < kParts; ++b) Add(a, B(b));
  uint32_t const dataPages = mIndex->get_DataPageCount();
  ASSERT_GE(dataPages, 4u);
  mIndex->Close();
  mVolume.File()->Open();
  std::vector<uint8_t> const sound = mVolume.Bytes(0, static_cast<uint32_t>(mVolume.File()->get_Length()));
  mVolume.File()->Close();
  struct Reader {
    char const* mName;
    std::function<std::vector<uint32_t>(Index_Compound& index, uint32_t a, std::u16string const& b)> mFind;
    bool mWholeKey;
  };
  std::vector<Reader> const readers = {
      {"FindByLeadingValues of the first part",
       [](Index_Compound& index, uint32_t a, std::u16string const&) {
         return Sorted(IdsOf(index.FindByLeadingValues(*Pair(a, std::nullopt))));
       },
       false},
      {"FindByLeadingValues of both parts",
       [](Index_Compound& index, uint32_t a, std::u16string const& b) {
         return Sorted(IdsOf(index.FindByLeadingValues(*Pair(a, b))));
       },
       true},
      {"FindAsBitSet",
       [](Index_Compound& index, uint32_t a, std::u16string const& b) {
         return Sorted(IdsOf(index.FindAsBitSet(*Pair(a, b), 1000)));
       },
       true},
      {"FindRange over one key",
       [](Index_Compound& index, uint32_t a, std::u16string const& b) {
         smart_ptr<const I_Value> key = Pair(a, b);
         return Sorted(IdsOf(index.FindRange(Range(true, key, key, true), 1000)));
       },
       true},
  };
  // The data pages are physical pages 3 onwards.
  for (uint32_t physical = 3; physical < 3 + dataPages; ++physical) {
    SCOPED_TRACE("physical page " + std::to_string(physical));
    mVolume.Poke(0, sound);
    mVolume.Poke(4096ull * physical, std::vector<uint8_t>(4096, 0));
    smart_ptr<Index_Compound> index = NewCompound(mVolume.File(), false);
    index->Open();
    for (Reader const& reader : readers) {
      SCOPED_TRACE(reader.mName);
      uint32_t refused = 0;
      for (uint32_t a = 0; a < kParts; ++a)
        for (uint32_t b = 0; b < (reader.mWholeKey ? kParts : 1u); ++b) {
          std::vector<uint32_t> found;
          uint32_t const error = ErrorOf([&] { found = reader.mFind(*index, a, B(b)); });
          if (error != 0) {
            EXPECT_EQ(error, ERR_INDEX_CORRUPTED) << a << ", " << b;
            ++refused;
          } else {
            EXPECT_EQ(found, ModelIds(a, reader.mWholeKey ? std::optional(B(b)) : std::nullopt))
                << a << ", " << b;
          }
        }
      EXPECT_GT(refused, 0u) << "no look-up reached the zeroed page";
    }
    String text;
    smart_ptr<I_OStream> out(new String_Stream(text));
    EXPECT_FALSE(index->Diagnose(out.get(), kVerbose_VeryHigh));
    EXPECT_NE(std::string(text.getBufferUtf8()).find("Corrupted Header (RecIDs Count)"), std::string::npos);
    index->Close();
  }
  mVolume.Poke(0, sound);
  mIndex = NewCompound(mVolume.File(), false);
  mIndex->Open();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CompoundTest, ::testing::Bool(), test::OrderName);

TEST(CompoundMakingTest, AVariableKeyMakesTheCompoundKindAndAFixedOneTheOthers) {
  test::IndexVolume volume(false);
  smart_ptr<I_Value> variable = Shape();
  smart_ptr<Index_Imp> made =
      CreateCompoundIndexOfKind(variable.get(), {}, volume.File(), String("v"), true, 1);
  EXPECT_NE(dynamic_cast<Index_Compound*>(made.get()), nullptr);
  smart_ptr<ValueArray> parts(new ValueArray(2));
  parts->AddItem(test::NewValue(kTypeULong));
  parts->AddItem(test::NewValue(kTypeLong));
  smart_ptr<I_Value> fixed(CreateValueCompound(parts));
  EXPECT_NE(dynamic_cast<Index_Unique*>(
                CreateCompoundIndexOfKind(fixed.get(), {}, volume.File(), String("f"), true, 1).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<Index_NotUnique*>(
                CreateCompoundIndexOfKind(fixed.get(), {}, volume.File(), String("f"), false, 1).get()),
            nullptr);
}

// A compound with a real part orders it with NaN above every number, and
// its key rules say so, in both compound kinds; without a real part they
// stay as files made before had them.
TEST(CompoundMakingTest, ARealPartNamesItsOrderInTheKeyRules) {
  struct RealPartRow {
    char const* name;
    uint32_t first;
    bool variable;
    bool real;
  } const rows[] = {
      {"ULong, Long", kTypeULong, false, false},
      {"Double, Long", kTypeDouble, false, true},
      {"ULong, String", kTypeULong, true, false},
      {"Float, String", kTypeFloat, true, true},
  };
  for (RealPartRow const& row : rows) {
    SCOPED_TRACE(row.name);
    test::IndexVolume volume(false);
    smart_ptr<ValueArray> parts(new ValueArray(2));
    parts->AddItem(test::NewValue(row.first));
    parts->AddItem(row.variable ? NewText() : test::NewValue(kTypeLong));
    smart_ptr<I_Value> shape(CreateValueCompound(parts));
    smart_ptr<Index_Imp> index =
        CreateCompoundIndexOfKind(shape.get(), {}, volume.File(), String("c"), false, 1);
    index->Create();
    EXPECT_EQ(index->get_KeyRules() != 0, row.real);
    EXPECT_TRUE(index->get_IsValid());
    index->Close();
  }
}

class CompoundModelTest : public ::testing::TestWithParam<bool> {};

TEST_P(CompoundModelTest, RandomChangesMatchTheModel) {
  test::IndexVolume volume(GetParam());
  smart_ptr<Index_Compound> index = NewCompound(volume.File(), false);
  index->Create();
  std::multimap<Key, uint32_t> model;
  uint32_t nulls = 0;
  std::mt19937 random(11);
  std::uniform_int_distribution<uint32_t> pickA(0, 12);
  std::uniform_int_distribution<uint32_t> pickB(0, 60);
  std::uniform_int_distribution<uint32_t> percent(0, 99);
  uint32_t next = 1;
  uint32_t mostPages = 0;
  auto compare = [&] {
    mostPages = std::max(mostPages, index->get_DataPageCount());
    std::set<Key> keys;
    for (auto const& pair : model) keys.insert(pair.first);
    ASSERT_EQ(index->get_RecordCount(), model.size() + nulls);
    ASSERT_EQ(index->get_DistinctValueCount(), keys.size());
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(*index, model, KeyOf, true));
    for (uint32_t a = 0; a <= 12; a += 3) {
      std::vector<uint32_t> expected;
      for (auto const& [key, recID] : model)
        if (key.first == a) expected.push_back(recID);
      ASSERT_EQ(Sorted(IdsOf(index->FindByLeadingValues(*Pair(a, std::nullopt)))), Sorted(expected)) << a;
    }
  };
  for (int phase = 0; phase < 3; ++phase) {
    for (int step = 0; step < 2500; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      uint32_t const roll = percent(random);
      if (roll < 4) {
        index->Insert(Pair(pickA(random), std::nullopt).get(), next++);
        ++nulls;
      } else if (roll < (phase == 2 ? 35u : 75u) || model.empty()) {
        // One key takes a share of the records, so that its list runs over pages.
        Key const key = roll % 3 == 0 ? Key{6, B(6)} : Key{pickA(random), B(pickB(random))};
        index->Insert(Pair(key.first, key.second).get(), next);
        model.insert({key, next++});
      } else if (roll < 99 || step % 5 != 0) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(random() % model.size()));
        index->Remove(Pair(it->first.first, it->first.second).get(), it->second);
        model.erase(it);
      } else {
        uint32_t const a = pickA(random);
        index->RemoveByLeadingValues(*Pair(a, std::nullopt));
        for (auto it = model.begin(); it != model.end();)
          it = it->first.first == a ? model.erase(it) : std::next(it);
      }
    }
    ASSERT_NO_FATAL_FAILURE(compare());
    index->Close();
    index = NewCompound(volume.File(), false);
    index->Open();
    ASSERT_NO_FATAL_FAILURE(compare());
  }
  EXPECT_GT(mostPages, 4u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CompoundModelTest, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace tqr
