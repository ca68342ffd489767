// Damaged index files give the index errors (or the page file's internal
// error for a header it cannot read), never a crash; the diagnosis reports
// the damage without throwing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "support/case_names.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::ULong;
using test::Word;

// The diagnosis text at the highest verbosity; its result in `sound`.
std::string DiagnosisOf(Index_Unique& index, bool* sound) {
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
    {"entry count past the page",
     [](test::IndexVolume const& volume, bool s) { volume.Poke(12288, Word(4000, s)); }, ERR_INDEX_CORRUPTED,
     "Corrupted Header."},
    {"empty data page", [](test::IndexVolume const& volume, bool s) { volume.Poke(12288, Word(0, s)); },
     ERR_INDEX_CORRUPTED, "Corrupted Header."},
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

}  // namespace
}  // namespace tqr
