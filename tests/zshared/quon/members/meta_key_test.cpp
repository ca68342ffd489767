#include "zshared/quon/members/meta_key.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/members/field_info.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/text/string.h"

using namespace quon;
using namespace quon::internal;

TEST(MetaKeys, OneKeyPerTextAndKind) {
  meta_field_untyped f("name");
  meta_method_untyped m("name");
  meta_property_untyped p("name");
  EXPECT_NE(static_cast<void*>(f.id()), static_cast<void*>(m.id()));
  EXPECT_NE(static_cast<void*>(m.id()), static_cast<void*>(p.id()));
  EXPECT_EQ(meta_method_untyped("name"), m);
  EXPECT_EQ(std::hash<meta_method_untyped>()(m), reinterpret_cast<std::size_t>(m.id()));
}

TEST(MetaKeys, LiteralsRuntimeCopiesAndStringsShareTheKey) {
  std::string runtime = "interned_once";
  meta_method_untyped copied(runtime.c_str());
  auto literal = helpers::create_literal_meta_method("interned_once", 13);
  EXPECT_EQ(copied, literal);
  auto literal_first = helpers::create_literal_meta_property("literal_first", 13);
  meta_property_untyped copied_later(std::string("literal_first").c_str());
  EXPECT_EQ(literal_first, copied_later);
  EXPECT_EQ(literal_first.name().u8(), "literal_first");
  EXPECT_EQ(meta_field_untyped(String(u"utf16 \u00e9")), meta_field_untyped("utf16 \xC3\xA9"));
}

TEST(MetaKeys, EmptyNamesAndEmbeddedZeros) {
  meta_field_untyped empty("", 0);
  EXPECT_EQ(empty, helpers::create_literal_meta_field(nullptr, 0));
  EXPECT_EQ(empty.name().u8(), "");
  meta_field_untyped full("a\0b", 3);
  meta_field_untyped cut("a\0b");
  EXPECT_NE(full, cut);
  EXPECT_EQ(cut, meta_field_untyped("a"));
  EXPECT_EQ(full.name().u8().size(), 3u);
}

TEST(MetaKeys, KeysOutliveEveryHandleOfTheirName) {
  void* first;
  {
    meta_method_untyped k(std::string("transient_name").c_str());
    first = k.id();
    String n = k.name();
  }
  EXPECT_EQ(static_cast<void*>(meta_method_untyped("transient_name").id()), first);
}

TEST(MetaKeys, ConcurrentInterningYieldsOneKey) {
  std::vector<void*> ids(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&ids, t] { ids[t] = meta_property_untyped("raced").id(); });
  for (auto& t : threads) t.join();
  for (void* id : ids) EXPECT_EQ(id, ids[0]);
}

TEST(FieldInfo, CopySwapAndLazyTypeResolution) {
  field_info a(meta_field_untyped("count"));
  a.set_type_spec(Any("Integer"));
  a.initial_value = Any(3);
  field_info b(a);
  EXPECT_EQ(b.key, a.key);
  Any t = b.type();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(Type(t).name().u8(), "Integer");
  EXPECT_TRUE(b.type_spec().same_object(t));  // stored for the next call
  EXPECT_TRUE(b.type().same_object(t));
  EXPECT_TRUE(a.type_spec().is_kind(ObjectType::STRING));

  field_info unknown(meta_field_untyped("other"));
  unknown.set_type_spec(Any("NoSuchType"));
  EXPECT_TRUE(unknown.type().empty());
  EXPECT_TRUE(unknown.type_spec().is_kind(ObjectType::STRING));  // tried again later

  a.swap(a);
  EXPECT_EQ(Integer(a.initial_value).value(), 3);
  a.swap(unknown);
  EXPECT_EQ(a.key, meta_field_untyped("other"));
  EXPECT_EQ(Integer(unknown.initial_value).value(), 3);
  field_info moved(std::move(unknown));
  EXPECT_EQ(moved.key, meta_field_untyped("count"));
}
