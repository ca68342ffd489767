// A database under keys as zcli makes and opens it: what its files show to
// one who has no key, and what an open with a wrong or missing key does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace zcli_encryption_test {
namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> FilesOf(std::filesystem::path const& folder) {
  std::map<std::string, std::string> files;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

std::string Utf16Le(std::string const& ascii) {
  std::string wide;
  for (char c : ascii) wide += std::string{c, '\0'};
  return wide;
}

// Rows, names and definitions under a data key and a structure key: none
// of them shows in any file, in 8-bit or 16-bit text.
TEST(ZcliEncryption, ADatabaseUnderBothKeysShowsNoTextOfItsRowsOrSchema) {
  ZcliFolder folder;
  std::vector<std::string> const keys = {"--data-key=k1", "--struct-key=k2"};
  std::vector<std::string> arguments = {"--database=x.zdb", "--create=true", "--format=csv"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  arguments.push_back(
      "--command=CREATE TABLE hidden_table (hidden_column VARCHAR(40), t TEXT, b BLOB); "
      "CREATE INDEX hidden_index ON hidden_table (hidden_column); "
      "INSERT INTO hidden_table VALUES ('hidden-short', 'hidden-text' || REPEAT('.', 5000), 'hidden-blob'); "
      "CREATE VIEW hidden_view AS SELECT t FROM hidden_table WHERE t = 'hidden-in-view'; "
      "SET PROPERTY Description OF DATABASE TO 'hidden-property'; "
      "SELECT hidden_column FROM hidden_table");
  ProgramRun const made = folder.run(arguments);
  ASSERT_EQ(made.out, "hidden_column\nhidden-short\n") << made.err;
  auto const files = FilesOf(folder.path(""));
  ASSERT_GE(files.size(), 4u);
  for (std::string const text :
       {"hidden_table", "hidden_column", "hidden_index", "hidden_view", "hidden-short", "hidden-text",
        "hidden-blob", "hidden-in-view", "hidden-property"})
    for (auto const& [name, bytes] : files) {
      EXPECT_EQ(bytes.find(text), std::string::npos) << text << " in " << name;
      EXPECT_EQ(bytes.find(Utf16Le(text)), std::string::npos) << text << " as UTF-16 in " << name;
    }
}

// An open refused for its keys reports the key's error and leaves every
// file as it was; the keys given in the environment open as the options do.
TEST(ZcliEncryption, AnOpenRefusedForItsKeysLeavesTheFilesAsTheyWere) {
  ZcliFolder folder;
  ASSERT_EQ(folder
                .run({"--database=keyed.zdb", "--create=true", "--data-key=k1", "--struct-key=k2",
                      "--command=CREATE TABLE t (a LONG); INSERT INTO t VALUES (7)"})
                .status,
            0);
  ASSERT_EQ(folder.run({"--database=plain.zdb", "--create=true", "--command=CREATE TABLE t (a LONG)"}).status,
            0);
  struct Case {
    char const* name;
    std::string database;
    std::vector<std::string> keys;
    Environment environment;
    char const* error;
  };
  std::string const wrong = "zcli: 0x61502: Specified encryption key is wrong.\n";
  std::string const plain = "zcli: 0x61501: Object is not encrypted.\n";
  std::vector<Case> const cases = {
      {"no key", "keyed.zdb", {}, {}, wrong.c_str()},
      {"empty keys", "keyed.zdb", {"--data-key=", "--struct-key="}, {}, wrong.c_str()},
      {"the data key only", "keyed.zdb", {"--data-key=k1"}, {}, wrong.c_str()},
      {"a wrong data key", "keyed.zdb", {"--data-key=k3", "--struct-key=k2"}, {}, wrong.c_str()},
      {"swapped keys", "keyed.zdb", {"--data-key=k2", "--struct-key=k1"}, {}, wrong.c_str()},
      {"an option over the right environment",
       "keyed.zdb",
       {"--data-key=k3"},
       {{"ZCLI_DATA_KEY", "k1"}, {"ZCLI_STRUCT_KEY", "k2"}},
       wrong.c_str()},
      {"a data key on a plain database", "plain.zdb", {"--data-key=k1"}, {}, plain.c_str()},
      {"a structure key on a plain database", "plain.zdb", {"--struct-key=k2"}, {}, plain.c_str()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const before = FilesOf(folder.path(""));
    std::vector<std::string> arguments = {"--database=" + c.database, "--command=INSERT INTO t VALUES (8)"};
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    ProgramRun const run = folder.run(arguments, c.environment);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(FilesOf(folder.path("")) == before);
  }
  ProgramRun const fromEnvironment =
      folder.run({"--database=keyed.zdb", "--format=csv", "--command=SELECT a FROM t"},
                 {{"ZCLI_DATA_KEY", "k1"}, {"ZCLI_STRUCT_KEY", "k2"}});
  EXPECT_EQ(fromEnvironment.out, "a\n7\n") << fromEnvironment.err;
  EXPECT_EQ(fromEnvironment.status, 0);
}

}  // namespace
}  // namespace zcli_encryption_test
}  // namespace tqr::test
