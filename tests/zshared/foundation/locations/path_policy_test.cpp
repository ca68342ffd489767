#include "zshared/foundation/locations/path_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// The limit is process-wide: every test leaves it lifted.
class PathPolicy : public ::testing::Test {
 protected:
  void TearDown() override { SetAllowedCallerFolders({}); }

  static bool Allowed(const std::string& nativePath) {
    try {
      CheckCallerPath(StoredPath(nativePath));
      return true;
    } catch (const xException& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INVALID_PATH)) << nativePath;
      return false;
    }
  }

  TempFolder mRoot;
};

TEST_F(PathPolicy, NoLimitAllowsEveryPath) {
  EXPECT_TRUE(Allowed("/etc/passwd"));
  EXPECT_TRUE(Allowed(""));
  EXPECT_TRUE(Allowed("relative/name"));
}

TEST_F(PathPolicy, LimitKeepsCallersInsideTheirFolders) {
  const std::string allowed = mRoot / "allowed";
  const std::string other = mRoot / "allowedX";
  fs::create_directories(allowed + "/sub");
  fs::create_directories(other);
  fs::create_symlink(other, allowed + "/escape");
  fs::create_symlink(allowed + "/sub", mRoot / "inward");
  SetAllowedCallerFolders({allowed + "/"});

  struct Case {
    const char* name;
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {"file in the folder", allowed + "/data.blb", true},
      {"new file in a new subfolder", allowed + "/new/deeper/x.txt", true},
      {"the folder itself", allowed, true},
      {"dot-dot back inside", allowed + "/sub/../data", true},
      {"dot-dot out of the folder", allowed + "/../allowedX/data", false},
      {"sibling sharing the name's prefix", other + "/data", false},
      {"link inside pointing out", allowed + "/escape/data", false},
      {"link outside pointing in", mRoot / "inward/data", true},
      {"system file", "/etc/passwd", false},
      {"empty path", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Allowed(c.path), c.allowed) << c.name;
}

TEST_F(PathPolicy, StoredSeparatorsAreJudgedLikeNativeOnes) {
  SetAllowedCallerFolders({mRoot.path()});
  std::string stored = mRoot / "a/b.txt";
  for (char& c : stored)
    if (c == '/') c = '\\';
  EXPECT_TRUE(Allowed(stored));
  EXPECT_EQ(GetAllowedCallerFolders().size(), 1u);
  SetAllowedCallerFolders({});
  EXPECT_TRUE(GetAllowedCallerFolders().empty());
}

}  // namespace
}  // namespace tqr
