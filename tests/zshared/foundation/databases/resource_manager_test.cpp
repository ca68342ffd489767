#include "zshared/foundation/databases/resource_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_strings.h"

namespace tqr {
namespace {

std::u16string Text(const char16_t* p) {
  return p;
}

class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResourceManager::CleanUp(); }
  void TearDown() override { ResourceManager::CleanUp(); }
};

TEST_F(ResourceManagerTest, NewManagerHoldsEmptyExtensions) {
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  EXPECT_EQ(rm, ResourceManager::get_ResourceManager());
  for (const char16_t* ext : {rm->get_DescriptionExt(), rm->get_MainDataFileExt(), rm->get_IndexDataFileExt(),
                              rm->get_BlobsDataFileExt(), rm->get_TmpDataFileExt()})
    EXPECT_EQ(Text(ext), u"");
}

TEST_F(ResourceManagerTest, SettingAddsTheDotAndEmptySelectsTheDefault) {
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  struct Case {
    void (ResourceManager::*put)(const char16_t*);
    const char16_t* (ResourceManager::*get)();
    const char16_t* given;
    const char16_t* stored;
  };
  const Case cases[] = {
      {&ResourceManager::put_DescriptionExt, &ResourceManager::get_DescriptionExt, u"abc", u".abc"},
      {&ResourceManager::put_DescriptionExt, &ResourceManager::get_DescriptionExt, u".abc", u".abc"},
      {&ResourceManager::put_DescriptionExt, &ResourceManager::get_DescriptionExt, u"", u".zdb"},
      {&ResourceManager::put_MainDataFileExt, &ResourceManager::get_MainDataFileExt, nullptr, u".dat"},
      {&ResourceManager::put_IndexDataFileExt, &ResourceManager::get_IndexDataFileExt, u"", u".ind"},
      {&ResourceManager::put_BlobsDataFileExt, &ResourceManager::get_BlobsDataFileExt, u"", u".blb"},
      {&ResourceManager::put_TmpDataFileExt, &ResourceManager::get_TmpDataFileExt, nullptr, u".tmp"},
  };
  for (const Case& c : cases) {
    (rm->*c.put)(c.given);
    EXPECT_EQ(Text((rm->*c.get)()), c.stored);
  }
}

TEST_F(ResourceManagerTest, LongExtensionIsCutTo31Units) {
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  std::u16string forty(40, u'x');
  rm->put_MainDataFileExt(forty.c_str());
  EXPECT_EQ(Text(rm->get_MainDataFileExt()), u"." + std::u16string(30, u'x'));
}

TEST_F(ResourceManagerTest, CleanUpStartsAfresh) {
  ResourceManager::get_ResourceManager()->put_DescriptionExt(u"x");
  ResourceManager::CleanUp();
  EXPECT_EQ(Text(ResourceManager::get_ResourceManager()->get_DescriptionExt()), u"");
}

}  // namespace
}  // namespace tqr
