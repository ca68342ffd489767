// The trace of look-ups in the pool of prepared statements: where it goes by
// the tunes mode, its form in the tunes list and in the tunes log, and the
// passwords that neither may show.
#include "zkernel/sql/expressions/query_pool_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace query_pool_log_test {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// The text of a UTF-16 little-endian log file after its byte-order mark.
std::string LogText(std::string const& path) {
  std::vector<unsigned char> bytes = test::ReadBytes(path);
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char16_t const unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

std::string const kRule(51, '=');

// Every test logs into a folder of its own, starts with the tunes mode 0 and
// no lists, and closes the logs afterwards.
class QueryPoolLog : public ::testing::Test {
 protected:
  void SetUp() override {
    mSavedFolder = pgLogsFolderLocation;
    pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(mFolder.path().c_str()));
    gTunesMode.Set(0);
  }
  void TearDown() override {
    InitQueryOptions(nullptr, nullptr, nullptr);
    gTunesMode.Set(0);
    CloseKernelLogs();
    pgLogsFolderLocation = mSavedFolder;
  }
  // Installs a tunes list; the mode is set afterwards.
  smart_ptr<StringList> InstallList() {
    smart_ptr<StringList> list(new StringList());
    InitQueryOptions(nullptr, list, nullptr);
    return list;
  }
  // The tunes log's text after the banner; the logs are closed to read it.
  std::string TunesLogBody() {
    std::string const path = mFolder / (std::string(gTuneLogName) + "_" + GetLogTimeStamp(true) + ".log");
    CloseKernelLogs();
    std::string const text = LogText(path);
    // The banner ends with its second line of stars.
    std::string const stars(65, '*');
    size_t const second = text.find(stars, text.find(stars) + stars.size());
    return second == std::string::npos ? text : text.substr(second + stars.size() + 1);
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(mFolder.path()),
                                             std::filesystem::directory_iterator()));
  }

  test::TempFolder mFolder;

 private:
  smart_ptr<I_Disk_Location> mSavedFolder;
};

TEST_F(QueryPoolLog, WithTheTunesModeOffNothingIsWritten) {
  smart_ptr<StringList> list = InstallList();
  gTunesMode.Set(0);
  LogQueryPoolLookup(String("SELECT 1"), true);
  EXPECT_EQ(list->get_Count(), 0u);
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(QueryPoolLog, WithOnlyAListInstalledTheListGrows) {
  smart_ptr<StringList> list = InstallList();
  ASSERT_EQ(gTunesMode.Get(), kCollectIntoList);
  LogQueryPoolLookup(String("SELECT 1"), true);
  LogQueryPoolLookup(String("SELECT 2"), false);
  ASSERT_EQ(list->get_Count(), 2u);
  EXPECT_EQ(Utf8(list->get_ItemAt(1)), "SELECT 1\n\nFOUND in the QueryPool: YES");
  EXPECT_EQ(Utf8(list->get_ItemAt(2)), "SELECT 2\n\nFOUND in the QueryPool: NO");
  EXPECT_EQ(FilesInFolder(), 0u) << "no log without bit 0";
}

TEST_F(QueryPoolLog, WithBitZeroTheLogTakesTheStatementBetweenRules) {
  gTunesMode.Set(kLogToFile);
  LogQueryPoolLookup(String("SELECT a\nFROM t"), false);
  LogQueryPoolLookup(String("SELECT 1"), true);
  EXPECT_EQ(TunesLogBody(), "\n" + kRule + "\nSELECT a\nFROM t\n\nFOUND in the QueryPool: NO\n" + kRule +
                                "\n" + "\n" + kRule + "\nSELECT 1\n\nFOUND in the QueryPool: YES\n" + kRule +
                                "\n");
}

TEST_F(QueryPoolLog, PasswordsReachNeitherTheListNorTheLog) {
  struct Case {
    char const* statement;
    char const* shown;
  };
  std::vector<Case> const cases{
      {"CREATE USER bob IDENTIFIED BY 'hunter2'", "CREATE USER bob IDENTIFIED BY '***'"},
      {"set password of user bob identified by 'hunter2' to 'hunter3'",
       "set password of user bob identified by '***' to '***'"},
      {"SELECT 'hunter2'", "SELECT 'hunter2'"},
  };
  smart_ptr<StringList> list = InstallList();
  gTunesMode.Set(kLogToFile | kCollectIntoList);
  std::string expectedLog;
  for (Case const& c : cases) LogQueryPoolLookup(String(c.statement), true);
  ASSERT_EQ(list->get_Count(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].statement);
    EXPECT_EQ(Utf8(list->get_ItemAt(static_cast<uint32_t>(i + 1))),
              std::string(cases[i].shown) + "\n\nFOUND in the QueryPool: YES");
    expectedLog += "\n" + kRule + "\n" + cases[i].shown + "\n\nFOUND in the QueryPool: YES\n" + kRule + "\n";
  }
  std::string const body = TunesLogBody();
  EXPECT_EQ(body, expectedLog);
  EXPECT_EQ(body.find("hunter3"), std::string::npos);
  EXPECT_EQ(body.find("hunter2"), body.rfind("hunter2")) << "only the plain literal shows";
}

}  // namespace
}  // namespace query_pool_log_test
}  // namespace tqr
