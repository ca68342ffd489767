#include "zshared/quon/helpers/variadic_packs.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/value_text.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;

namespace {

std::string text(Any const& value) {
  Any const one[] = {value};
  return std::string(plain_text_of(one).u8());
}

}  // namespace

TEST(VariadicPacks, TypedAndUntypedAssignment) {
  Any pack = create_ellipsis(Integer::getType(), 2);
  EXPECT_EQ(Ellipsis_Generic(pack).length(), 2u);
  Any big(1000001);
  assign_ellipsis_item(0, pack, big, Integer::getType());
  EXPECT_TRUE(Ellipsis_Generic(pack).at(0).same_object(big));  // a matching value is stored as it is
  assign_ellipsis_item(1, pack, Any(2.0), Integer::getType());
  EXPECT_TRUE(Ellipsis_Generic(pack).at(1).is_kind(ObjectType::INTEGER));
  EXPECT_THROW(assign_ellipsis_item(1, pack, Any("x"), Integer::getType()), Error);
  EXPECT_EQ(text(pack), "(1000001,2)");
  assign_ellipsis_item(0, pack, Any(7));
  EXPECT_EQ(big.get()->strong_count(), 1);  // the first value was released
  EXPECT_TRUE(dynamic_cast<object_value_ellipsis*>(pack.get()) != nullptr);
}

TEST(VariadicPacks, PackingTheArgumentsOfACall) {
  I_Callable_Generic fn = quon::testing::make_callable(3, [](std::span<Any const>) { return Any(); });
  fn.object()->set_defaults({Any("d")});
  small_vector<Any, 6> out;
  Any const exact[] = {Any(1), Any(2)};
  EXPECT_TRUE(pack_arguments(*fn.object(), exact, 2, Any::getType(), out).empty());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(Ellipsis_Generic(out[2]).length(), 0u);
  Any const more[] = {Any(1), Any(2), Any(3), Any(4)};
  EXPECT_TRUE(pack_arguments(*fn.object(), more, 2, Integer::getType(), out).empty());
  EXPECT_EQ(text(out[2]), "(3,4)");
  // Defaults complete the fixed arguments; the pack is then empty, not a
  // wrapped-around count.
  Any const short_call[] = {Any(1)};
  EXPECT_TRUE(pack_arguments(*fn.object(), short_call, 2, Any::getType(), out).empty());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(text(out[1]), "d");
  EXPECT_EQ(Ellipsis_Generic(out[2]).length(), 0u);
  EXPECT_TRUE(is_error_result(pack_arguments(*fn.object(), {}, 2, Any::getType(), out)));
}
