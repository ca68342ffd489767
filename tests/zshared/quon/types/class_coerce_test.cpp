#include "zshared/quon/types/class_coerce.h"

#include <gtest/gtest.h>

#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

TEST(ClassCoerce, InstancesPassAndTryFromConverts) {
  Class_Generic target = kept_class("CoerceTarget");
  Any instance = unsafe_create_instance(target);
  EXPECT_TRUE(Any(coerce_to_class(target, instance)).same_object(instance));

  Class_Generic convertible = define(
      {Any("Convertible"), list_of({Any(18), [] {
                                      I_Callable_Generic from =
                                          make_callable(2, [](std::span<Any const> args) {
                                            return Integer::cast(args[0]).empty()
                                                       ? Any()
                                                       : unsafe_create_instance(Class_Generic(args[1]));
                                          });
                                      from.object()->rename(String("__tryFrom__"));
                                      return from;
                                    }()})});
  Any made = coerce_to_class(convertible, Any(5));
  EXPECT_TRUE(kind_of(made, convertible));
  Any refused = coerce_to_class(convertible, Any("text"));
  EXPECT_TRUE(kind_of(refused, builtin_class_handle(builtin::UNSUPPORTED_CONVERSION)));
}
