// The key of a long text in the string index: one length byte and at most
// 255 bytes of the text's UTF-16 units, so 127 whole units and the first
// byte of the 128th, which the collating comparison does not count (it
// counts byte count / 2 units): texts that agree in their first 127 units
// share one key and a search for any of them finds all. The
// bytes are checked in both byte orders (the key bytes are the value's own,
// the counts are in the file's order).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_string.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace {

class StringKeyLengthTest : public ::testing::TestWithParam<bool> {
 protected:
  StringKeyLengthTest() : mVolume(GetParam()) {
    (void)NewValue(kTypeULong);  // registers the standard values
    smart_ptr<I_Value> model(internal::CreateValue_VarChar(internal::kValueNullable, 1200, nullptr));
    mIndex = smart_ptr<Index_String>(
        new Index_String(model.get(), nullptr, mVolume.File(), 1, String("long"), 0, false, nullptr));
    mIndex->Create();
  }
  smart_ptr<I_Value> Text(std::u16string const& text) const {
    smart_ptr<I_Value> value = mIndex->get_Value()->Clone(false);
    value->put_String(text.data(), text.data() + text.size());
    return value;
  }
  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mIndex->Flush();
    return mVolume.Bytes(offset, count);
  }

  IndexVolume mVolume;
  smart_ptr<Index_String> mIndex;
};

TEST_P(StringKeyLengthTest, ALongTextKeepsTwoHundredFiftyFiveBytesOfItsUnits) {
  std::u16string const head(127, u'a');
  std::u16string const first = head + u'\u0142' + std::u16string(72, u'b');
  std::u16string const second = head + u'\u0142' + std::u16string(72, u'c');
  mIndex->Insert(Text(first).get(), 4);
  mIndex->Insert(Text(second).get(), 9);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u) << "the texts differ after the key's bytes";

  uint64_t const page = 4096ull * 3;
  // u16 ValuesCount 1, u16 RecIDsCount 2, in the file's order.
  std::vector<uint8_t> const counts =
      GetParam() ? std::vector<uint8_t>{0, 1, 0, 2} : std::vector<uint8_t>{1, 0, 2, 0};
  EXPECT_EQ(Raw(page, 4), counts) << "one entry, two record ids";
  EXPECT_EQ(Raw(page + 4, 1), std::vector<uint8_t>{255});
  std::vector<uint8_t> expected(255);
  std::u16string const cut = first.substr(0, 128);
  std::memcpy(expected.data(), cut.data(), 255);
  EXPECT_EQ(Raw(page + 5, 255), expected) << "the units as the machine keeps them, the last one halved";
  EXPECT_EQ(Raw(page + 5 + 255, 4), Word(2, GetParam()));

  EXPECT_EQ(IdsOf(mIndex->FindValue(*Text(first), 10)), (std::vector<uint32_t>{4, 9}));
  EXPECT_EQ(IdsOf(mIndex->FindValue(*Text(head), 10)), (std::vector<uint32_t>{4, 9}))
      << "the first 127 units decide";
  EXPECT_EQ(IdsOf(mIndex->FindValue(*Text(head.substr(1)), 10)), std::vector<uint32_t>{})
      << "126 units are another key";
  mIndex->Remove(Text(second).get(), 9);
  mIndex->Remove(Text(first).get(), 4);
  EXPECT_EQ(mIndex->get_RecordCount(), 0u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StringKeyLengthTest, ::testing::Bool(), OrderName);

}  // namespace
}  // namespace tqr::test
