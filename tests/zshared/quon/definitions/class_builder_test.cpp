#include "zshared/quon/definitions/class_builder.h"

#include <gtest/gtest.h>

#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/members/field.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

int g_type_requests = 0;
Type const& counted_type() {
  ++g_type_requests;
  return Integer::getType();
}

// A builder as binding code writes one.
class point_builder : public class_builder_base {
 public:
  point_builder() {
    add_entry(Any("BuiltPoint"));
    add_entry(Any());  // skipped by the engine
    add_entry({Any(4), Any("A point.")});
    add_entry({Any(16), Any(50)});
    add_entry(
        {Any(10), field_entry(String("x"), Integer::getType()), field_entry(String("y"), 1u, &counted_type)});
    add_entry({Any(35), Any("ignored")});
  }
};

}  // namespace

TEST(ClassBuilders, DescriptionsDefineTheirClass) {
  g_type_requests = 0;
  point_builder builder;
  EXPECT_EQ(g_type_requests, 0);  // the type function waits until asked
  Class_Generic cls = defined(defclass(builder.description()));
  ASSERT_FALSE(cls.empty());
  EXPECT_EQ(cls.object()->doc().u8(), "A point.");
  EXPECT_EQ(cls.object()->importance(), 50);
  EXPECT_EQ(cls.object()->fields_indexes().at(meta_field_untyped("y")), 1u);
  EXPECT_TRUE(cls.object()->field_type(1).same_object(Integer::getType()));
  EXPECT_EQ(g_type_requests, 1);
}

TEST(ClassBuilders, FieldEntriesCarryTypeAndFixedSlot) {
  Any entry = class_builder_base::field_entry(String("n"), 3u, Integer::getType());
  Tuple_Generic pair(entry);
  EXPECT_EQ(String(pair.at(0)).u8(), "n");
  Field field(pair.at(1));
  EXPECT_EQ(Integer(field.fixedIndex()).value(), 3);
  EXPECT_TRUE(Type(field.type()) == Integer::getType());
}
