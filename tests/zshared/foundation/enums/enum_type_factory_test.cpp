#include "zshared/foundation/enums/enum_type_factory.h"

#include <gtest/gtest.h>

#include "support/fake_schema.h"
#include "support/kernel_strings.h"

namespace tqr {
namespace {

using namespace test;

smart_ptr<ArrayOfClasses<String>> Idents(std::initializer_list<const char16_t*> texts) {
  smart_ptr<ArrayOfClasses<String>> list(new ArrayOfClasses<String>());
  for (const char16_t* t : texts) list->Append(String(t));
  return list;
}

TEST(CreateEnumType, AddsTheIdentifiersInListOrder) {
  smart_ptr<FakeDatabase> db(new FakeDatabase(u"a.zdb"));
  smart_ptr<I_Type_Enumerated> type = CreateEnumType(smart_ptr<I_Database>(db.get()), String(u"color"),
                                                     Idents({u"red", u"green", u"blue"}), 255);
  ASSERT_TRUE(type);
  EXPECT_EQ(db->lastKind, 11u);
  EXPECT_EQ(type->get_MaxIdentCount(), 255);
  EXPECT_TRUE(type->get_IdentAsString(1) == String(u"red"));
  EXPECT_TRUE(type->get_IdentAsString(3) == String(u"blue"));
  EXPECT_EQ(db->get_TypeCount(), 1u);
}

TEST(CreateEnumType, EmptyListSetsOnlyTheMaximum) {
  smart_ptr<FakeDatabase> db(new FakeDatabase(u"a.zdb"));
  smart_ptr<I_Type_Enumerated> type =
      CreateEnumType(smart_ptr<I_Database>(db.get()), String(u"e"), Idents({}), 65535);
  EXPECT_EQ(type->get_MaxIdentCount(), 65535);
  EXPECT_EQ(db->type(0)->IdentCount(), 0u);
}

TEST(CreateEnumType, InvalidIdentifierDropsTheTypeAndPassesTheError) {
  smart_ptr<FakeDatabase> db(new FakeDatabase(u"a.zdb"));
  try {
    CreateEnumType(smart_ptr<I_Database>(db.get()), String(u"bad"), Idents({u"ok", u"9lives"}), 255);
    FAIL() << "an invalid identifier was accepted";
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_ENUM_VALUE_INVALID);
  }
  EXPECT_EQ(db->get_TypeCount(), 0u);
}

}  // namespace
}  // namespace tqr
