#include "zshared/quon/tables/table_header.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/modules/module.h"

using namespace quon;

TEST(TableHeaders, TheClassIsBuiltOnceAndPublishedInTheModuleQuon) {
  Class_Generic const& cls = TableHeader::getClass();
  ASSERT_FALSE(cls.empty());
  EXPECT_TRUE(TableHeader::getClass().same_object(cls));
  EXPECT_EQ(std::string(cls.name().u8()), "TableHeader");
  EXPECT_EQ(std::string(cls.doc().u8()), "Table header to return from generators.");
  EXPECT_TRUE(cls.isAncestor(List<Any>::getClass())) << "a header is a list";
  Union<Module, None> quon = find_module(String("quon"));
  ASSERT_FALSE(quon.isNone());
  Union<Class_Generic, None> found = Module(quon).findClass(String("TableHeader"));
  ASSERT_FALSE(found.isNone());
  EXPECT_TRUE(found.same_object(cls));
}

TEST(TableHeaders, OnlyInstancesOfTheClassCastToHeaders) {
  EXPECT_TRUE(TableHeader::cast(String("header")).isNone());
  EXPECT_TRUE(TableHeader::cast(Any(3)).isNone());
}
