// Damaged index files give the index errors (or the page file's internal
// error for a header it cannot read), never a crash; the diagnosis reports
// the damage without throwing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "support/case_names.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/access/indexes/index_inventory.h"
#include "zkernel/access/indexes/index_string.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::ULong;
using test::Word;

// The diagnosis text at the highest verbosity; its result in `sound`.
std::string DiagnosisOf(Index_Imp& index, bool* sound) {
  String text;
  smart_ptr<I_OStream> out(new String_Stream(text));
  *sound = index.Diagnose(out.get(), kVerbose_VeryHigh);
  return text.getBufferUtf8();
}

struct DamageRow {
  char const* mName;
  // Damages the file of an index holding keys 1..600 (two data pages:
  // logical 2 and 3 at physical 3 and 4).
  std::function<void(test::IndexVolume const&, bool swapped)> mDamage;
  uint32_t mError;
  char const* mDiagnosis;  // part of the diagnosis text; null: not checked
};

std::vector<DamageRow> const kDamage = {
    {"file cut inside the inventory",
     [](test::IndexVolume const& volume, bool) { volume.File()->put_Length(6000, true); },
     ERR_INTERNAL_PAGEFILE_CORRUPTED, "(!) Page file is not open (corrupted)."},
    {"wrong special page count", [](test::IndexVolume const& volume, bool s) { volume.Poke(8, Word(9, s)); },
     ERR_INDEX_CORRUPTED, "(!) Page file is not open (corrupted)."},
    {"more distinct values than records",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(16, Word(100000, s)); }, ERR_INDEX_CORRUPTED,
     nullptr},
    {"inventory entry past the file",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(4096 + 4, Word(999, s)); },
     ERR_INDEX_PAGE_INVENTORY_CORRUPTED, nullptr},
    {"inventory entry naming the inventory",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(4096 + 8, Word(1, s)); },
     ERR_INDEX_PAGE_INVENTORY_CORRUPTED, "Inventory pages have wrong physical page number."},
    // Logical page 3 read as page 2 again: the keys of page 3 are not found.
    {"inventory entry repeating another",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(4096 + 8, Word(3, s)); }, 0,
     "Inventory pages have wrong sum of physical page numbers."},
    {"entry count past the page",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(12288, Word(4000, s)); }, ERR_INDEX_CORRUPTED,
     "Corrupted Header."},
    {"empty data page", [](test::IndexVolume const& volume, bool s) { volume.Poke(12288, Word(0, s)); },
     ERR_INDEX_CORRUPTED, "Corrupted Header."},
    // Keys 257..600 are read before keys 1..256: a search misses them.
    {"data pages in the wrong order",
     [](test::IndexVolume const& volume, bool s) {
       volume.Poke(4096 + 4, Word(4, s));
       volume.Poke(4096 + 8, Word(3, s));
     },
     0, "Pages have wrong order."},
    {"page beginning with the key the page before ends with",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(16384 + 4, Word(255, s)); }, 0,
     "Pages have wrong order."},
};

class IndexDamageTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
 protected:
  IndexDamageTest() : mVolume(std::get<1>(GetParam())) {
    smart_ptr<Index_Unique> index = test::NewUnique(mVolume.File());
    index->Create();
    for (uint32_t k = 1; k <= 600; ++k) index->Insert(ULong(k).get(), k);
    index->Close();
  }
  DamageRow const& Row() const { return kDamage[std::get<0>(GetParam())]; }

  test::IndexVolume mVolume;
};

TEST_P(IndexDamageTest, UseRefusesAndDiagnosisReports) {
  Row().mDamage(mVolume, std::get<1>(GetParam()));
  smart_ptr<Index_Unique> index = test::NewUnique(mVolume.File());
  index->Open();
  // Every way in meets the damage the same way.
  uint32_t const error = ErrorOf([&] {
    for (uint32_t k = 1; k <= 600; k += 7) index->FindFirstRecID(*ULong(k));
    smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
    for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
    }
  });
  EXPECT_EQ(error, Row().mError);
  bool sound = true;
  std::string const text = DiagnosisOf(*index, &sound);
  EXPECT_FALSE(sound);
  if (Row().mDiagnosis) {
    EXPECT_NE(text.find(Row().mDiagnosis), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, IndexDamageTest,
                         ::testing::Combine(::testing::Range<size_t>(0, kDamage.size()), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<size_t, bool>> const& row) {
                           return test::CaseName(std::get<0>(row.param),
                                                 kDamage[std::get<0>(row.param)].mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

// A table makes an index again over a file whose header it could not take,
// as it does when it opens; the new file has the index's own page size, not
// the one the damaged header named.
class IndexRemadeOverDamagedHeader : public ::testing::TestWithParam<uint32_t> {};

TEST_P(IndexRemadeOverDamagedHeader, KeepsItsOwnPageSize) {
  test::IndexVolume volume(false);
  smart_ptr<Index_Unique> index = test::NewUnique(volume.File());
  index->Create();
  for (uint32_t k = 1; k <= 600; ++k) index->Insert(ULong(k).get(), k);
  index->Close();
  volume.Poke(0, Word(GetParam(), false));
  index = test::NewUnique(volume.File());
  index->Open();
  EXPECT_NE(ErrorOf([&] { static_cast<void>(index->get_KeyCount()); }), 0u);
  index->CreateForBuild();
  for (uint32_t k = 1; k <= 600; ++k) index->Insert(ULong(k).get(), k);
  index->put_IsValid(true);
  index->Close();
  index = test::NewUnique(volume.File());
  index->Open();
  EXPECT_EQ(index->get_PageSize(), 4096u);
  EXPECT_EQ(index->get_KeyCount(), 600u);
  EXPECT_EQ(index->FindFirstRecID(*ULong(599)), 599u);
  bool sound = false;
  std::string const text = DiagnosisOf(*index, &sound);
  EXPECT_TRUE(sound) << text;
}

INSTANTIATE_TEST_SUITE_P(PageSizes, IndexRemadeOverDamagedHeader, ::testing::Values(0u, 8u, 8192u));

TEST(IndexDiagnosis, KeysOutOfOrderOnAPageAreReported) {
  test::IndexVolume volume(false);
  smart_ptr<Index_Unique> index = test::NewUnique(volume.File());
  index->Create();
  index->Insert(ULong(1).get(), 1);
  index->Insert(ULong(2).get(), 2);
  index->Close();
  volume.Poke(12288 + 4, Word(5, false));
  index = test::NewUnique(volume.File());
  index->Open();
  bool sound = true;
  std::string const text = DiagnosisOf(*index, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(text.find("Values have wrong order! "), std::string::npos) << text;
}

TEST(IndexDiagnosis, SoundIndexSaysOK) {
  test::IndexVolume volume(true);
  smart_ptr<Index_Unique> index = test::NewUnique(volume.File());
  index->Create();
  for (uint32_t k = 1; k <= 1200; ++k) index->Insert(ULong(k).get(), k);
  bool sound = false;
  std::string const text = DiagnosisOf(*index, &sound);
  EXPECT_TRUE(sound);
  EXPECT_NE(text.find("Index Inventory pages OK.\n"), std::string::npos) << text;
}

// Pages of the non-unique layout name what their self-check finds: the first
// record ids of two keys out of order (and, for String keys, the keys), and
// the counts that do not add up.
struct ListPageRow {
  char const* mName;
  bool mString;
  // Damages the first data page (logical 2, physical 3) of an index holding
  // key 1 (or "ab") for record 3 and key 2 (or "b") for record 5.
  std::function<void(test::IndexVolume const&, bool swapped)> mDamage;
  char const* mDiagnosis;
};

std::vector<uint8_t> Half(uint16_t value, bool swapped) {
  std::vector<uint8_t> const word = Word(value, swapped);
  return swapped ? std::vector<uint8_t>{word[2], word[3]} : std::vector<uint8_t>{word[0], word[1]};
}

std::vector<ListPageRow> const kListPageDamage = {
    {"equal keys", false, [](test::IndexVolume const& v, bool s) { v.Poke(12288 + 12, Word(1, s)); },
     "Values have wrong order. LeftRecID, RightRecID = 3,5"},
    {"record count above the lists", false,
     [](test::IndexVolume const& v, bool s) { v.Poke(12288 + 2, Half(3, s)); },
     "At least one value counter is wrong. PageHeader.RecIDCount = 3, but calculated TotalPairsOnPage = 2."},
    {"text keys out of order", true,
     [](test::IndexVolume const& v, bool) { v.Poke(12288 + 14, std::vector<uint8_t>{'a'}); },
     "Values have wrong order. LeftRecID, RightRecID = 3,5\nLeft value\n5\nab\nRight value\n3\na\n"},
    {"text record count above the lists", true,
     [](test::IndexVolume const& v, bool s) { v.Poke(12288 + 2, Half(3, s)); },
     "At least one value counter is wrong. PageHeader.RecIDCount = 3, but calculated TotalPairsOnPage = 2."},
};

smart_ptr<I_Value> Text(char16_t const* text) {
  (void)test::NewValue(kTypeULong);  // registers the standard values
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 100, nullptr));
  std::u16string const units(text);
  value->put_String(units.data(), units.data() + units.size());
  return value;
}

smart_ptr<Index_Imp> NewListIndex(test::IndexVolume const& volume, bool string) {
  if (!string) return smart_ptr<Index_Imp>(test::NewNotUnique(volume.File()).get());
  smart_ptr<I_Value> model = Text(u"");
  return smart_ptr<Index_Imp>(
      new Index_String(model.get(), nullptr, volume.File(), 1, String("names"), 0, false, nullptr));
}

class ListPageDiagnosis : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
 protected:
  ListPageRow const& Row() const { return kListPageDamage[std::get<0>(GetParam())]; }
};

TEST_P(ListPageDiagnosis, NamesTheDamage) {
  bool const swapped = std::get<1>(GetParam());
  test::IndexVolume volume(swapped);
  smart_ptr<Index_Imp> index = NewListIndex(volume, Row().mString);
  index->Create();
  index->Insert((Row().mString ? Text(u"ab") : ULong(1)).get(), 3);
  index->Insert((Row().mString ? Text(u"b") : ULong(2)).get(), 5);
  bool sound = false;
  std::string text = DiagnosisOf(*index, &sound);
  ASSERT_TRUE(sound) << text;
  index->Close();
  Row().mDamage(volume, swapped);
  index = NewListIndex(volume, Row().mString);
  index->Open();
  text = DiagnosisOf(*index, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(text.find(Row().mDiagnosis), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Rows, ListPageDiagnosis,
                         ::testing::Combine(::testing::Range<size_t>(0, kListPageDamage.size()),
                                            ::testing::Bool()),
                         [](auto const& row) {
                           return test::CaseName(std::get<0>(row.param),
                                                 kListPageDamage[std::get<0>(row.param)].mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

// Keys ascend across the data pages of every ordered kind as they do on each
// page, the pages of a big run all holding the run's one key; a sound file
// passes, and its first two data pages exchanged, or a run's page given
// another key, are reported.
struct PageOrderRow {
  char const* mName;
  std::function<smart_ptr<Index_Imp>(test::IndexVolume const&)> mMake;
  std::function<void(Index_Imp&)> mFill;
  // Damages the closed file; false when its pages are not as the row expects.
  std::function<bool(test::IndexVolume const&, bool swapped)> mDamage;
};

constexpr uint32_t kRunFlags = Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig;

uint32_t InventoryEntry(test::IndexVolume const& volume, uint32_t logical, bool swapped) {
  volume.File()->Open();
  std::vector<uint8_t> const bytes = volume.Bytes(4096 + 4 * (logical - 1), 4);
  volume.File()->Close();
  if (bytes.size() < 4) return 0;
  uint32_t entry = 0;
  for (int i = 0; i < 4; ++i) entry |= uint32_t{bytes[swapped ? 3 - i : i]} << (8 * i);
  return entry;
}

bool ExchangeFirstDataPages(test::IndexVolume const& volume, bool swapped) {
  uint32_t const second = InventoryEntry(volume, 2, swapped);
  uint32_t const third = InventoryEntry(volume, 3, swapped);
  if (second == 0 || third == 0) return false;
  volume.Poke(4096 + 4, Word(third, swapped));
  volume.Poke(4096 + 8, Word(second, swapped));
  return true;
}

smart_ptr<I_Value> NewVarChar() {
  (void)test::NewValue(kTypeULong);  // registers the standard values
  return smart_ptr<I_Value>(internal::CreateValue_VarChar(internal::kValueNullable, 100, nullptr));
}

smart_ptr<I_Value> VarChar(Index_Imp& index, std::string const& text) {
  smart_ptr<I_Value> value = index.get_Value()->Clone(false);
  value->put_String(String(std::u16string(text.begin(), text.end()).c_str()));
  return value;
}

std::string Numbered(char const* prefix, uint32_t n) {
  std::string digits = std::to_string(n);
  return prefix + std::string(5 - digits.size(), '0') + digits;
}

smart_ptr<I_Value> CompoundShape() {
  smart_ptr<ValueArray> parts(new ValueArray(2));
  parts->AddItem(test::NewValue(kTypeULong));
  parts->AddItem(NewVarChar());
  return smart_ptr<I_Value>(CreateValueCompound(parts));
}

smart_ptr<I_Value> CompoundKey(uint32_t a, std::string const& b) {
  smart_ptr<I_Value> key = CompoundShape();
  auto& parts = *static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
  parts.get_SubValue(1)->put_ULong(a);
  parts.get_SubValue(2)->put_String(String(std::u16string(b.begin(), b.end()).c_str()));
  return key;
}

smart_ptr<Index_Imp> NewNotUniqueIndex(test::IndexVolume const& volume) {
  return smart_ptr<Index_Imp>(test::NewNotUnique(volume.File()).get());
}

void FillNumbers(Index_Imp& index) {
  for (uint32_t k = 1; k <= 700; ++k) index.Insert(ULong(k).get(), k);
}

// Key 5 for records 1..1500, a run of big pages from logical page 2, then
// key 9.
void FillRun(Index_Imp& index) {
  for (uint32_t k = 1; k <= 1500; ++k) index.Insert(ULong(5).get(), k);
  index.Insert(ULong(9).get(), 1501);
}

std::vector<PageOrderRow> const kPageOrder = {
    {"not unique", NewNotUniqueIndex, FillNumbers, ExchangeFirstDataPages},
    {"text", [](test::IndexVolume const& v) { return NewListIndex(v, true); },
     [](Index_Imp& index) {
       for (uint32_t k = 1; k <= 500; ++k) index.Insert(VarChar(index, Numbered("t", k)).get(), k);
     },
     ExchangeFirstDataPages},
    {"text by words",
     [](test::IndexVolume const& v) {
       smart_ptr<I_Value> model = NewVarChar();
       smart_ptr<PropertyContainer> options(new PropertyContainer());
       options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
       return smart_ptr<Index_Imp>(
           new Index_String(model.get(), nullptr, v.File(), 1, String("notes"), 0, false, options.get()));
     },
     [](Index_Imp& index) {
       for (uint32_t k = 1; k <= 500; ++k)
         index.Insert(VarChar(index, Numbered("w", k) + " " + Numbered("v", k)).get(), k);
     },
     ExchangeFirstDataPages},
    {"compound",
     [](test::IndexVolume const& v) {
       smart_ptr<I_Value> shape = CompoundShape();
       return smart_ptr<Index_Imp>(
           new Index_Compound(shape.get(), {}, v.File(), 1, String("pairs"), 0, false));
     },
     [](Index_Imp& index) {
       for (uint32_t k = 1; k <= 400; ++k) index.Insert(CompoundKey(k % 3, Numbered("b", k)).get(), k);
     },
     ExchangeFirstDataPages},
    {"hash",
     [](test::IndexVolume const& v) {
       smart_ptr<I_Value> model = test::NewValue(kTypeULong);
       return smart_ptr<Index_Imp>(
           new Index_Hash(model.get(), nullptr, v.File(), 1, String("codes"), 0, false,
                          [](uint32_t recID, I_Value& value) { value.put_ULong(recID); }));
     },
     FillNumbers, ExchangeFirstDataPages},
    {"page after a big run beginning with the run's key", NewNotUniqueIndex, FillRun,
     [](test::IndexVolume const& v, bool s) {
       uint32_t last = 3;
       while (InventoryEntry(v, last + 1, s) != 0) ++last;
       uint32_t const entry = InventoryEntry(v, last, s);
       if ((InventoryEntry(v, last - 1, s) & Index_Page_Inventory::kBig) == 0 || (entry & kRunFlags) != 0)
         return false;
       v.Poke(4096 * uint64_t{entry} + 4, Word(5, s));
       return true;
     }},
    {"big run page with another key", NewNotUniqueIndex, FillRun,
     [](test::IndexVolume const& v, bool s) {
       uint32_t const entry = InventoryEntry(v, 3, s);
       if ((entry & kRunFlags) != Index_Page_Inventory::kBig) return false;
       v.Poke(4096 * uint64_t{entry & ~kRunFlags} + 4, Word(6, s));
       return true;
     }},
};

class PageOrderDiagnosis : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
 protected:
  PageOrderRow const& Row() const { return kPageOrder[std::get<0>(GetParam())]; }
};

TEST_P(PageOrderDiagnosis, SoundFilePassesAndPagesOutOfOrderAreReported) {
  bool const swapped = std::get<1>(GetParam());
  test::IndexVolume volume(swapped);
  smart_ptr<Index_Imp> index = Row().mMake(volume);
  index->Create();
  Row().mFill(*index);
  index->Close();
  index = Row().mMake(volume);
  index->Open();
  bool sound = false;
  std::string text = DiagnosisOf(*index, &sound);
  ASSERT_TRUE(sound) << text;
  index->Close();
  ASSERT_TRUE(Row().mDamage(volume, swapped));
  index = Row().mMake(volume);
  index->Open();
  text = DiagnosisOf(*index, &sound);
  EXPECT_FALSE(sound);
  EXPECT_NE(text.find("Pages have wrong order."), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PageOrderDiagnosis,
                         ::testing::Combine(::testing::Range<size_t>(0, kPageOrder.size()),
                                            ::testing::Bool()),
                         [](auto const& row) {
                           return test::CaseName(std::get<0>(row.param),
                                                 kPageOrder[std::get<0>(row.param)].mName) +
                                  (std::get<1>(row.param) ? "_Swapped" : "_Native");
                         });

// A key's record count on its page is checked against the page's record
// ids before a caller sizes a result by it: a damaged count is the
// corrupted-page error, not a request for gigabytes.
TEST(IndexListPageDamage, CountPastTheRecordIdsIsRefused) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native");
    test::IndexVolume volume(swapped);
    smart_ptr<Index_NotUnique> index = test::NewNotUnique(volume.File());
    index->Create();
    index->Insert(ULong(1).get(), 3);
    index->Insert(ULong(1).get(), 4);
    index->Insert(ULong(2).get(), 5);
    uint32_t count = 0;
    ASSERT_TRUE(index->ValueExists(*ULong(1), &count));
    ASSERT_EQ(count, 2u);
    index->Close();
    // Key 1's count: the first entry's word after its key.
    volume.Poke(12288 + 8, Word(0xFFFFFFFF, swapped));
    index = test::NewNotUnique(volume.File());
    index->Open();
    EXPECT_EQ(ErrorOf([&] { index->ValueExists(*ULong(1), &count); }), ERR_INDEX_PAGE_CORRUPTED);
  }
}

}  // namespace
}  // namespace tqr
