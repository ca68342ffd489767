// LOAD_EXTENSION: only administrators load, only paths that stay inside the
// extensions folders reach the loader, and a node loads once.
#include "zkernel/sql/functions/system/enode_func_load_extension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../strings/string_nodes.h"
#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"

namespace tqr {
namespace {

using test::Call;
using test::Text;

std::vector<std::string>& Loaded() {
  static std::vector<std::string> loaded;
  return loaded;
}

void RecordLoad(std::string const& path, std::string const& entry, I_Database*) {
  Loaded().push_back(path + "|" + entry);
}

bool Admits(I_ClientHandler&) {
  return true;
}

// The recording loader and the given check for one test.
class LoaderScope {
 public:
  explicit LoaderScope(ExtensionPermissionCheck check)
      : mLoader(SetExtensionFileLoader(&RecordLoad)), mCheck(SetExtensionPermissionCheck(check)) {
    Loaded().clear();
  }
  ~LoaderScope() {
    SetExtensionFileLoader(mLoader);
    SetExtensionPermissionCheck(mCheck);
  }
  LoaderScope(LoaderScope const&) = delete;
  LoaderScope& operator=(LoaderScope const&) = delete;

 private:
  ExtensionFileLoader mLoader;
  ExtensionPermissionCheck mCheck;
};

TEST(LoadExtension, OnlyPathsInsideTheFoldersAreTaken) {
  struct Case {
    char const* mPath;
    bool mInside;
  };
  Case const cases[] = {
      {"myext", true},    {"sub/myext.so", true}, {"./myext", true}, {"/usr/lib/x.so", false},
      {"../x.so", false}, {"sub/../../x", false}, {"a/../b", false}, {"", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mPath);
    EXPECT_EQ(IsPathInsideFolder(c.mPath), c.mInside);
  }
  LoaderScope const scope(nullptr);
  EXPECT_EQ(test::ErrorOf([] { Call<ENode_Func_LoadExtension>({Text("/opt/x.so")}); }),
            uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
  EXPECT_TRUE(Loaded().empty());
}

TEST(LoadExtension, ALocalCallLoadsOnceWithItsEntry) {
  LoaderScope const scope(nullptr);
  smart_ptr<I_ENode> const node = Call<ENode_Func_LoadExtension>({Text("myext"), Text("my_init")});
  for (uint32_t record = 1; record <= 3; ++record) EXPECT_EQ(node->get_LLong(record), 1);
  EXPECT_EQ(Loaded(), std::vector<std::string>{"myext|my_init"});
}

TEST(LoadExtension, AClientLoadsOnlyWhenTheAdministratorCheckAdmitsIt) {
  test::ClientHandlerStub handler;
  for (ExtensionPermissionCheck check : {static_cast<ExtensionPermissionCheck>(nullptr), &Admits}) {
    SCOPED_TRACE(check ? "admitted" : "no check installed");
    LoaderScope const scope(check);
    test::Serving const serving(&handler);
    smart_ptr<I_ENode> const node = Call<ENode_Func_LoadExtension>({Text("myext")});
    if (check) {
      EXPECT_EQ(node->get_LLong(0), 1);
      EXPECT_EQ(Loaded(), std::vector<std::string>{"myext|"});
    } else {
      EXPECT_EQ(test::ErrorOf([&] { node->get_LLong(0); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
      EXPECT_TRUE(Loaded().empty());
    }
  }
}

}  // namespace
}  // namespace tqr
