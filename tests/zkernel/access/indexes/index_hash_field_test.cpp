// A hash index made by the factory over a text field confirms its hits by
// reading the records through the field itself; two texts share a hash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/swapped_volume.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

smart_ptr<I_Value> Text(std::u16string const& text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 40, nullptr));
  value->put_String(String(text.c_str()));
  return value;
}

std::vector<uint32_t> IdsOf(smart_ptr<BitSet> const& set) {
  std::vector<uint32_t> ids;
  if (!set) return ids;
  for (uint32_t n = 1; n <= set->get_Count(); ++n) ids.push_back((*set)(n));
  return ids;
}

class HashIndexFieldTest : public ::testing::TestWithParam<bool> {};

TEST_P(HashIndexFieldTest, ConfirmsThroughTheFieldsRecords) {
  test::RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"code", kTypeString, 0, test::RealTable::MaxLength(40));
  test::SwappedVolume volume(GetParam());
  IndexCreation creation;
  creation.mKind = kIndexKind_Hash;
  creation.mField = field.get();
  smart_ptr<I_Value> model = field->get_Value();
  creation.mKeyModel = model.get();
  creation.mFile = volume.File();
  creation.mName = String("codes");
  smart_ptr<I_Index> index = MakeIndexOfKind(creation);
  ASSERT_NE(index, nullptr);
  index->get_LogicalFile()->Create();
  // "k30592" and "k64631" hash alike.
  for (std::u16string const text : {u"k30592", u"k64631", u"plain", u"k30592"}) {
    uint32_t const record = table.AddRecord(
        [&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text.c_str())); });
    index->InsertKey(*Text(text), record);
  }
  EXPECT_EQ(index->get_KeyCount(), 4u);
  EXPECT_EQ(IdsOf(index->FindValue(*Text(u"k30592"), 10)), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(IdsOf(index->FindValue(*Text(u"k64631"), 10)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(IdsOf(index->FindValue(*Text(u"plain"), 10)), (std::vector<uint32_t>{3}));
  EXPECT_EQ(index->FindValue(*Text(u"other"), 10), nullptr);
  EXPECT_EQ(index->get_KeyRecordCount(*Text(u"k30592")), 2u);
  index->RemoveKey(*Text(u"k30592"), 1);
  EXPECT_EQ(IdsOf(index->FindValue(*Text(u"k30592"), 10)), (std::vector<uint32_t>{4}));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, HashIndexFieldTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace tqr
