// A by-words string index counts records, while its distinct values are the
// words: one record of several words gives more distinct values than
// records, and such a file opens again like any other, by-words searches
// and self-check included. A file of values whose distinct count passes its
// record count is still refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_string.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace {

smart_ptr<Index_String> NewWords(smart_ptr<I_File> const& file, bool byWords) {
  (void)NewValue(kTypeULong);  // registers the standard values
  smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 200, nullptr));
  smart_ptr<PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", byWords)));
  return smart_ptr<Index_String>(
      new Index_String(model.get(), nullptr, file, 1, String("words"), 0, false, options.get()));
}

smart_ptr<I_Value> Text(Index_String& index, char16_t const* text) {
  smart_ptr<I_Value> value = index.get_Value()->Clone(false);
  value->put_String(String(text));
  return value;
}

class ByWordsReopenTest : public ::testing::TestWithParam<bool> {
 protected:
  ByWordsReopenTest() : mVolume(GetParam()) {}
  IndexVolume mVolume;
};

TEST_P(ByWordsReopenTest, MoreWordsThanRecordsOpenAgain) {
  smart_ptr<Index_String> index = NewWords(mVolume.File(), true);
  index->Create();
  index->Insert(Text(*index, u"red green blue").get(), 1);
  index->Insert(Text(*index, u"green").get(), 2);
  EXPECT_EQ(index->get_RecordCount(), 2u);
  EXPECT_EQ(index->get_DistinctValueCount(), 3u);
  index->Close();

  smart_ptr<Index_String> again = NewWords(mVolume.File(), true);
  again->Open();
  EXPECT_TRUE(again->get_IsValid());
  EXPECT_EQ(
      ErrorOf([&] {
        EXPECT_EQ(IdsOf(again->FindAsBitSet(*Text(*again, u"green"), 10)), (std::vector<uint32_t>{1, 2}));
      }),
      0u);
  EXPECT_EQ(IdsOf(again->FindAsBitSet(*Text(*again, u"blue"), 10)), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(again->Diagnose(nullptr, 0));
  again->Remove(Text(*again, u"red green blue").get(), 1);
  EXPECT_EQ(again->get_DistinctValueCount(), 1u);
  again->Close();
}

TEST_P(ByWordsReopenTest, WholeValuesStillMayNotOutnumberTheirRecords) {
  smart_ptr<Index_String> index = NewWords(mVolume.File(), false);
  index->Create();
  index->Insert(Text(*index, u"red").get(), 1);
  index->Close();
  // DistinctValueCount at file offset 16, in the file's byte order.
  mVolume.Poke(16, Word(2, GetParam()));
  smart_ptr<Index_String> again = NewWords(mVolume.File(), false);
  again->Open();
  EXPECT_EQ(ErrorOf([&] { (void)again->FindAsBitSet(*Text(*again, u"red"), 10); }), ERR_INDEX_CORRUPTED);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ByWordsReopenTest, ::testing::Bool(), OrderName);

}  // namespace
}  // namespace tqr::test
