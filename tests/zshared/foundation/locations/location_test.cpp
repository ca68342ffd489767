#include "zshared/foundation/locations/location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/directory.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {
namespace location_test {
namespace {

using test::TempFolder;

std::u16string U(const String& s) {
  return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

smart_ptr<I_Disk_Location> Disk(const char16_t* path) {
  return smart_ptr<I_Disk_Location>(CreateDiskLocation(path));
}

smart_ptr<I_Disk_Location> Disk(const std::string& nativePath) {
  return smart_ptr<I_Disk_Location>(CreateDiskLocation(nativePath.c_str()));
}

TEST(Location, PathRules) {
  struct Case {
    const char16_t* given;
    const char16_t* stored;
  };
  const Case cases[] = {
      {u"X:/data/db/x", u"X:\\data\\db\\x"},
      {u"/", u"/"},
      {u"a\\b/c", u"a\\b\\c"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(U(Disk(c.given)->get_Path()), c.stored);
}

TEST(Location, ExistingFolderGetsItsTrailingSeparator) {
  TempFolder dir;
  smart_ptr<I_Disk_Location> folder = Disk(dir.path());
  std::u16string stored = U(folder->get_Path());
  EXPECT_EQ(stored.back(), u'\\');
  EXPECT_TRUE(folder->get_IsDirectory());
  EXPECT_TRUE(folder->get_Exists());
  smart_ptr<I_Disk_Location> missing = Disk(dir / "missing");
  EXPECT_NE(U(missing->get_Path()).back(), u'\\');
  EXPECT_FALSE(missing->get_IsDirectory());
  EXPECT_FALSE(missing->get_Exists());
  EXPECT_EQ(NativePath(missing->get_Path()), dir / "missing");
}

TEST(Location, ChildrenParentsAndFileNames) {
  struct ChildCase {
    const char16_t* parent;
    const char16_t* child;
  };
  for (const ChildCase& c :
       {ChildCase{u"X:\\a\\", u"X:\\a\\b"}, ChildCase{u"X:\\a", u"X:\\a\\b"}, ChildCase{u"", u"b"}})
    EXPECT_EQ(U(Disk(c.parent)->get_ChildLocation(u"b")->get_Path()), c.child);

  for (const char16_t* path : {u"X:\\a\\b\\", u"X:\\a\\b"}) {
    smart_ptr<I_Location> parent = Disk(path)->get_ParentDirectory();
    EXPECT_EQ(U(parent->get_Path()), u"X:\\a\\");
    auto* disk = static_cast<I_Disk_Location*>(parent->QueryInterface(I_Disk_Location::kInterfaceId));
    EXPECT_TRUE(disk->get_IsDirectory());
  }
  EXPECT_EQ(U(Disk(u"b")->get_ParentDirectory()->get_Path()), u"");

  EXPECT_EQ(U(Disk(u"X:\\a\\b.txt")->get_FileName()), u"b.txt");
  EXPECT_EQ(U(Disk(u"X:\\a\\")->get_FileName()), u"");
  EXPECT_EQ(U(Disk(u"plain")->get_FileName()), u"plain");

  smart_ptr<I_Disk_Location> undefined(new Location());
  EXPECT_TRUE(undefined->get_IsUndefined());
  EXPECT_FALSE(undefined->get_ChildLocation(u"x"));
}

TEST(Location, FolderMarkAddsAndRemovesTheSeparator) {
  smart_ptr<I_Disk_Location> location = Disk(u"X:\\a");
  location->put_IsDirectory(true);
  EXPECT_EQ(U(location->get_Path()), u"X:\\a\\");
  EXPECT_TRUE(location->get_IsDirectory());
  location->put_IsDirectory(false);
  EXPECT_EQ(U(location->get_Path()), u"X:\\a");
  EXPECT_EQ(U(location->get_FileName()), u"a");
}

TEST(Location, TempFilesAreCreatedUnderUniqueNames) {
  smart_ptr<I_Disk_Location> first = I_Disk_Location::GetTempFile(String(u"zq"));
  smart_ptr<I_Disk_Location> second = I_Disk_Location::GetTempFile(String(u"zq"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(U(first->get_Path()), U(second->get_Path()));
  EXPECT_TRUE(first->get_Exists());
  EXPECT_EQ(U(first->get_FileName()).substr(0, 2), u"zq");
  smart_ptr<I_Disk_Location> sneaky = I_Disk_Location::GetTempFile(String(u"../x"));
  ASSERT_TRUE(sneaky);
  EXPECT_EQ(U(sneaky->get_ParentDirectory()->get_Path()), U(I_Disk_Location::GetTempDir()->get_Path()));
  for (auto* l : {first.get(), second.get(), sneaky.get()}) std::remove(NativePath(l->get_Path()).c_str());
}

TEST(Location, CheckLocationExists) {
  TempFolder dir;
  CheckLocationExists(Disk(dir.path()).get());
  try {
    CheckLocationExists(Disk(dir / "gone").get());
    FAIL();
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_NOT_FOUND);
  }
}

TEST(Folders, PrepareMakesMissingFoldersOnly) {
  TempFolder dir;
  smart_ptr<I_Location> root(Disk(dir.path()).get());
  smart_ptr<I_Location> made = PrepareFolder(root, u"logs");
  struct stat st;
  ASSERT_EQ(::stat((dir / "logs").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(U(PrepareFolder(root, "logs")->get_Path()), U(made->get_Path()) + u"\\");
}

TEST(Folders, AppRelativeFolderLandsInTheApplicationFolder) {
  TempFolder dir;
  I_Disk_Location::SetAppLocation(Disk(dir.path()));
  smart_ptr<I_Disk_Location> logs = PrepareAppRelativeFolderLocation(Disk(u"X:\\nowhere\\logs"));
  EXPECT_EQ(NativePath(logs->get_Path()), dir / "logs/");
  EXPECT_TRUE(logs->get_Exists());
  smart_ptr<I_Disk_Location> existing = Disk(dir.path());
  EXPECT_EQ(PrepareAppRelativeFolderLocation(existing).get(), existing.get());
  I_Disk_Location::SetAppLocation(smart_ptr<I_Disk_Location>());
  EXPECT_TRUE(I_Disk_Location::GetAppLocation()->get_Exists());
}

TEST(Directory, ListsEveryEntry) {
  TempFolder dir;
  test::WriteBytes(dir / "one", "1");
  test::WriteBytes(dir / "two", "2");
  Directory walk(Disk(dir.path()));
  std::set<std::u16string> names;
  while (smart_ptr<I_Disk_Location> item = walk.NextItem()) names.insert(U(item->get_FileName()));
  EXPECT_TRUE(names.count(u"one") && names.count(u"two"));
  EXPECT_TRUE(walk.NextItem());  // an ended search starts over

  // A copy takes the running search over; the original starts afresh.
  Directory original(Disk(dir.path()));
  ASSERT_TRUE(original.NextItem());
  Directory copy(original);
  int rest = 0;
  while (copy.NextItem()) ++rest;
  int all = 0;
  while (original.NextItem()) ++all;
  EXPECT_EQ(rest + 1, all);

  Directory missing(Disk(dir / "missing"));
  EXPECT_FALSE(missing.NextItem());
}

}  // namespace
}  // namespace location_test
}  // namespace tqr
