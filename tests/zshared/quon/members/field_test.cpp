#include "zshared/quon/members/field.h"

#include <gtest/gtest.h>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/recorder.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;
using quon::testing::recorder;

TEST(Fields, NewDescriptorsAreEmpty) {
  Field f;
  EXPECT_TRUE(f.type().isNone());
  EXPECT_EQ(f.doc().length(), 0);
  EXPECT_FALSE(f.isPersistent() || f.isLocal() || f.isVersioned() || f.isIndexed());
  EXPECT_TRUE(f.initialValue().isNone());
  EXPECT_TRUE(f.initializer().isNone());
  EXPECT_TRUE(f.fixedIndex().isNone());
  EXPECT_EQ(f.annotations().length(), 0u);
  EXPECT_FALSE(f.hasAnnotation(String("any")));
}

TEST(Fields, TypesResolveOnceFromTextOrFunction) {
  Field parsed;
  parsed.setType(String("Integer?"));
  Union<Type, None> t = parsed.type();
  ASSERT_FALSE(t.isNone());
  EXPECT_EQ(Type(t).name().u8(), "Integer | None");
  EXPECT_TRUE(parsed.type_spec().same_object(t));  // written back

  Field broken;
  broken.setType(String("NoSuchThing"));
  EXPECT_TRUE(broken.type().isNone());
  EXPECT_TRUE(broken.type().isNone());
  EXPECT_TRUE(broken.type_spec().empty());

  Field empty_text;
  empty_text.setType(String());
  EXPECT_EQ(Type(empty_text.type()).name().u8(), "Void");

  int calls = 0;
  auto* untyped_result = new quon::testing::lambda_callable(0, [&calls](std::span<Any const>) {
    ++calls;
    return Any(Integer::getType());
  });
  I_Callable_Generic maker(Any(instance_ptr{untyped_result}));
  untyped_result->set_result_type(Any::getType());
  Field refused;
  refused.setType(maker);
  EXPECT_TRUE(refused.type().isNone());
  EXPECT_EQ(calls, 0);
  untyped_result->set_result_type(Type::getType());
  Field made;
  made.setType(maker);
  EXPECT_TRUE(Type(made.type()) == Integer::getType());
  EXPECT_TRUE(Type(made.type()) == Integer::getType());
  EXPECT_EQ(calls, 1);
}

TEST(Fields, SettersTellTheirProperties) {
  Field f;
  recorder watched(f);
  f.setDoc(String("amount"));
  f.setPersistent(true);
  f.setInitialValue(Any(0));
  f.setInitializer(make_callable(0, [](std::span<Any const>) { return Any(1); }));
  f.setFixedIndex(Integer(3));
  EXPECT_EQ(watched.size(), 5u);
  for (auto const& m : watched.log()) EXPECT_EQ(m.id, static_cast<int>(MessageId::PROPERTY_CHANGED));
  EXPECT_EQ(String(watched.log()[1].payload).u8(), "persistent");
  EXPECT_TRUE(f.isPersistent());
  EXPECT_FALSE(f.initialValue().isNone());
  EXPECT_FALSE(f.initializer().isNone());  // both ways of initialising are kept
  EXPECT_EQ(Integer(f.fixedIndex()).value(), 3);
  EXPECT_EQ(f.doc().u8(), "amount");
}

TEST(Fields, Annotations) {
  Field f;
  recorder watched(f);
  f.setAnnotation(String(), Any(1));
  EXPECT_EQ(watched.size(), 0u);
  f.setAnnotation(String("unit"), Any("m"));
  f.setAnnotation(String("unit"), Any("m"));
  EXPECT_EQ(watched.size(), 2u);  // an equal value is accepted and told again
  EXPECT_EQ(String(f.annotationValue(String("unit"))).u8(), "m");
  HashMap<String, Any> copy = f.annotations();
  copy.set(Any("other"), Any(1));
  EXPECT_FALSE(f.hasAnnotation(String("other")));
  f.removeAnnotation(String("unit"));
  EXPECT_FALSE(f.hasAnnotation(String("unit")));
  EXPECT_EQ(watched.size(), 3u);
  f.removeAnnotation(String("unit"));
  EXPECT_EQ(watched.size(), 3u);
}
