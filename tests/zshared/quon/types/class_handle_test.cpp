#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

Class_Generic const& target_class() {
  static Class_Generic const cls = kept_class("ArgumentTarget");
  return cls;
}

struct argument_row {
  char const* name;
  std::function<Any()> value;
  bool owned;
  bool is_class;
};

class ClassCastArgument : public ::testing::TestWithParam<argument_row> {};

// The cast finds the class behind the object and leaves the reference
// counts as an owned or a borrowed argument asks.
TEST_P(ClassCastArgument, FindsTheClassAndKeepsTheCounts) {
  argument_row const& row = GetParam();
  Any value = row.value();
  int32_t before = target_class().get()->strong_count();
  int32_t value_before = value.get() ? value.get()->strong_count() : 0;
  Union<Class_Generic, None> found;
  if (row.owned) {
    Any handed = value;  // one more reference, which the cast takes over
    found = Class_Generic::cast(Argument{handed.release(), true});
  } else {
    found = Class_Generic::cast(Argument{value.get(), false});
  }
  ASSERT_EQ(!found.empty(), row.is_class);
  if (row.is_class) {
    EXPECT_TRUE(found.same_object(target_class()));
    EXPECT_EQ(target_class().get()->strong_count(), before + 1);
  }
  found = Union<Class_Generic, None>();
  EXPECT_EQ(target_class().get()->strong_count(), before);
  if (value.get()) {
    EXPECT_EQ(value.get()->strong_count(), value_before);
  }
}

Any instance_with_class_prototype() {
  Any instance(instance_ptr{object_value_instance::create(new_class("Prototyped").object())});
  instance.get()->set_prototype(Any(target_class()));
  return instance;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassCastArgument,
    ::testing::Values(
        argument_row{"NoObject", [] { return Any(); }, false, false},
        argument_row{"OwnedClass", [] { return Any(target_class()); }, true, true},
        argument_row{"BorrowedClass", [] { return Any(target_class()); }, false, true},
        argument_row{"BorrowedWeakRef",
                     [] { return Any(instance_ptr{new object_value_weak_ref(target_class())}); }, false,
                     true},
        argument_row{"OwnedWeakRef",
                     [] { return Any(instance_ptr{new object_value_weak_ref(target_class())}); }, true, true},
        argument_row{"BorrowedPrototype", instance_with_class_prototype, false, true},
        argument_row{"OwnedInteger", [] { return Any(1234567); }, true, false}),
    [](::testing::TestParamInfo<argument_row> const& row) { return std::string(row.param.name); });

TEST(ClassHandle, EqualityIsIdentityAndTheOrderIsTotal) {
  Class_Generic a = new_class("First");
  Class_Generic b = new_class("First");
  EXPECT_TRUE(a == Class_Generic(a));
  EXPECT_FALSE(a == b);
  EXPECT_NE(a < b, b < a);
  EXPECT_FALSE(a < a);
}

}  // namespace
