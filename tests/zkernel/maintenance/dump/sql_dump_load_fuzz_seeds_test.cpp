// Hostile inputs for the SQL dump loader's fuzz entry, so every test run
// exercises it: empty files and lone signatures, bytes that are no text of
// the encoding, statements without an end, endless literals and comments,
// long runs of semicolons, and cut or garbled copies of a sound dump.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/sql_dump/sql_dump_load_fuzz_entry.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"

namespace tqr {
namespace {

std::string const kSoundSqlDump =
    "\xEF\xBB\xBF-- Zarquine 18 SQL dump --\r\n;\r\n"
    "CREATE TABLE \"t\" (\r\n\t\"a\" LONG ,\r\n\t\"b\" STRING (20) ); \r\n"
    "INSERT INTO \"t\" (\"a\", \"b\") VALUES (LONG'1', 'x'); \r\n"
    "INSERT INTO \"t\" (\"a\", \"b\") VALUES (LONG'2', 'it\\'s'); \r\n"
    "CREATE DATABASE IF NOT EXISTS \"d\" WITH SET PROPERTY \"Mode\" of DATABASE  TO 'kDsc_Dat_Blb_Ind';\r\n"
    "USE \"d\";\r\n";

class SqlDumpLoadSeeds : public ::testing::Test {
 protected:
  int Feed(uint8_t options, std::string const& text) const {
    std::vector<uint8_t> bytes(1, options);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return fuzz::FuzzSqlDumpLoad(bytes.data(), bytes.size(), mFolder.path());
  }
  test::TempFolder mFolder;
};

TEST_F(SqlDumpLoadSeeds, HostileTextsEndTheLoadWithoutHarm) {
  std::string const seeds[] = {
      "",
      "\xEF\xBB\xBF",
      "\xFF\xFE",
      "\xFE\xFF\x00",
      ";;;;;;;;;;;;;;;;;;;;",
      "SELECT",
      "SELECT 'never ending",
      "/* never ending comment",
      "CREATE TABLE t (a LONG); INSERT INTO t VALUES (1), (2",
      "\xC3\x28\xA0\xA1 SELECT 1;",
      std::string(10000, '('),
      std::string(9000, ' ') + "SELECT 1;",
      "SELECT 1;" + std::string(1, '\0') + "SELECT 2;",
      "INSERT INTO nosuch VALUES (1);\nSELECT 1;",
  };
  for (std::string const& seed : seeds)
    for (uint8_t options = 0; options < 8; ++options) {
      SCOPED_TRACE(testing::Message()
                   << "encoding " << int(options) << ", seed of " << seed.size() << " bytes");
      EXPECT_EQ(Feed(options, seed), 0);
    }
}

// A shutdown trigger whose body fails when the database closes: compiled
// lazily, it was stored without its table. The close ends in the trigger's
// error, which is the kernel's own; the setting goes back for the tests
// after this one.
TEST_F(SqlDumpLoadSeeds, AFailingShutdownTriggerEndsTheCloseInItsError) {
  EXPECT_EQ(Feed(1,
                 "SET PROPERTY LazySQLCompilation TO 1;\n"
                 "CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE INSERT INTO t VALUES (NULL);\n"
                 "SET PROPERTY LazySQLCompilation TO 0;\n"),
            0);
}

TEST_F(SqlDumpLoadSeeds, CutAndGarbledCopiesOfASoundDump) {
  std::mt19937 random(20261229);
  for (size_t cut = 0; cut <= kSoundSqlDump.size(); cut += 7) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    EXPECT_EQ(Feed(1, kSoundSqlDump.substr(0, cut)), 0);
  }
  for (int round = 0; round < 40; ++round) {
    std::string garbled = kSoundSqlDump;
    for (int k = 0; k < 4; ++k) garbled[random() % garbled.size()] = static_cast<char>(random());
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(Feed(static_cast<uint8_t>(round & 7), garbled), 0);
  }
}

}  // namespace
}  // namespace tqr
