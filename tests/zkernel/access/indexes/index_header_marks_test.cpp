// The two header words after the counters, byte for byte in both byte
// orders: BuildState (offset 28) carries the mark of a build under way from
// the new file's first sync until the build's pages are flushed, and keeps
// its other bits as read; KeyRules (offset 20) names the word rules of a
// by-words string index, or the order of real keys. A file whose mark is set, or whose keys were cut by
// other rules, opens as invalid: its searches refuse and its diagnosis says
// why. Files with zeros there (every file written before) open as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_string.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace {

constexpr uint64_t kKeyRulesAt = 20;
constexpr uint64_t kBuildStateAt = 28;

std::vector<uint8_t> Long64(uint64_t value, bool swapped) {
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[swapped ? 7 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// The word rules' hash as the header comment states it, computed here
// independently of the index.
uint64_t RulesHash(uint32_t length, std::vector<std::u16string> const& words) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
  for (std::u16string const& word : words) {
    for (char16_t const unit : word) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
  }
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t const byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash == 0 ? 1 : hash;
}

smart_ptr<Index_String> NewWords(smart_ptr<I_File> const& file, int32_t ignoreLength,
                                 char16_t const* ignoreWords) {
  (void)NewValue(kTypeULong);  // registers the standard values
  smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 200, nullptr));
  smart_ptr<PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
  options->Add(smart_ptr<I_Property>(new PropertyLong(u"ignorelength", ignoreLength)));
  options->Add(smart_ptr<I_Property>(new PropertyString(String(u"ignorewords"), String(ignoreWords))));
  return smart_ptr<Index_String>(
      new Index_String(model.get(), nullptr, file, 1, String("words"), 0, false, options.get()));
}

std::string DiagnosisOf(Index_Imp& index) {
  String text;
  smart_ptr<I_OStream> report(new String_Stream(text));
  index.Diagnose(report.get(), kVerbose_Normal);
  return text.getBufferUtf8();
}

class IndexHeaderMarksTest : public ::testing::TestWithParam<bool> {
 protected:
  IndexHeaderMarksTest() : mVolume(GetParam()) {}

  std::vector<uint8_t> Raw(Index_Imp& index, uint64_t offset, uint32_t count) {
    index.Flush();
    return mVolume.Bytes(offset, count);
  }
  std::vector<uint8_t> W(uint32_t value) const { return Word(value, GetParam()); }
  // A not-unique index of one record, closed.
  void MakeOneRecordIndex() {
    smart_ptr<Index_NotUnique> index = NewNotUnique(mVolume.File());
    index->Create();
    index->Insert(ULong(5).get(), 1);
    index->Close();
  }

  IndexVolume mVolume;
};

TEST_P(IndexHeaderMarksTest, ABuildMarksTheFileFromItsCreationUntilItCompletes) {
  smart_ptr<Index_NotUnique> index = NewNotUnique(mVolume.File());
  index->Create();
  EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(0)) << "a plain creation is whole";
  index->CreateForBuild();
  EXPECT_FALSE(index->get_IsValid());
  EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(1));
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), std::vector<uint8_t>(8, 0));
  index->Insert(ULong(5).get(), 1);
  index->put_IsValid(true);
  EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(0));
  index->put_IsValid(false);
  EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(1)) << "a mark set later reaches the file too";
}

struct StoredState {
  char const* mName;
  uint32_t mWord;
  bool mValid;
};

TEST_P(IndexHeaderMarksTest, OpeningReadsTheMarkAndKeepsTheOtherBits) {
  for (StoredState const row :
       {StoredState{"Zero", 0, true}, StoredState{"Mark", 1, false}, StoredState{"OtherBit", 0x100, true},
        StoredState{"MarkAndOtherBit", 0x101, false}}) {
    SCOPED_TRACE(row.mName);
    MakeOneRecordIndex();
    mVolume.Poke(kBuildStateAt, W(row.mWord));
    smart_ptr<Index_NotUnique> index = NewNotUnique(mVolume.File());
    index->Open();
    EXPECT_EQ(index->get_IsValid(), row.mValid) << "known at open, before any page is read";
    if (row.mValid) {
      EXPECT_EQ(IdsOf(index->FindValue(*ULong(5), 9)), std::vector<uint32_t>{1});
      EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_None));
    } else {
      EXPECT_EQ(ErrorOf([&] { index->FindValue(*ULong(5), 9); }), ERR_INDEX_BUILD);
      EXPECT_NE(DiagnosisOf(*index).find("build did not complete"), std::string::npos);
    }
    // Setting and clearing the mark touches bit 0 alone.
    index->put_IsValid(false);
    EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(row.mWord | 1));
    index->put_IsValid(true);
    EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(row.mWord & ~1u));
    index->Close();
  }
}

TEST_P(IndexHeaderMarksTest, AMarkOnAClosedFileWaitsForTheNextCreation) {
  MakeOneRecordIndex();
  smart_ptr<Index_NotUnique> index = NewNotUnique(mVolume.File());
  index->put_IsValid(false);
  smart_ptr<Index_NotUnique> reader = NewNotUnique(mVolume.File());
  reader->Open();
  EXPECT_TRUE(reader->get_IsValid()) << "nothing is written to a closed file";
  EXPECT_EQ(Raw(*reader, kBuildStateAt, 4), W(0));
  reader->Close();
  index->Create();
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(Raw(*index, kBuildStateAt, 4), W(0));
}

TEST_P(IndexHeaderMarksTest, ByWordsRulesAreNamedInTheHeaderAndChecked) {
  smart_ptr<Index_String> index = NewWords(mVolume.File(), 2, u"the  and");
  index->Create();
  uint64_t const rules = RulesHash(2, {u"the", u"and"});
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), Long64(rules, GetParam()));
  smart_ptr<I_Value> text = index->get_Value()->Clone(false);
  text->put_String(String(u"the cat"));
  index->Insert(text.get(), 3);
  index->Close();

  struct Reopen {
    char const* mName;
    int32_t mLength;
    char16_t const* mWords;
    bool mValid;
  };
  for (Reopen const row :
       {Reopen{"SameRules", 2, u"the and", true}, Reopen{"OtherLength", 3, u"the and", false},
        Reopen{"OtherWords", 2, u"the", false}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<Index_String> again = NewWords(mVolume.File(), row.mLength, row.mWords);
    again->Open();
    EXPECT_EQ(again->get_IsValid(), row.mValid);
    if (!row.mValid) {
      EXPECT_NE(DiagnosisOf(*again).find("other word rules"), std::string::npos);
      EXPECT_EQ(again->get_KeyRules(), rules) << "the file's word is kept as read";
    }
    again->Close();
  }
}

TEST_P(IndexHeaderMarksTest, ByWordsWithoutIgnoreOptionsKeepsZeroAsOlderFilesHave) {
  smart_ptr<Index_String> index = NewWords(mVolume.File(), 0, u"");
  index->Create();
  EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), std::vector<uint8_t>(8, 0));
  index->Close();
  smart_ptr<Index_String> again = NewWords(mVolume.File(), 0, u"");
  again->Open();
  EXPECT_TRUE(again->get_IsValid());
  again->Close();
}

// An index on a file that cannot be written, as a read-only database's is
// (the memory volume of the fixture can only be written).
class ReadOnlyNotUnique final : public Index_NotUnique {
 public:
  ReadOnlyNotUnique(smart_ptr<I_File> const& file, uint32_t type)
      : Index_NotUnique(NewValue(type).get(), nullptr, file, 1, String("towns"), 0) {}
  bool get_IsReadOnly() const override { return true; }
};

smart_ptr<I_Value> Real(uint32_t type, double number) {
  smart_ptr<I_Value> value = NewValue(type);
  value->put_Double(number);
  return value;
}

// Real keys name their order, NaN above every number: the hash of a u16
// 0xFFFC alone. A file of real keys with 0 there was written before: it is
// invalid (its owner rebuilds it) unless it is read-only, when it is read as
// it is; its diagnosis says it is stale either way.
TEST_P(IndexHeaderMarksTest, RealKeysNameTheirOrderAndOlderFilesAreKnown) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t const byte : {uint8_t{0xFC}, uint8_t{0xFF}}) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  double const nan = std::numeric_limits<double>::quiet_NaN();
  for (uint32_t const type : {kTypeDouble, kTypeFloat}) {
    SCOPED_TRACE(type == kTypeDouble ? "DOUBLE" : "FLOAT");
    {
      smart_ptr<Index_NotUnique> index = NewNotUnique(mVolume.File(), type);
      index->Create();
      EXPECT_EQ(Raw(*index, kKeyRulesAt, 8), Long64(hash, GetParam()));
      uint32_t id = 0;
      for (double const number : {2.0, nan, -1.0, nan, 5.0}) index->Insert(Real(type, number).get(), ++id);
      // NaN sorts last and equals nothing in a search; an open range ends
      // below it.
      Range const above(false, smart_ptr<const I_Value>(Real(type, 0.0)), nullptr, false);
      EXPECT_EQ(IdsOf(index->FindRange(above, 9)), (std::vector<uint32_t>{1, 5}));
      EXPECT_EQ(index->FindValue(*Real(type, nan), 9), nullptr);
      EXPECT_EQ(IdsOf(index->FindValue(*Real(type, 5.0), 9)), std::vector<uint32_t>{5});
      EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_None));
      index->Close();
    }
    // Unsigned numbers keep 0.
    {
      smart_ptr<Index_NotUnique> plain = NewNotUnique(mVolume.File());
      plain->Create();
      EXPECT_EQ(Raw(*plain, kKeyRulesAt, 8), std::vector<uint8_t>(8, 0));
      plain->Close();
    }
    {
      smart_ptr<Index_NotUnique> index = NewNotUnique(mVolume.File(), type);
      index->Create();
      index->Insert(Real(type, 2.0).get(), 1);
      index->Close();
    }
    mVolume.Poke(kKeyRulesAt, std::vector<uint8_t>(8, 0));
    for (bool const readOnly : {false, true}) {
      SCOPED_TRACE(readOnly ? "read-only" : "writable");
      smart_ptr<Index_NotUnique> older =
          readOnly ? smart_ptr<Index_NotUnique>(new ReadOnlyNotUnique(mVolume.File(), type))
                   : NewNotUnique(mVolume.File(), type);
      older->Open();
      EXPECT_EQ(older->get_IsValid(), readOnly);
      if (readOnly) {
        EXPECT_EQ(IdsOf(older->FindValue(*Real(type, 2.0), 9)), std::vector<uint32_t>{1});
      }
      EXPECT_NE(DiagnosisOf(*older).find("another order of real numbers"), std::string::npos);
      older->Close();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, IndexHeaderMarksTest, ::testing::Bool(), OrderName);

}  // namespace
}  // namespace tqr::test
