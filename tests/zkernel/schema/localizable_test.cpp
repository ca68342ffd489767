#include "zkernel/schema/localizable.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"

namespace tqr {
namespace {

class Object final : public UnknownJoined<UnknownImpl<I_Unknown>, Localizable_Imp> {
 public:
  explicit Object(bool locking = false) : UnknownJoined(true, false, locking) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1004, FaceOffset<I_Localizable>(this)}, {0, 0}};
    return table;
  }
  int localeChanges = 0;
  int encodingChanges = 0;

 protected:
  void OnLocaleChanged() override { ++localeChanges; }
  void OnStorageEncodingChanged() override { ++encodingChanges; }
};

smart_ptr<I_Localizable> Face(Object* object) {
  return smart_ptr<I_Localizable>(static_cast<I_Localizable*>(object));
}

TEST(Localizable, WithoutSettingsItFollowsTheSystemObject) {
  smart_ptr<Object> object(new Object());
  smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
  ASSERT_TRUE(system);
  EXPECT_FALSE(object->get_HasOwnSettings());
  EXPECT_STREQ(object->get_LocaleName(), system->get_LocaleName());
  EXPECT_EQ(object->get_Collator(), system->get_Collator());
  EXPECT_EQ(object->get_StorageConverter(), nullptr);
  EXPECT_EQ(std::string(object->get_StorageEncoding().getBufferUtf8()), "UTF-16");
}

TEST(Localizable, OwnSettingsWinOverTheParentsAndResetDropsThem) {
  smart_ptr<Object> parent(new Object(true));
  smart_ptr<Object> child(new Object());
  parent->put_LocaleName("de_DE");
  child->put_Parent(Face(parent.get()), false);
  EXPECT_STREQ(child->get_LocaleName(), "de_DE");
  EXPECT_EQ(child->get_Collator(), parent->get_Collator());
  child->put_LocaleName("fr_FR");
  EXPECT_EQ(child->localeChanges, 1);
  EXPECT_STREQ(child->get_LocaleName(), "fr_FR");
  EXPECT_NE(child->get_Collator(), parent->get_Collator());
  child->put_Parent(Face(parent.get()), true);
  EXPECT_FALSE(child->get_HasOwnLocale());
  EXPECT_STREQ(child->get_LocaleName(), "de_DE");
}

TEST(Localizable, CollationAttributesFallBackOneByOne) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  child->put_Parent(Face(parent.get()), false);
  int32_t const attribute = 5;  // strength
  int32_t const inherited = parent->get_CollationAttribute(attribute);
  child->put_CollationAttribute(attribute, 0);
  EXPECT_TRUE(child->get_HasOwnCollationAttribute(attribute));
  EXPECT_EQ(child->get_CollationAttribute(attribute), 0);
  child->UseParentCollationAttribute(attribute);
  EXPECT_FALSE(child->get_HasOwnCollationAttributes());
  EXPECT_EQ(child->get_CollationAttribute(attribute), inherited);
  EXPECT_EQ(child->get_Collator(), parent->get_Collator());
}

TEST(Localizable, StorageEncodingMakesAConverterAndUtf16NeedsNone) {
  smart_ptr<Object> parent(new Object());
  smart_ptr<Object> child(new Object());
  child->put_Parent(Face(parent.get()), false);
  parent->put_StorageEncoding("UTF-8");
  EXPECT_EQ(parent->encodingChanges, 1);
  ASSERT_NE(parent->get_StorageConverter(), nullptr);
  EXPECT_EQ(child->get_StorageConverter(), parent->get_StorageConverter());
  child->put_StorageEncoding("UTF-16");
  EXPECT_TRUE(child->get_HasOwnStorageConverter());
  EXPECT_EQ(child->get_StorageConverter(), nullptr);
  EXPECT_EQ(std::string(child->get_StorageEncoding().getBufferUtf8()), "UTF-16");
}

TEST(Localizable, ConvertsThroughTheIoConverter) {
  smart_ptr<Object> object(new Object());
  object->put_IOEncoding("UTF-8");
  char16_t wide[8] = {};
  char16_t* end = object->ConvertToUTF16("h\xC3\xA9", 3, wide, 8, nullptr);
  EXPECT_EQ(end - wide, 2);
  EXPECT_EQ(wide[1], u'\u00E9');
  char narrow[8] = {};
  char* last = object->ConvertFromUTF16(wide, 2, narrow, 8, nullptr);
  EXPECT_EQ(std::string(narrow, last), "h\xC3\xA9");
}

}  // namespace
}  // namespace tqr
