// An index whose header cannot be read, or is refused, is not valid: its
// owner rebuilds it then. A use that reads the file still reports the damage,
// and a mended header is read as sound again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "index_fixture.h"
#include "support/error_of.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

struct Damage {
  char const* mName;
  uint64_t mOffset;
  uint32_t mWord;
  uint32_t mSound;  // what the one-record index has there
};

// Words of the page-file header and of the index header (index_imp.h).
Damage const kDamages[] = {
    {"PageSize", 0, 1000, 4096},
    {"SpecialPageCount", 8, 7, 1},
    {"MoreDistinctValuesThanRecords", 16, 9, 1},
};

class IndexImpValidityTest : public ::testing::TestWithParam<bool> {
 protected:
  std::vector<uint8_t> W(uint32_t value) const { return Word(value, GetParam()); }
};

TEST_P(IndexImpValidityTest, ARefusedHeaderIsNotValid) {
  for (Damage const& row : kDamages) {
    SCOPED_TRACE(row.mName);
    IndexVolume volume(GetParam());
    {
      smart_ptr<Index_NotUnique> made = NewNotUnique(volume.File());
      made->Create();
      made->Insert(ULong(5).get(), 1);
      made->Close();
    }
    volume.Poke(row.mOffset, W(row.mWord));
    // Nothing was read yet: the answer is the file's, not the object's
    // first guess.
    smart_ptr<Index_NotUnique> index = NewNotUnique(volume.File());
    index->Open();
    EXPECT_FALSE(index->get_IsValid());
    EXPECT_FALSE(index->get_IsValid()) << "asked again, the file is read again";
    EXPECT_NE(ErrorOf([&] { index->get_RecordCount(); }), 0u) << "a use reports the damage";
    index->Close();

    volume.Poke(row.mOffset, W(row.mSound));
    smart_ptr<Index_NotUnique> mended = NewNotUnique(volume.File());
    mended->Open();
    EXPECT_TRUE(mended->get_IsValid());
    EXPECT_EQ(IdsOf(mended->FindValue(*ULong(5), 9)), std::vector<uint32_t>{1});
    mended->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, IndexImpValidityTest, ::testing::Bool(), OrderName);

}  // namespace
}  // namespace tqr::test
