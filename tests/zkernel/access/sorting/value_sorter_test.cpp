// Value sorters: the factory's choice, sorted listings against a model sort
// (ties, NULLs, descending), sorted runs into an index, and by-words feeding
// with the index's own word splitter.
#include "zkernel/access/sorting/value_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "recording_index.h"
#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace value_sorter_test {
namespace {

using test::RecordingIndex;

smart_ptr<I_Value> Value(uint32_t type) {
  return internal::CreateValue(type, internal::kValueNullable);
}

// Restores both sorter switches.
struct SwitchGuard {
  bool mOpt3 = gIndex_Opt3_Allowed;
  bool mOpt4 = gIndex_Opt4_Allowed;
  ~SwitchGuard() {
    gIndex_Opt3_Allowed = mOpt3;
    gIndex_Opt4_Allowed = mOpt4;
  }
};

smart_ptr<RecordingIndex> WordIndex() {
  smart_ptr<RecordingIndex> index(new RecordingIndex());
  index->mSplitter = std::make_unique<WordSplitter>(nullptr);
  return index;
}

enum class Kind { None, Indirect, Str, ByWords };

Kind KindOf(smart_ptr<I_ValueSorter> const& sorter) {
  if (!sorter) return Kind::None;
  if (dynamic_cast<ValueSorter_Indirect_StrByWords*>(sorter.get())) return Kind::ByWords;
  if (dynamic_cast<ValueSorter_Indirect_Str*>(sorter.get())) return Kind::Str;
  return Kind::Indirect;
}

struct FactoryCase {
  char const* mName;
  uint32_t mType;
  bool mWordIndex;
  bool mOpt3;
  bool mOpt4;
  Kind mKind;
};

class ValueSorterFactoryTest : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(ValueSorterFactoryTest, ChoosesTheKind) {
  FactoryCase const& row = GetParam();
  SwitchGuard guard;
  gIndex_Opt3_Allowed = row.mOpt3;
  gIndex_Opt4_Allowed = row.mOpt4;
  smart_ptr<I_Index> target;
  if (row.mWordIndex) target = WordIndex();
  EXPECT_EQ(KindOf(MakeNewValueSorter(*Value(row.mType), target)), row.mKind);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ValueSorterFactoryTest,
    ::testing::Values(FactoryCase{"llong", kTypeLLong, false, true, true, Kind::Indirect},
                      FactoryCase{"ullong", kTypeULLong, false, true, true, Kind::Indirect},
                      FactoryCase{"float", kTypeFloat, false, true, true, Kind::Indirect},
                      FactoryCase{"double", kTypeDouble, false, true, true, Kind::Indirect},
                      FactoryCase{"long has field maps instead", kTypeLong, false, true, true, Kind::None},
                      FactoryCase{"string", kTypeString, false, true, true, Kind::Str},
                      FactoryCase{"varchar", kTypeVarChar, false, true, true, Kind::Str},
                      FactoryCase{"text", kTypeText, false, true, true, Kind::Str},
                      FactoryCase{"string by words", kTypeString, true, true, true, Kind::ByWords},
                      FactoryCase{"by words switched off", kTypeString, true, true, false, Kind::None},
                      FactoryCase{"plain string without opt4", kTypeString, false, true, false, Kind::Str},
                      FactoryCase{"all switched off", kTypeDouble, false, false, true, Kind::None}),
    [](::testing::TestParamInfo<FactoryCase> const& row) {
      return test::CaseName(row.index, row.param.mName);
    });

struct ListingCase {
  char const* mName;
  uint32_t mRecords;
  int64_t mSpread;
  bool mNulls;
  uint32_t mDirection;
};

class ValueSorterListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ValueSorterListingTest, MatchesTheModelOrder) {
  ListingCase const& row = GetParam();
  std::mt19937 random(row.mRecords + static_cast<uint32_t>(row.mSpread));
  std::uniform_int_distribution<int64_t> draw(-row.mSpread, row.mSpread);
  std::vector<std::optional<int64_t>> values;
  for (uint32_t r = 0; r < row.mRecords; ++r) {
    int64_t const v = draw(random) * 1000000007LL;
    values.push_back(row.mNulls && v % 4 == 0 ? std::nullopt : std::optional<int64_t>(v));
  }
  smart_ptr<I_Value> value = Value(kTypeLLong);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, nullptr);
  ASSERT_TRUE(sorter);
  sorter->Reserve(row.mRecords);
  for (uint32_t r = 1; r <= row.mRecords; ++r) {
    if (values[r - 1])
      value->put_LLong(*values[r - 1]);
    else
      value->put_IsNull(true);
    ASSERT_TRUE(sorter->HasRoomFor(*value));
    sorter->Add(*value, r);
  }
  sorter->PrepareSort();
  sorter->Sort();
  smart_ptr<ArraySet> out(new ArraySet(row.mRecords));
  smart_ptr<BitSet> groups(new BitSet(row.mRecords));
  sorter->CopyToArraySet(*out, *groups, row.mDirection);
  sorter->EndSort();
  // An empty reservation leaves no budget, which is not a working state.
  EXPECT_EQ(sorter->IsConsistent(), row.mRecords != 0);

  // NULL first, then values, ties by ascending record id; descending is the
  // exact reverse.
  std::vector<uint32_t> model(row.mRecords);
  for (uint32_t r = 1; r <= row.mRecords; ++r) model[r - 1] = r;
  auto key = [&](uint32_t r) {
    return std::make_tuple(values[r - 1].has_value(), values[r - 1].value_or(0));
  };
  std::stable_sort(model.begin(), model.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  if (row.mDirection != 1) std::reverse(model.begin(), model.end());
  EXPECT_EQ(std::vector<uint32_t>(out->begin(), out->end()), model);
  for (uint32_t p = 1; p <= model.size(); ++p)
    ASSERT_EQ(groups->Include(p), p == 1 || key(model[p - 1]) != key(model[p - 2])) << "position " << p;
}

INSTANTIATE_TEST_SUITE_P(Selections, ValueSorterListingTest,
                         ::testing::Values(ListingCase{"ascending with nulls", 500, 30, true, 1},
                                           ListingCase{"descending with nulls", 500, 30, true, 0},
                                           ListingCase{"many equal keys", 300, 1, false, 1},
                                           ListingCase{"all equal descending", 50, 0, false, 2},
                                           ListingCase{"distinct", 400, 1000000, false, 1},
                                           ListingCase{"empty", 0, 5, true, 1}),
                         [](::testing::TestParamInfo<ListingCase> const& row) {
                           return test::CaseName(row.index, row.param.mName);
                         });

struct FirstCase {
  char const* mName;
  bool mText;
  uint64_t mCount;
  uint32_t mDirection;
  bool mTiesAscending;
};

class ValueSorterFirstTest : public ::testing::TestWithParam<FirstCase> {};

// A sorter that keeps only the first items while they are added lists what
// one that held them all lists, ties and NULLs included, and holds a bounded
// number of items on the way.
TEST_P(ValueSorterFirstTest, KeepingTheFirstListsTheHeadOfTheWholeSort) {
  FirstCase const& row = GetParam();
  uint32_t const records = 12000;
  std::mt19937 random(static_cast<uint32_t>(row.mCount) * 7 + row.mDirection);
  std::vector<int> draws(records);
  for (int& draw : draws) draw = static_cast<int>(random() % 60) - 3;  // below 0: NULL
  char16_t const* const texts[] = {u"a", u"A", u"b", u"\u00e9", u"e\u0301", u""};
  auto make = [&] {
    return row.mText ? smart_ptr<I_Value>(internal::CreateValue_String(internal::kValueNullable, 20, nullptr))
                     : Value(kTypeLLong);
  };
  auto fill = [&](I_Value& value, int draw) {
    if (draw < 0) {
      value.put_IsNull(true);
    } else if (row.mText) {
      std::u16string const text = std::u16string(texts[draw % 6]) + std::u16string(draw / 6 % 4, u'z');
      value.put_String(text.data(), text.data() + text.size());
    } else {
      value.put_LLong((draw % 8) * 1000000007LL);
    }
  };
  // Every item added; or kept first as they are added; or those the sorter
  // would drop at once passed over before they are added.
  enum class Feed { kAll, kKeep, kPassOver };
  auto listing = [&](Feed feed, uint64_t& heldAtMost, uint64_t& passedOver) {
    smart_ptr<I_Value> value = make();
    smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, nullptr);
    auto* indirect = dynamic_cast<ValueSorter_Indirect*>(sorter.get());
    EXPECT_TRUE(indirect);
    if (!indirect) return std::vector<uint32_t>{};
    sorter->Reserve(records);
    if (feed != Feed::kAll) indirect->KeepFirst(row.mCount, row.mDirection, row.mTiesAscending);
    heldAtMost = 0;
    passedOver = 0;
    for (uint32_t r = 1; r <= records; ++r) {
      fill(*value, draws[r - 1]);
      if (feed == Feed::kPassOver && indirect->IsPastFirst(*value, r)) {
        ++passedOver;
        continue;
      }
      sorter->Add(*value, r);
      heldAtMost = std::max<uint64_t>(heldAtMost, sorter->get_Count());
    }
    sorter->PrepareSort();
    indirect->SortFirst(row.mCount, row.mDirection, row.mTiesAscending);
    smart_ptr<ArraySet> out(new ArraySet(records));
    smart_ptr<BitSet> groups(new BitSet(records));
    sorter->CopyToArraySet(*out, *groups, row.mDirection);
    sorter->EndSort();
    // The record ids, then a mark for each position that starts a group.
    std::vector<uint32_t> listed(out->begin(), out->end());
    uint32_t const count = out->get_Count();
    for (uint32_t p = 1; p <= count; ++p) listed.push_back(groups->Include(p) ? 1 : 0);
    return listed;
  };
  uint64_t all = 0, kept = 0, passed = 0, none = 0;
  std::vector<uint32_t> const whole = listing(Feed::kAll, all, none);
  std::vector<uint32_t> const first = listing(Feed::kKeep, kept, none);
  EXPECT_EQ(whole.size(), 2 * std::min<uint64_t>(row.mCount, records));
  EXPECT_EQ(first, whole);
  EXPECT_EQ(all, records);
  EXPECT_EQ(none, 0u);
  uint64_t keptPassing = 0;
  EXPECT_EQ(listing(Feed::kPassOver, keptPassing, passed), whole);
  if (row.mCount * 4 < records) {
    EXPECT_LT(kept, records / 2);
    EXPECT_GT(passed, records / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Heads, ValueSorterFirstTest,
                         ::testing::Values(FirstCase{"numbers ascending", false, 10, 1, false},
                                           FirstCase{"numbers descending", false, 25, 0, false},
                                           FirstCase{"numbers descending ties ascending", false, 7, 0, true},
                                           FirstCase{"numbers one", false, 1, 1, false},
                                           FirstCase{"numbers past the nulls", false, 3000, 1, false},
                                           FirstCase{"numbers every one", false, 20000, 0, false},
                                           FirstCase{"texts ascending", true, 10, 1, false},
                                           FirstCase{"texts descending", true, 30, 0, false},
                                           FirstCase{"texts descending ties ascending", true, 5, 0, true},
                                           FirstCase{"texts many", true, 4500, 1, false}),
                         [](::testing::TestParamInfo<FirstCase> const& row) {
                           return test::CaseName(row.index, row.param.mName);
                         });

TEST(ValueSorterCapacity, AFullSorterWithoutIndexRefusesMore) {
  smart_ptr<I_Value> value = Value(kTypeDouble);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, nullptr);
  sorter->Reserve(2);
  value->put_Double(1.5);
  sorter->Add(*value, 1);
  sorter->Add(*value, 2);
  EXPECT_FALSE(sorter->HasRoomFor(*value));
  EXPECT_THROW(sorter->Add(*value, 3), xIndexError);
  EXPECT_EQ(sorter->get_Count(), 2u);
}

TEST(ValueSorterCapacity, AWideTextValueHasRoomInAReservationOfFewRecords) {
  struct Case {
    char const* mName;
    uint32_t mType;
    uint32_t mMaxLength;
  };
  for (Case const& row : {Case{"short string", kTypeString, 20}, Case{"wide VarChar", kTypeVarChar, 2044},
                          Case{"wide string", kTypeString, 2044}}) {
    SCOPED_TRACE(row.mName);
    uint32_t length = row.mMaxLength;
    smart_ptr<I_Value> value(internal::CreateValue(row.mType, internal::kValueNullable, &length));
    ASSERT_TRUE(value);
    smart_ptr<RecordingIndex> index(new RecordingIndex());
    smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, index);
    ASSERT_TRUE(sorter);
    sorter->Reserve(3);
    for (uint32_t r = 1; r <= 3; ++r) {
      value->put_String("abc");
      EXPECT_TRUE(sorter->HasRoomFor(*value))
          << "record " << r << " of a value " << value->get_Allocated() << " bytes wide";
      sorter->Add(*value, r);
    }
    sorter->FlushToIndex();
    EXPECT_EQ(index->mEntries.size(), 3u);
  }
}

TEST(ValueSorterRuns, AFullBufferFeedsTheIndexInSortedRuns) {
  smart_ptr<RecordingIndex> index(new RecordingIndex());
  smart_ptr<I_Value> value = Value(kTypeDouble);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, index);
  sorter->Reserve(4);
  double const values[] = {5, 1, 4, 1, 9, 2, 6, 5, 3, 5};
  for (uint32_t r = 1; r <= 10; ++r) {
    value->put_Double(values[r - 1]);
    sorter->Add(*value, r);
  }
  EXPECT_EQ(index->mEntries.size(), 8u);  // two full runs so far
  sorter->FlushToIndex();
  ASSERT_EQ(index->mEntries.size(), 10u);
  auto runSorted = [&](size_t from, size_t to) {
    for (size_t i = from + 1; i < to; ++i) {
      auto const& a = index->mEntries[i - 1];
      auto const& b = index->mEntries[i];
      if (std::make_pair(a.mNumber, a.mRecID) >= std::make_pair(b.mNumber, b.mRecID)) return false;
    }
    return true;
  };
  EXPECT_TRUE(runSorted(0, 4));
  EXPECT_TRUE(runSorted(4, 8));
  EXPECT_TRUE(runSorted(8, 10));
  EXPECT_EQ(index->mEntries[0].mRecID, 2u);  // 1 of record 2 before 1 of record 4
  EXPECT_EQ(index->mEntries[1].mRecID, 4u);
  EXPECT_EQ(sorter->get_Count(), 0u);
  EXPECT_EQ(sorter->get_RecordsAdded(), 10u);
}

TEST(ValueSorterRuns, NullValuesReachTheIndexAsNull) {
  smart_ptr<RecordingIndex> index(new RecordingIndex());
  smart_ptr<I_Value> value = Value(kTypeLLong);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, index);
  sorter->Reserve(3);
  value->put_LLong(0);
  sorter->Add(*value, 1);
  value->put_IsNull(true);
  sorter->Add(*value, 2);
  sorter->FlushToIndex();
  ASSERT_EQ(index->mEntries.size(), 2u);
  EXPECT_TRUE(index->mEntries[0].mNull);
  EXPECT_EQ(index->mEntries[0].mRecID, 2u);
  EXPECT_FALSE(index->mEntries[1].mNull);
}

TEST(ValueSorterRuns, RecordIdZeroAndIndexErrorsEmptyTheBuffer) {
  smart_ptr<RecordingIndex> index(new RecordingIndex());
  smart_ptr<I_Value> value = Value(kTypeDouble);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, index);
  sorter->Reserve(5);
  value->put_Double(2);
  sorter->Add(*value, 0);
  EXPECT_THROW(sorter->FlushToIndex(), xIndexError);
  EXPECT_EQ(sorter->get_Count(), 0u);
  index->mFailAfter = 1;
  sorter->Add(*value, 7);
  sorter->Add(*value, 8);
  EXPECT_THROW(sorter->FlushToIndex(), xIndexError);
  EXPECT_EQ(sorter->get_Count(), 0u);
  EXPECT_TRUE(sorter->IsConsistent());
}

TEST(ValueSorterRuns, FlushWithoutItemsOrTargetKeepsTheBuffer) {
  smart_ptr<I_Value> value = Value(kTypeDouble);
  smart_ptr<I_ValueSorter> alone = MakeNewValueSorter(*value, nullptr);
  alone->Reserve(3);
  value->put_Double(1);
  alone->Add(*value, 1);
  alone->FlushToIndex();
  EXPECT_EQ(alone->get_Count(), 1u);
  smart_ptr<RecordingIndex> index(new RecordingIndex());
  smart_ptr<I_ValueSorter> empty = MakeNewValueSorter(*value, index);
  empty->Reserve(3);
  empty->FlushToIndex();
  EXPECT_TRUE(index->mEntries.empty());
}

TEST(ValueSorterStrings, ListsTextsInIndexOrder) {
  smart_ptr<I_Value> value = internal::CreateValue_String(internal::kValueNullable, 40, nullptr);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, nullptr);
  ASSERT_EQ(KindOf(sorter), Kind::Str);
  std::vector<std::u16string> const texts{u"pear", u"apple", u"fig", u"apple", u"", u"kiwi"};
  sorter->Reserve(texts.size());
  for (uint32_t r = 1; r <= texts.size(); ++r) {
    value->put_String(texts[r - 1].data(), texts[r - 1].data() + texts[r - 1].size());
    sorter->Add(*value, r);
  }
  value->put_IsNull(true);
  EXPECT_FALSE(sorter->HasRoomFor(*value));
  sorter->PrepareSort();
  sorter->Sort();
  smart_ptr<ArraySet> out(new ArraySet(6));
  smart_ptr<BitSet> groups(new BitSet(6));
  sorter->CopyToArraySet(*out, *groups, 0);
  sorter->EndSort();
  EXPECT_EQ(std::vector<uint32_t>(out->begin(), out->end()), (std::vector<uint32_t>{1, 6, 3, 4, 2, 5}));
  EXPECT_EQ(groups->get_Count(), 5u);
  EXPECT_FALSE(groups->Include(5));
}

// The key of a value as a string index without storage encoding writes it.
std::vector<uint8_t> KeyOf(I_Value const& value) {
  std::vector<uint8_t> key(value.get_ByteLengthForIndex() + 4);
  key.resize(value.CopyToIndex(key.data(), false));
  return key;
}

std::u16string Filled(char16_t lead, size_t count) {
  std::u16string text(count, u'a');
  for (size_t i = 1; i < count; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  if (count) text[0] = lead;
  return text;
}

struct StringValueKind {
  char const* mName;
  smart_ptr<I_Value> (*mMake)();
};

StringValueKind const kStringValueKinds[] = {
    {"Text",
     [] { return smart_ptr<I_Value>(internal::CreateValue_Text(internal::kValueNullable, nullptr)); }},
    {"String",
     [] {
       return smart_ptr<I_Value>(internal::CreateValue_String(internal::kValueNullable, 1000, nullptr));
     }},
};

// A UTF-16 key holds at most 255 bytes, so a long text's key ends inside its
// 128th unit. What the sorter hands the index gives the very key of the value
// it was given, although its own value last held a short text.
TEST(ValueSorterStrings, FeedsTheIndexValuesWithTheKeysOfThoseGiven) {
  std::vector<std::pair<char const*, std::optional<std::u16string>>> const texts{
      {"short", u"short"},
      {"empty", u""},
      {"NULL", std::nullopt},
      {"127 units", Filled(u'B', 127)},
      {"128 units", Filled(u'C', 128)},
      {"900 units", Filled(u'D', 900)},
      {"a two-byte unit across the cut", Filled(u'E', 127) + u"\u20AC\u0161tail"},
      {"a surrogate pair across the cut", Filled(u'F', 127) + u"\U0001F600tail"},
      {"a surrogate pair before the cut", Filled(u'G', 126) + u"\U0001F600tail"},
      {"short again", u"ab"},
  };
  for (StringValueKind const& kind : kStringValueKinds) {
    SCOPED_TRACE(kind.mName);
    smart_ptr<I_Value> value = kind.mMake();
    value->put_String(u"ab");
    smart_ptr<RecordingIndex> index(new RecordingIndex());
    smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, smart_ptr<I_Index>(index.get()));
    ASSERT_EQ(KindOf(sorter), Kind::Str);
    sorter->Reserve(texts.size());
    for (uint32_t r = 1; r <= texts.size(); ++r) {
      auto const& text = texts[r - 1].second;
      if (text)
        value->put_String(text->data(), text->data() + text->size());
      else
        value->put_IsNull(true);
      sorter->Add(*value, r);
    }
    sorter->FlushToIndex();
    ASSERT_EQ(index->mEntries.size(), texts.size());
    for (RecordingIndex::Entry const& entry : index->mEntries) {
      ASSERT_TRUE(entry.mRecID >= 1 && entry.mRecID <= texts.size());
      auto const& [what, text] = texts[entry.mRecID - 1];
      SCOPED_TRACE(what);
      ASSERT_EQ(entry.mNull, !text);
      if (!text) continue;
      value->put_String(text->data(), text->data() + text->size());
      smart_ptr<I_Value> given = kind.mMake();
      given->put_String(entry.mText.data(), entry.mText.data() + entry.mText.size());
      EXPECT_EQ(KeyOf(*given), KeyOf(*value));
    }
  }
}

// A sorter reserved for one record has room for the longest key, also when
// its value last held a short text and so has little room of its own.
TEST(ValueSorterStrings, AReservationForOneRecordHoldsALongText) {
  std::u16string const text = Filled(u'L', 300);
  for (StringValueKind const& kind : kStringValueKinds) {
    SCOPED_TRACE(kind.mName);
    smart_ptr<I_Value> value = kind.mMake();
    value->put_String(u"ab");
    smart_ptr<RecordingIndex> index(new RecordingIndex());
    smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, smart_ptr<I_Index>(index.get()));
    sorter->Reserve(1);
    value->put_String(text.data(), text.data() + text.size());
    EXPECT_TRUE(sorter->HasRoomFor(*value));
    sorter->Add(*value, 1);
    sorter->FlushToIndex();
    ASSERT_EQ(index->mEntries.size(), 1u);
    smart_ptr<I_Value> given = kind.mMake();
    given->put_String(index->mEntries[0].mText.data(),
                      index->mEntries[0].mText.data() + index->mEntries[0].mText.size());
    EXPECT_EQ(KeyOf(*given), KeyOf(*value));
  }
}

TEST(ValueSorterStrings, UnknownCountBudgetsWithoutTakingTheMemory) {
  smart_ptr<I_Value> value = internal::CreateValue_String(internal::kValueNullable, 40, nullptr);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, nullptr);
  sorter->Reserve(0);
  EXPECT_TRUE(sorter->IsConsistent());
  EXPECT_GE(sorter->get_MaxItemCount(), 1u);
  EXPECT_FALSE(sorter->HasRoomFor(*value));  // the capacity follows the count
}

TEST(ValueSorterByWords, FeedsTheKeysOfTheIndexOwnSplitter) {
  smart_ptr<RecordingIndex> index = WordIndex();
  index->mSplitter = std::make_unique<WordSplitter>(nullptr, 1, u"the");
  smart_ptr<I_Value> value = internal::CreateValue_Text(internal::kValueNullable, nullptr);
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*value, index);
  ASSERT_EQ(KindOf(sorter), Kind::ByWords);
  EXPECT_TRUE(sorter->get_NeedsIndexFinish());
  std::vector<std::optional<std::u16string>> const texts{u"the cat and the hat",
                                                         u"cat cat cat",
                                                         u" -- ",
                                                         u"",
                                                         std::nullopt,
                                                         u"the a the",
                                                         std::u16string(300, u'w') + u" end",
                                                         u"hat, cat; dog"};
  sorter->Reserve(texts.size());
  for (uint32_t r = 1; r <= texts.size(); ++r) {
    if (texts[r - 1])
      value->put_String(texts[r - 1]->data(), texts[r - 1]->data() + texts[r - 1]->size());
    else
      value->put_IsNull(true);
    sorter->Add(*value, r);
  }
  sorter->FlushToIndex();
  EXPECT_EQ(sorter->get_RecordsAdded(), texts.size());

  std::multiset<std::pair<std::u16string, uint32_t>> expected, got;
  for (uint32_t r = 1; r <= texts.size(); ++r)
    if (texts[r - 1])
      for (std::u16string const& key : index->mSplitter->Split(*texts[r - 1]).mKeys) expected.emplace(key, r);
  for (auto const& entry : index->mEntries) got.emplace(entry.mText, entry.mRecID);
  EXPECT_EQ(got, expected);
  // Words in collation order, each word's records ascending.
  for (size_t i = 1; i < index->mEntries.size(); ++i) {
    auto const& a = index->mEntries[i - 1];
    auto const& b = index->mEntries[i];
    int const order = index->mSplitter->Collate(a.mText, b.mText);
    ASSERT_TRUE(order < 0 || (order == 0 && a.mRecID < b.mRecID)) << i;
  }
  EXPECT_TRUE(got.count({std::u16string(255, u'w'), 7}) == 1);
  EXPECT_TRUE(got.count({u"", 6}) == 1);  // all words ignored
  EXPECT_TRUE(got.count({u" -- ", 3}) == 1);
  EXPECT_TRUE(got.count({u"", 4}) == 1);
}

TEST(ValueSorterByWords, AnIndexErrorDropsTheWords) {
  smart_ptr<RecordingIndex> index = WordIndex();
  index->mFailAfter = 1;
  smart_ptr<I_Value> value = internal::CreateValue_Text(internal::kValueNullable, nullptr);
  auto sorter = smart_ptr<ValueSorter_Indirect_StrByWords>(
      dynamic_cast<ValueSorter_Indirect_StrByWords*>(MakeNewValueSorter(*value, index).get()));
  ASSERT_TRUE(sorter);
  sorter->Reserve(1);
  value->put_String(u"two words");
  sorter->Add(*value, 1);
  EXPECT_EQ(sorter->get_WordCount(), 2u);
  EXPECT_THROW(sorter->FlushToIndex(), xIndexError);
  EXPECT_EQ(sorter->get_WordCount(), 0u);
}

}  // namespace
}  // namespace value_sorter_test
}  // namespace tqr
