// The two lists of values in one unit: the reference-counted array that
// crosses the interfaces (a table's current field values) and the list an
// index search takes. Each has a name of its own, so a unit may use both.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/i_index.h"
#include "zshared/values/fields/field_creation.h"

namespace tqr {
namespace {

static_assert(!std::is_same_v<ValueList, SearchValueList>);

TEST(ValueListsInOneUnit, TheValuesOfAnArrayAreLookedForInAnIndex) {
  test::IndexVolume volume(false);
  smart_ptr<Index_Unique> index = test::NewUnique(volume.File());
  index->Create();
  index->Insert(test::ULong(4).get(), 2);
  index->Insert(test::ULong(7).get(), 5);
  smart_ptr<ValueList> held(new ValueList());
  held->AddItem(test::ULong(7));
  held->AddItem(test::ULong(9));
  SearchValueList searched;
  for (uint32_t i = 1; i <= held->get_Count(); ++i) searched.push_back(held->get_ItemAt(i));
  EXPECT_EQ(test::IdsOf(index->FindValues(searched, 10)), (std::vector<uint32_t>{5}));
}

}  // namespace
}  // namespace tqr
