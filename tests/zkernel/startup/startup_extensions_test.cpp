#include "zkernel/startup/startup_extensions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/startup/icu_defaults.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/quon/runtime/warnings.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

fs::path MakeFolder(fs::path const& parent, char const* name, fs::perms perms = fs::perms(0755)) {
  fs::path folder = parent / name;
  fs::create_directories(folder);
  fs::permissions(folder, perms);
  return folder;
}

// The sub-folders in the order the file system lists them.
std::vector<fs::path> Listing(fs::path const& folder) {
  std::vector<fs::path> folders;
  for (auto const& entry : fs::directory_iterator(folder))
    if (entry.is_directory()) folders.push_back(entry.path());
  return folders;
}

TEST(StartupExtensions, FoldersNamedForTheProductComeFirstTheLastFoundFirst) {
  test::TempFolder temp;
  fs::path const kernel = MakeFolder(temp.path(), "zextensions");
  for (char const* name : {"zarquine_js", "other", "zarquine_python", "another"}) MakeFolder(kernel, name);

  std::vector<fs::path> expected;
  std::vector<fs::path> others;
  for (fs::path const& folder : Listing(kernel)) {
    if (folder.filename().string().find("zarquine") != std::string::npos)
      expected.insert(expected.begin(), folder);
    else
      others.push_back(folder);
  }
  expected.insert(expected.end(), others.begin(), others.end());
  EXPECT_EQ(MakeStartupExtensionLoadList(kernel, std::nullopt, false), expected);
}

// The object system's log records while a test runs; the previous sink
// comes back afterwards.
class ObjectSystemLog {
 public:
  ObjectSystemLog() : mPrevious(quon::set_log_sink(&Record)) { Records().clear(); }
  ~ObjectSystemLog() {
    quon::set_log_sink(mPrevious);
    Records().clear();
  }
  ObjectSystemLog(ObjectSystemLog const&) = delete;
  ObjectSystemLog& operator=(ObjectSystemLog const&) = delete;

  static std::vector<std::pair<quon::log_level, std::string>>& Records() {
    static std::vector<std::pair<quon::log_level, std::string>> records;
    return records;
  }

 private:
  static void Record(quon::log_level level, quon::String const& text) {
    Records().emplace_back(level, text.toStdString());
  }
  quon::log_sink mPrevious;
};

TEST(StartupExtensions, AFolderThatFailsToLoadIsLoggedAndTheOthersStillLoad) {
  ObjectSystemLog log;
  int64_t const warningsBefore = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
  std::vector<fs::path> loaded;
  xInternalError const failure(ERR_INTERNAL_ERROR, u"The entry point is missing.");
  LoadExtensionFolders({"first", "broken", "last"}, [&](fs::path const& folder) {
    if (folder == "broken") throw failure;
    loaded.push_back(folder);
  });
  EXPECT_EQ(loaded, (std::vector<fs::path>{"first", "last"}));
  ASSERT_EQ(ObjectSystemLog::Records().size(), 1u);
  EXPECT_EQ(ObjectSystemLog::Records()[0].first, quon::log_level::ERROR);
  EXPECT_EQ(ObjectSystemLog::Records()[0].second, std::string(failure.get_ErrorString().getBufferUtf8()));
  EXPECT_EQ(gKernelStatistics.Get(Kernel_Statistics::kWarnings) - warningsBefore, 1)
      << "the kernel's warnings log keeps the failure too";
}

TEST(StartupExtensions, TheUsersFoldersFollowOutsideServerModeOnly) {
  test::TempFolder temp;
  fs::path const kernel = MakeFolder(temp.path(), "zextensions");
  fs::path const own = MakeFolder(kernel, "zarquine_js");
  fs::path const user = MakeFolder(temp.path(), "user");
  fs::path const mine = MakeFolder(user, "mine");

  EXPECT_EQ(MakeStartupExtensionLoadList(kernel, user, false), (std::vector<fs::path>{own, mine}));
  EXPECT_EQ(MakeStartupExtensionLoadList(kernel, user, true), (std::vector<fs::path>{own}));
}

TEST(StartupExtensions, AServerSkipsFoldersOthersMayWrite) {
  test::TempFolder temp;
  fs::path const kernel = MakeFolder(temp.path(), "zextensions");
  fs::path const trusted = MakeFolder(kernel, "trusted");
  MakeFolder(kernel, "planted", fs::perms(0777));
  MakeFolder(kernel, "group", fs::perms(0775));

  EXPECT_EQ(MakeStartupExtensionLoadList(kernel, std::nullopt, true), (std::vector<fs::path>{trusted}));
  EXPECT_EQ(MakeStartupExtensionLoadList(kernel, std::nullopt, false).size(), 3u);

  fs::permissions(kernel, fs::perms(0777));
  EXPECT_TRUE(MakeStartupExtensionLoadList(kernel, std::nullopt, true).empty());
}

TEST(StartupExtensions, AdminOwnership) {
  test::TempFolder temp;
  EXPECT_TRUE(IsAdminOwnedFolder(MakeFolder(temp.path(), "closed")));
  EXPECT_FALSE(IsAdminOwnedFolder(MakeFolder(temp.path(), "open", fs::perms(0757))));
  EXPECT_FALSE(IsAdminOwnedFolder(fs::path(temp.path()) / "missing"));
  EXPECT_TRUE(IsAdminOwnedFolder("/"));
}

TEST(StartupExtensions, TheUsersFolderFollowsTheSetting) {
  ZarquineSetUserExtensionsLocation(String("/srv/ext"));
  EXPECT_EQ(zsql::GetUserExtensionsFolder(), fs::path("/srv/ext"));
  ZarquineSetUserExtensionsLocation(String());
  EXPECT_EQ(zsql::GetUserExtensionsFolder().filename(), fs::path("org.zarquine.zextensions"));
  EXPECT_EQ(zsql::GetKernelExtensionsFolder().filename(), fs::path("zextensions"));
}

TEST(IcuDefaults, FixedOffsetZoneIds) {
  struct Case {
    int32_t bias;
    char const* id;
  };
  for (Case const c : {Case{-330, "GMT+05:30"}, Case{0, "GMT+00:00"}, Case{300, "GMT-05:00"},
                       Case{-60, "GMT+01:00"}, Case{5, "GMT-00:05"}, Case{-765, "GMT+12:45"}}) {
    SCOPED_TRACE(c.bias);
    EXPECT_EQ(FixedOffsetZoneId(c.bias), c.id);
  }
}

TEST(IcuDefaults, PosixLocaleNames) {
  EXPECT_EQ(IcuLocaleFromPosixName("de_DE.UTF-8@euro"), "de_DE");
  EXPECT_EQ(IcuLocaleFromPosixName("fr_CA"), "fr_CA");
  EXPECT_FALSE(IcuLocaleFromPosixName("C").empty());
  EXPECT_EQ(IcuLocaleFromPosixName(".UTF-8"), "");
}

TEST(IcuDefaults, TimeZoneValues) {
  EXPECT_EQ(ZoneIdFromTzValue("Europe/Paris"), "Europe/Paris");
  EXPECT_EQ(ZoneIdFromTzValue(":Europe/Paris"), "Europe/Paris");
  EXPECT_EQ(ZoneIdFromTzValue("/usr/share/zoneinfo/Asia/Tokyo"), "Asia/Tokyo");
  EXPECT_EQ(ZoneIdFromTzValue("Not/A_Zone"), "");
  EXPECT_EQ(ZoneIdFromTzValue(""), "");
}

}  // namespace
}  // namespace tqr
