#include <gtest/gtest.h>

#include <initializer_list>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;

namespace ellipsis_pack_test {
namespace {

Any pack_of(std::initializer_list<Any> items) {
  Any pack = create_ellipsis(Any::getType(), static_cast<unsigned>(items.size()));
  int i = 0;
  for (Any const& item : items) assign_ellipsis_item(i++, pack, item);
  return pack;
}

Any tuple_of(std::initializer_list<Any> items) {
  small_vector<Any, 6> v;
  for (Any const& item : items) v.push_back(item);
  return Any(instance_ptr{object_value_tuple::create(std::move(v))});
}

TEST(EllipsisPacks, CastFindsPacksAndFollowsOnlyAPlainTuplesPrototype) {
  Any pack = pack_of({Any(1), Any(false)});
  Union<Ellipsis_Generic, None> direct = Ellipsis_Generic::cast(pack);
  ASSERT_FALSE(direct.empty());
  EXPECT_TRUE(direct.same_object(pack));
  EXPECT_EQ(Ellipsis_Generic(direct).length(), 2u);

  Any plain = tuple_of({Any(1)});
  EXPECT_TRUE(Ellipsis_Generic::cast(plain).empty());
  Any fronted = tuple_of({Any(2)});
  ASSERT_TRUE(fronted.get()->set_prototype(Any(pack)));
  EXPECT_TRUE(Ellipsis_Generic::cast(fronted).same_object(pack));

  Any instance(instance_ptr{object_value_instance::create(quon::testing::kept_class("PackFronted"))});
  ASSERT_TRUE(instance.get()->set_prototype(Any(pack)));
  EXPECT_TRUE(Ellipsis_Generic::cast(instance).empty());
  EXPECT_TRUE(Ellipsis_Generic::cast(Any(3)).empty());
  EXPECT_TRUE(Ellipsis_Generic::cast(Any()).empty());
}

TEST(EllipsisPacks, TypeOfAllPacksAcceptsPacksOnly) {
  EXPECT_TRUE(Ellipsis_Generic::getType().matches(pack_of({})));
  EXPECT_TRUE(Ellipsis_Generic::getType().matches(pack_of({Any("x")})));
  EXPECT_FALSE(Ellipsis_Generic::getType().matches(tuple_of({Any(1)})));
  EXPECT_FALSE(Ellipsis_Generic::getType().matches(Any(1)));
}

TEST(EllipsisPacks, ItemTypedPacksCheckEveryItem) {
  Type ints = Ellipsis_Generic::getTypeInstance(Integer::getType(), Ellipsis_Generic::getClass());
  EXPECT_TRUE(ints.matches(pack_of({Any(1), Any(2), Any(3)})));
  EXPECT_TRUE(ints.matches(pack_of({})));
  EXPECT_FALSE(ints.matches(pack_of({Any(1), Any("two")})));
  EXPECT_FALSE(ints.matches(tuple_of({Any(1), Any(2)})));
  EXPECT_FALSE(ints.matches(Any(1)));
}

}  // namespace
}  // namespace ellipsis_pack_test
