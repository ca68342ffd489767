#include "zkernel/startup/extension_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "zkernel/startup/kernel_globals.h"
#include "zkernel/startup/startup_extensions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/quon/runtime/warnings.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// Every test works in a folder of its own, so that its paths were never loaded
// before in this process, and reads what the test library's entries logged.
class ExtensionLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    mLog = fs::path(mTemp.path()) / "entries.log";
    ::setenv("ZARQUINE_TEST_EXTENSION_LOG", mLog.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("ZARQUINE_TEST_EXTENSION_LOG"); }

  fs::path Folder(fs::path const& relative) const {
    fs::path folder = fs::path(mTemp.path()) / relative;
    fs::create_directories(folder);
    return folder;
  }

  // A copy of the test library at the relative path.
  fs::path Library(fs::path const& relative) const {
    fs::path const file = fs::path(mTemp.path()) / relative;
    fs::create_directories(file.parent_path());
    fs::copy_file(ZARQUINE_TEST_EXTENSION, file);
    fs::permissions(file, fs::perms(0755));
    return file;
  }

  fs::path TextFile(fs::path const& relative) const {
    fs::path const file = fs::path(mTemp.path()) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "not a library\n";
    return file;
  }

  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    std::ifstream in(mLog);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test::TempFolder mTemp;
  fs::path mLog;
};

// The error of a failed load, or a failure of the test when none came.
xException LoadFailure(std::string const& path, std::string const& entry = {}) {
  try {
    zsql::LoadExtension(path, entry);
  } catch (xException const& error) {
    return error;
  }
  ADD_FAILURE() << path << " loaded";
  return xException();
}

void ExpectLoaderMessage(xException const& error, char const* message) {
  EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INTERNAL_ERROR));
  EXPECT_TRUE(error.has_Param(1));
  EXPECT_EQ(Utf8(error.get_Param(1)), "");
  EXPECT_EQ(Utf8(error.get_Param(2)), message);
}

// What the object system's log received while a test listened.
std::vector<std::string>& LoggedErrors() {
  static std::vector<std::string> records;
  return records;
}

class ServerMode {
 public:
  ServerMode() : mWas(std::exchange(gKernelInServerMode, true)) {}
  ~ServerMode() { gKernelInServerMode = mWas; }
  ServerMode(ServerMode const&) = delete;
  ServerMode& operator=(ServerMode const&) = delete;

 private:
  bool mWas;
};

TEST_F(ExtensionLoader, AFolderLoadsTheLibraryNamedAfterItOnceAndIsRecorded) {
  fs::path const library = Library("zextensions/probe/probe.so");
  std::string const folder = library.parent_path().string();

  zsql::LoadExtension(folder);
  EXPECT_TRUE(zsql::IsExtensionLoaded(library.string()));
  EXPECT_FALSE(zsql::IsExtensionLoaded(folder));
  zsql::LoadExtension(folder);
  zsql::LoadExtension(library.string());
  EXPECT_EQ(Logged(), std::vector<std::string>{library.string()});

  LoadedExtensionRegistry& registry = GetLoadedExtensionRegistry();
  std::lock_guard lock(registry.mMutex);
  auto const it = registry.mExtensions.find(String(library.c_str()));
  ASSERT_NE(it, registry.mExtensions.end());
  EXPECT_NE(it->second, nullptr);
}

TEST_F(ExtensionLoader, AMissingEntryPointUnloadsTheLibraryAndRecordsNothing) {
  fs::path const library = Library("lonely.so");
  ExpectLoaderMessage(LoadFailure(library.string(), "no_such_entry"), "The entry point is missing.");
  EXPECT_FALSE(zsql::IsExtensionLoaded(library.string()));
  EXPECT_EQ(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ExtensionLoader, AnEntryThatReportsAnErrorIsRunAgainOnTheNextLoad) {
  fs::path const library = Library("refusing.so");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    xException const error = LoadFailure(library.string(), "test_failing_entry");
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INTERNAL_ERROR));
    EXPECT_EQ(Utf8(error.get_Param(1)), "the test extension refuses to start");
    EXPECT_FALSE(error.has_Param(2));
    EXPECT_FALSE(zsql::IsExtensionLoaded(library.string()));
    EXPECT_EQ(Logged().size(), static_cast<size_t>(attempt));
  }
  EXPECT_EQ(Logged().front(), library.string() + " failing");
}

TEST_F(ExtensionLoader, WhatIsNotALoadableLibraryFailsWithItsMessage) {
  struct Case {
    fs::path path;
    char const* message;
    bool firstParameter;
  };
  Case const cases[] = {
      {Folder("empty"), "Expected dynamic library or Python/JavaScript script.", true},
      {TextFile("readme.txt"), "Expected dynamic library or Python/JavaScript script.", true},
      {TextFile("upper/UPPER.SO"), "Expected dynamic library or Python/JavaScript script.", true},
      {TextFile("script.py"), "No default PythonLanguage implementation set.", false},
      {TextFile("module.js"), "The 'zarquine_js' extension is missing!", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path.string());
    xException const error = LoadFailure(c.path.string());
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INTERNAL_ERROR));
    EXPECT_EQ(error.has_Param(1), c.firstParameter);
    EXPECT_EQ(Utf8(error.get_Param(2)), c.message);
    EXPECT_FALSE(zsql::IsExtensionLoaded(c.path.string()));
  }

  fs::path const broken = TextFile("broken.so");
  xException const error = LoadFailure(broken.string());
  EXPECT_NE(Utf8(error.get_Param(2)).find("broken.so"), std::string::npos) << Utf8(error.get_Param(2));
  EXPECT_FALSE(zsql::IsExtensionLoaded(broken.string()));
}

TEST_F(ExtensionLoader, RelativeNamesAreFoundInTheKernelsFolderBeforeTheUsers) {
  fs::path const kernel = Folder("kernel");
  fs::path const user = Folder("user");
  TextFile("kernel/myext.py");
  TextFile("user/myext.so");
  TextFile("kernel/both.py");
  TextFile("kernel/both.so");
  TextFile("user/mine.js");
  TextFile("user/plain");
  Folder("kernel/packaged");
  TextFile("kernel/packaged/packaged.js");
  TextFile("kernel/packaged/other.so");

  struct Case {
    std::string name;
    std::string expected;
  };
  Case const cases[] = {
      {"myext", (kernel / "myext.py").string()},
      {"myext.so", (user / "myext.so").string()},
      {"both", (kernel / "both.so").string()},
      {"mine", (user / "mine.js").string()},
      {"plain", (user / "plain").string()},
      {"packaged", (kernel / "packaged" / "packaged.js").string()},
      {"nowhere", "nowhere"},
      {"nowhere.so", "nowhere.so"},
      {"/absolute/not/there.so", "/absolute/not/there.so"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zsql::ResolveExtensionPath(c.name, kernel, user), c.expected);
  }
  EXPECT_EQ(zsql::ResolveExtensionPath("mine", kernel, std::nullopt), "mine");
}

TEST_F(ExtensionLoader, AServerLoadsOnlyFilesNobodyElseMayWrite) {
  fs::path const open = Library("server/open.so");
  fs::path const closed = Library("server/closed.so");
  fs::permissions(open, fs::perms(0666));
  fs::permissions(closed, fs::perms(0644));
  ServerMode const server;

  ExpectLoaderMessage(
      LoadFailure(open.string()),
      (open.string() + ": not loaded, it is not owned by the administrator or is writable by others")
          .c_str());
  EXPECT_FALSE(zsql::IsExtensionLoaded(open.string()));
  zsql::LoadExtension(closed.string());
  EXPECT_TRUE(zsql::IsExtensionLoaded(closed.string()));
  EXPECT_EQ(Logged(), std::vector<std::string>{closed.string()});
}

TEST_F(ExtensionLoader, TheStartLoadsTheProductsFoldersFirstAndGoesOnAfterAFailure) {
  fs::path const kernel = Folder("zextensions");
  for (char const* name : {"zarquine_one", "other", "zarquine_two", "another"})
    Library(fs::path("zextensions") / name / (std::string(name) + ".so"));
  Folder("zextensions/nothing_inside");

  std::vector<fs::path> const order = MakeStartupExtensionLoadList(kernel, std::nullopt, false);
  ASSERT_EQ(order.size(), 5u);
  std::vector<std::string> expected;
  for (fs::path const& folder : order)
    if (folder.filename() != "nothing_inside")
      expected.push_back((folder / folder.filename()).string() + ".so");
  EXPECT_TRUE(expected[0].find("zarquine_") != std::string::npos);
  EXPECT_TRUE(expected[1].find("zarquine_") != std::string::npos);

  LoggedErrors().clear();
  quon::log_sink const previous = quon::set_log_sink(
      +[](quon::log_level, quon::String const& text) { LoggedErrors().push_back(text.toStdString()); });
  LoadExtensionFolders(order, [](fs::path const& folder) { zsql::LoadExtension(folder.string()); });
  quon::set_log_sink(previous);

  EXPECT_EQ(Logged(), expected);
  ASSERT_EQ(LoggedErrors().size(), 1u);
  xException const error = LoadFailure((kernel / "nothing_inside").string());
  EXPECT_EQ(Utf8(error.get_Param(2)), "Expected dynamic library or Python/JavaScript script.");
  EXPECT_EQ(LoggedErrors()[0], Utf8(error.get_ErrorString()));
}

TEST_F(ExtensionLoader, TheStartLoadsEveryFolderOfTheUsersExtensionsFolder) {
  fs::path const user = Folder("user");
  fs::path const one = Library("user/one/one.so");
  fs::path const two = Library("user/two/two.so");
  ZarquineSetUserExtensionsLocation(String(user.c_str()));
  LoadStartupExtensions();
  ZarquineSetUserExtensionsLocation(String());

  std::vector<std::string> logged = Logged();
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<std::string>{one.string(), two.string()}));
}

TEST(ExtensionApi, TheContextFunctionsFollowTheirContracts) {
  zarquine_api_t const& api = zsql::GetExtensionApi();
  EXPECT_EQ(api.version, 2);
  EXPECT_EQ(api.create_function, nullptr);

  zarquine_context context;
  EXPECT_EQ(api.aggregate_context(&context, 0), nullptr);
  void* const block = api.aggregate_context(&context, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(api.aggregate_context(&context, 0), block);
  EXPECT_EQ(api.aggregate_context(&context, 4096), block);

  EXPECT_EQ(api.set_error(&context, "first", -1), 0);
  EXPECT_EQ(context.mError, "first");
  api.set_error(&context, "second text", 6);
  EXPECT_EQ(context.mError, "second");
  api.set_error(&context, nullptr, 3);
  EXPECT_EQ(context.mError, "");

  void* const kept = api.malloc_block(&context, 8);
  void* const freed = api.malloc_block(&context, 8);
  api.free_block(&context, freed);
  EXPECT_EQ(context.mBlocks, std::vector<void*>{kept});
  void* const own = api.malloc_block(nullptr, 8);
  api.free_block(nullptr, own);
  EXPECT_EQ(api.malloc_block(&context, 0), nullptr);

  EXPECT_EQ(api.set_error(nullptr, "ignored", -1), 0);
  EXPECT_EQ(api.argument_count(nullptr), 0);
  EXPECT_EQ(api.user_data(nullptr), nullptr);
  EXPECT_EQ(api.aggregate_context(nullptr, 8), nullptr);
}

TEST(ExtensionApi, TheFolderFunctionsReadAndMoveTheSettings) {
  zarquine_api_t const& api = zsql::GetExtensionApi();
  EXPECT_EQ(fs::path(api.extensions_folder()), zsql::GetKernelExtensionsFolder());
  api.set_user_extensions_folder("/srv/zq-extensions");
  EXPECT_STREQ(api.user_extensions_folder(), "/srv/zq-extensions");
  api.set_user_extensions_folder(nullptr);
  EXPECT_EQ(fs::path(api.user_extensions_folder()).filename(), "org.zarquine.zextensions");
}

}  // namespace
}  // namespace tqr
