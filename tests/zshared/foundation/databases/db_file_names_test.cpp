#include "zshared/foundation/databases/db_file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/databases/resource_manager.h"

namespace tqr {
namespace {

std::u16string U(const String& s) {
  return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

class DbFileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceManager::CleanUp();
    SetDefaultExtensions();
  }
  void TearDown() override { ResourceManager::CleanUp(); }
};

TEST_F(DbFileNamesTest, NamesFollowTheDescriptionExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* description;
    const char16_t* data;
    const char16_t* blobs;
    const char16_t* index;
    const char16_t* temporary;
  };
  const Case cases[] = {
      {u"/db/shop.zdb", u"/db/shop.zdb", u"/db/shop.dat", u"/db/shop.blb", u"/db/shop.ind", u"/db/shop"},
      {u"/db/shop.ZDB", u"/db/shop.zdb", u"/db/shop.dat", u"/db/shop.blb", u"/db/shop.ind", u"/db/shop"},
      {u"/db/shop", u"/db/shop", u"/db/shop.dat", u"/db/shop.blb", u"/db/shop.ind", u"/db/shop"},
      {u"/db/shop.old", u"/db/shop.old", u"/db/shop.old.dat", u"/db/shop.old.blb", u"/db/shop.old.ind",
       u"/db/shop.old"},
      {u"/p/x.zsp", u"/p/x.zsp", u"/p/x.dat", u"/p/x.blb", u"/p/x.ind", u"/p/x"},
  };
  for (const Case& c : cases) {
    String d, m, b, i, t;
    MakeDbFileNames(String(c.path), &d, &m, &b, &i, &t, nullptr);
    SCOPED_TRACE(std::string(String(c.path).getBufferUtf8()));
    EXPECT_EQ(U(d), c.description);
    EXPECT_EQ(U(m), c.data);
    EXPECT_EQ(U(b), c.blobs);
    EXPECT_EQ(U(i), c.index);
    EXPECT_EQ(U(t), c.temporary);
  }
}

TEST_F(DbFileNamesTest, NullOutputsAreSkipped) {
  String data;
  MakeDbFileNames(String(u"a.zdb"), nullptr, &data, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(U(data), u"a.dat");
}

TEST_F(DbFileNamesTest, ProjectPathLeavesCustomExtensionsAlone) {
  SetExtensions(u"mydb", u"mydat", u"myblb", u"myind");
  ResourceManager::get_ResourceManager()->put_TmpDataFileExt(u"tmp");
  String d, m, t;
  MakeDbFileNames(String(u"/p/x.zsp"), &d, &m, nullptr, nullptr, &t, nullptr);
  EXPECT_EQ(U(d), u"/p/x.zsp");
  EXPECT_EQ(U(m), u"/p/x.dat");
  EXPECT_EQ(U(t), u"/p/x.tmp");
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  EXPECT_EQ(std::u16string(rm->get_DescriptionExt()), u".mydb");
  EXPECT_EQ(std::u16string(rm->get_MainDataFileExt()), u".mydat");
  MakeDbFileNames(String(u"/db/a.mydb"), &d, &m, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(U(m), u"/db/a.mydat");
}

TEST_F(DbFileNamesTest, SetExtensionsFrom8BitText) {
  SetExtensions("a", ".b", nullptr, "");
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  EXPECT_EQ(std::u16string(rm->get_DescriptionExt()), u".a");
  EXPECT_EQ(std::u16string(rm->get_MainDataFileExt()), u".b");
  EXPECT_EQ(std::u16string(rm->get_BlobsDataFileExt()), u".blb");
  EXPECT_EQ(std::u16string(rm->get_IndexDataFileExt()), u".ind");
}

TEST(DbFilePaths, ExtensionHelpers) {
  struct Case {
    const char16_t* path;
    bool hasExt;
    const char16_t* name;
    const char16_t* ext;
    bool project;
  };
  const Case cases[] = {
      {u".hidden", false, u".hidden", u"", false},
      {u"a.b", true, u"a", u"b", false},
      {u"/my.dir/db.zdb", true, u"/my", u"zdb", false},
      {u"archive.tar.gz", true, u"archive", u"gz", false},
      {u"plain", false, u"plain", u"", false},
      {u"x.ZSP", true, u"x", u"ZSP", true},
      {u"x.zsp", true, u"x", u"zsp", true},
  };
  for (const Case& c : cases) {
    String path(c.path);
    SCOPED_TRACE(std::string(path.getBufferUtf8()));
    EXPECT_EQ(HasExtension(path), c.hasExt);
    EXPECT_EQ(U(ExtractFileName(path)), c.name);
    EXPECT_EQ(U(ExtractFileExt(path)), c.ext);
    EXPECT_EQ(IsProject(path), c.project);
  }
}

}  // namespace
}  // namespace tqr
