// The warnings, tunes and reports logs: what each function counts, lists and
// writes by mode, the log files with their banner and line form, the lists of
// one query, and the failures that must never reach the caller.
#include "zkernel/base/reporting/kernel_logs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/statistics.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/logs/log_file.h"

namespace tqr {
namespace kernel_logs_test {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// The lines of a UTF-16 little-endian log file after its byte-order mark;
// units outside ASCII read as '?'.
std::vector<std::string> LogLines(std::string const& path) {
  std::vector<unsigned char> bytes = test::ReadBytes(path);
  std::vector<std::string> lines(1);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char16_t const unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit == u'\n')
      lines.emplace_back();
    else
      lines.back() += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> Entries(StringList const& list) {
  std::vector<std::string> entries;
  for (uint32_t i = 1; i <= list.get_Count(); ++i) entries.push_back(Utf8(list.get_ItemAt(i)));
  return entries;
}

int64_t WarningsCounted() {
  return gKernelStatistics.Get(Kernel_Statistics::kWarnings);
}

// Every test logs into a folder of its own, starts with all modes 0 and no
// lists, and closes the logs afterwards.
class KernelLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    mSavedFolder = pgLogsFolderLocation;
    pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(mFolder.path().c_str()));
    ResetModes();
  }
  void TearDown() override {
    InitQueryOptions(nullptr, nullptr, nullptr);
    ResetModes();
    CloseKernelLogs();
    pgLogsFolderLocation = mSavedFolder;
  }
  static void ResetModes() {
    gWarningsMode.Set(0);
    gTunesMode.Set(0);
    gReportsMode.Set(0);
  }
  std::string LogPath(char const* kind) const {
    return mFolder / (std::string(kind) + "_" + GetLogTimeStamp(true) + ".log");
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(mFolder.path()),
                                             std::filesystem::directory_iterator()));
  }

  test::TempFolder mFolder;

 private:
  smart_ptr<I_Disk_Location> mSavedFolder;
};

TEST_F(KernelLogs, WithEveryModeOffOnlyWarningsAndTunesAreCounted) {
  int64_t const before = WarningsCounted();
  LogWarning("w", "8-bit");
  LogWarning("w", u"utf-16");
  LogTuneMessage("t", u"tune");
  LogReportMessage("r", u"report");
  LogOutputMessage("o", "output");
  LogOutputMessage("o", u"output");
  EXPECT_EQ(WarningsCounted() - before, 3);
  EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(KernelLogs, TheFirstLoggedWarningMakesTheFileWithItsBanner) {
  gWarningsMode.Set(kLogToFile);
  LogWarning("Db is closed, put_Journaled() call ignored.", "x.zdb", true);
  LogWarning("No text", static_cast<char const*>(nullptr), true);
  LogWarning("Wide", u"\u00e9t\u00e9", true);

  std::vector<std::string> lines = LogLines(LogPath(gWarningLogName));
  ASSERT_EQ(lines.size(), 9u);
  std::string const banner(65, '*');
  EXPECT_EQ(lines[0], banner);
  EXPECT_EQ(lines[1], "This log contains warnings from Zarquine engine.");
  EXPECT_EQ(lines[2], "This log is useful during development and debugging.");
  EXPECT_EQ(lines[3], "To disable it for RELEASE, just after Zarquine.Init() do");
  EXPECT_EQ(lines[4], "Zarquine.SqlQuery(  \"SET PROPERTY WarningMode TO FALSE\" );");
  EXPECT_EQ(lines[5], banner);
  EXPECT_TRUE(
      std::regex_match(lines[6], std::regex("[0-9]{8}_[0-9]{6} : Db is closed, put_Journaled\\(\\) call "
                                            "ignored\\. : x\\.zdb")))
      << lines[6];
  EXPECT_TRUE(std::regex_match(lines[7], std::regex("[0-9]{8}_[0-9]{6} : No text"))) << lines[7];
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("[0-9]{8}_[0-9]{6} : Wide : \\?t\\?"))) << lines[8];
}

TEST_F(KernelLogs, EveryKindHasItsBannerAndTheLogsOfOneStartShareTheStamp) {
  struct Case {
    char const* kind;
    GTLS_Var& mode;
    void (*log)();
    char const* second;
    char const* fifth;
  } const cases[] = {
      {gTuneLogName, gTunesMode, [] { LogTuneMessage("plan", u"from pool", true); },
       "This log contains tune info from Zarquine engine.",
       "Zarquine.SqlQuery(  \"SET PROPERTY TuneMode TO FALSE\" );"},
      {gReportsLogName, gReportsMode, [] { LogReportMessage("plan", u"from pool", true); },
       "This log contains warnings from Zarquine reports.",
       "Zarquine.SqlQuery(  \"SET PROPERTY ReportLogMode TO FALSE\" );"},
      {gWarningLogName, gWarningsMode, [] { LogOutputMessage("plan", u"from pool", true); },
       "This log contains warnings from Zarquine engine.",
       "Zarquine.SqlQuery(  \"SET PROPERTY WarningMode TO FALSE\" );"},
  };
  std::string const stamp = GetLogTimeStamp(true);
  for (Case const& c : cases) {
    c.mode.Set(kLogToFile);
    c.log();
    std::vector<std::string> lines = LogLines(mFolder / (std::string(c.kind) + "_" + stamp + ".log"));
    ASSERT_EQ(lines.size(), 7u) << c.kind;
    EXPECT_EQ(lines[1], c.second) << c.kind;
    EXPECT_EQ(lines[4], c.fifth) << c.kind;
    EXPECT_EQ(lines[6].substr(15), " : plan : from pool") << c.kind;
  }
  EXPECT_EQ(FilesInFolder(), 3u);
}

TEST_F(KernelLogs, ListsCollectTheMessagesOfOneQuery) {
  smart_ptr<StringList> warnings(new StringList()), tunes(new StringList()), outputs(new StringList());
  InitQueryOptions(warnings, tunes, outputs);
  EXPECT_EQ(gWarningsMode.Get(), kCollectIntoList);
  EXPECT_EQ(gTunesMode.Get(), kCollectIntoList);
  EXPECT_EQ(gReportsMode.Get(), 0);

  LogWarning("No index with name ", "ix");
  LogWarning("Null text", static_cast<char16_t const*>(nullptr));
  LogTuneMessage("Plan found in the query pool", u"SELECT 1");
  LogOutputMessage("Output", "abc");
  LogOutputMessage("Output", static_cast<char16_t const*>(nullptr));
  LogReportMessage("Report", u"nowhere");

  EXPECT_EQ(Entries(*warnings), (std::vector<std::string>{"No index with name  : ix", "Null text : "}));
  EXPECT_EQ(Entries(*tunes), (std::vector<std::string>{"Plan found in the query pool : SELECT 1"}));
  EXPECT_EQ(Entries(*outputs), (std::vector<std::string>{"abc", ""}));
  EXPECT_EQ(FilesInFolder(), 0u) << "collecting writes no file";

  InitQueryOptions(nullptr, nullptr, nullptr);
  EXPECT_EQ(gWarningsMode.Get(), 0);
  EXPECT_EQ(gTunesMode.Get(), 0);
  EXPECT_EQ(gWarnings, nullptr);
  EXPECT_EQ(gOutputs, nullptr);
  LogWarning("after", "uninstall");
  EXPECT_EQ(warnings->get_Count(), 2u);
}

TEST_F(KernelLogs, InstallingListsKeepsTheFileBit) {
  gWarningsMode.Set(kLogToFile);
  InitQueryOptions(smart_ptr<StringList>(new StringList()), nullptr, smart_ptr<StringList>(new StringList()));
  EXPECT_EQ(gWarningsMode.Get(), kLogToFile | kCollectIntoList);
  EXPECT_EQ(gTunesMode.Get(), 0) << "an outputs list changes no mode";
  InitQueryOptions(nullptr, nullptr, nullptr);
  EXPECT_EQ(gWarningsMode.Get(), kLogToFile);
}

TEST_F(KernelLogs, OnlyEightBitWarningsGrowTheListBeyondItsBound) {
  smart_ptr<StringList> warnings(new StringList());
  InitQueryOptions(warnings, nullptr, nullptr);
  int64_t const before = WarningsCounted();
  for (uint32_t i = 0; i <= kMaxListedWarnings; ++i) LogWarning("w", u"x");
  EXPECT_EQ(warnings->get_Count(), kMaxListedWarnings);
  EXPECT_EQ(WarningsCounted() - before, kMaxListedWarnings + 1) << "refused warnings still count";
  LogWarning("w", "x");
  EXPECT_EQ(warnings->get_Count(), kMaxListedWarnings + 1);
}

TEST_F(KernelLogs, ALogThatCannotBeMadeSwitchesItsFileOffWithoutFailing) {
  std::string const notAFolder = mFolder / "plain-file";
  test::WriteBytes(notAFolder, "x");
  pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(notAFolder.c_str()));
  gWarningsMode.Set(kLogToFile | kCollectIntoList);
  gTunesMode.Set(kLogToFile);

  EXPECT_NO_THROW(LogWarning("first", "attempt"));
  EXPECT_EQ(gWarningsMode.Get(), kCollectIntoList);
  EXPECT_EQ(GetWarningsLog(), nullptr);
  EXPECT_EQ(gTunesMode.Get(), kLogToFile) << "other kinds keep their modes";

  gWarningsMode.Set(kLogToFile);
  LogWarning("second", "attempt");
  EXPECT_EQ(GetWarningsLog(), nullptr) << "the failed log is not made again before the logs close";
}

TEST_F(KernelLogs, OutsideServerModeTheFolderIsSetByName) {
  bool const savedServerMode = gKernelInServerMode;
  smart_ptr<I_Disk_Location> const before = pgLogsFolderLocation;
  gKernelInServerMode = true;
  SetKernelLogsFolder("zlogs");
  EXPECT_EQ(pgLogsFolderLocation, before);
  gKernelInServerMode = false;
  SetKernelLogsFolder("zlogs");
  EXPECT_EQ(Utf8(pgLogsFolderLocation->get_Path()), "zlogs");
  gKernelInServerMode = savedServerMode;
}

TEST_F(KernelLogs, TimeStampsHaveTheirFormsAndEachThreadItsOwnPrefix) {
  std::string const fileStamp = GetLogTimeStamp(true);
  EXPECT_TRUE(std::regex_match(fileStamp, std::regex("[0-9]{8}_[0-9]{6}"))) << fileStamp;
  EXPECT_EQ(GetLogTimeStamp(true), fileStamp);
  char const* mine = GetLogTimeStamp(false);
  EXPECT_TRUE(std::regex_match(mine, std::regex("[0-9]{8}_[0-9]{6} : "))) << mine;
  char const* theirs = nullptr;
  std::thread([&] { theirs = GetLogTimeStamp(false); }).join();
  EXPECT_NE(theirs, mine);
}

TEST_F(KernelLogs, ConcurrentWritersKeepWholeLines) {
  gWarningsMode.Set(kLogToFile);
  gTunesMode.Set(kLogToFile);
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        std::string const text = "thread " + std::to_string(t);
        LogWarning("line", text.c_str());
        LogTuneMessage("line", u"tune");
      }
    });
  for (auto& thread : threads) thread.join();
  CloseKernelLogs();
  for (char const* kind : {gWarningLogName, gTuneLogName}) {
    std::vector<std::string> lines;
    for (auto const& entry : std::filesystem::directory_iterator(mFolder.path()))
      if (entry.path().filename().string().rfind(kind, 0) == 0) lines = LogLines(entry.path().string());
    ASSERT_EQ(lines.size(), 6u + kThreads * kLines) << kind;
    for (size_t i = 6; i < lines.size(); ++i)
      EXPECT_TRUE(std::regex_match(lines[i], std::regex("[0-9]{8}_[0-9]{6} : line : (thread [0-3]|tune)")))
          << kind << " line " << i << ": " << lines[i];
  }
}

TEST(WarningsModeSaver, SetsTheModeForAScope) {
  gWarningsMode.Set(3);
  {
    StWarningsModeSaver quiet;
    EXPECT_EQ(gWarningsMode.Get(), 0);
    {
      StWarningsModeSaver loud(1);
      EXPECT_EQ(gWarningsMode.Get(), 1);
    }
    EXPECT_EQ(gWarningsMode.Get(), 0);
  }
  EXPECT_EQ(gWarningsMode.Get(), 3);
  gWarningsMode.Set(0);
}

}  // namespace
}  // namespace kernel_logs_test
}  // namespace tqr
