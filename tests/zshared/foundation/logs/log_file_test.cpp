#include "zshared/foundation/logs/log_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {
namespace {

using test::ReadBytes;
using test::TempFolder;

// The file's text after its byte-order mark, narrowed (logs here are ASCII).
std::string LogText(const std::string& path) {
  std::vector<unsigned char> raw = ReadBytes(path);
  EXPECT_GE(raw.size(), 2u);
  EXPECT_EQ(raw[0], 0xFF);
  EXPECT_EQ(raw[1], 0xFE);
  std::string text;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) text += static_cast<char>(raw[i] | (raw[i + 1] << 8));
  return text;
}

smart_ptr<I_Location> At(const std::string& nativePath) {
  return smart_ptr<I_Location>(CreateDiskLocation(nativePath.c_str()));
}

TEST(LogFile, WritesTextAndNumbersAfterTheByteOrderMark) {
  TempFolder dir;
  test::WriteBytes(dir / "a.log", "previous run");
  smart_ptr<I_LogFile> log(CreateLogFile(At(dir / "a.log"), kVerbose_Normal, false));
  EXPECT_EQ(log->get_VerboseLevel(), kVerbose_Normal);
  log->put("Status:\n").put(int32_t(-7)).put(u"\r").put(uint8_t(3)).put('!').put(2.5);
  log->Flush();
  EXPECT_EQ(LogText(dir / "a.log"), "Status:\n-7\r\n3!2.5");
  log->put_VerboseLevel(kVerbose_VeryHigh);
  EXPECT_EQ(log->get_VerboseLevel(), kVerbose_VeryHigh);
  log->Close();
}

TEST(LogFile, FlushFlagPutsEveryWriteOnDisk) {
  TempFolder dir;
  smart_ptr<I_LogFile> log(CreateLogFile(At(dir / "b.log"), kVerbose_Low, true));
  log->put(u"now");
  EXPECT_EQ(LogText(dir / "b.log"), "now");
  log->Close();
}

TEST(LogFile, ManyThreadsWriteWholePuts) {
  TempFolder dir;
  smart_ptr<I_LogFile> log(CreateLogFile(At(dir / "mt.log"), kVerbose_High, false));
  const int threads = 4, lines = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&log, t] {
      std::string line = "thread " + std::to_string(t) + " line\r";
      for (int i = 0; i < lines; ++i) log->put(line.c_str());
    });
  for (auto& w : workers) w.join();
  log->Close();

  std::string text = LogText(dir / "mt.log");
  int count[threads] = {};
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    ASSERT_EQ(line.size(), 13u) << line;  // no put interleaved inside another
    ++count[line[7] - '0'];
  }
  EXPECT_EQ(start, text.size());
  for (int t = 0; t < threads; ++t) EXPECT_EQ(count[t], lines);
}

TEST(LogFile, FolderAndNameArePlainlyJoined) {
  TempFolder dir;
  String folder((dir.path() + "/pre-").c_str());
  smart_ptr<I_LogFile> log(CreateLogFile(folder, String(u"x.log"), kVerbose_None, false));
  log->Close();
  struct stat st;
  EXPECT_EQ(::stat((dir / "pre-x.log").c_str(), &st), 0);
}

TEST(LogFile, NamedLogsGoToTheApplicationFolder) {
  TempFolder dir;
  I_Disk_Location::SetAppLocation(smart_ptr<I_Disk_Location>(CreateDiskLocation(dir.path().c_str())));
  smart_ptr<I_LogFile> inApp(CreateLogFileInAppFolder(String(u"app.log"), kVerbose_Low, false));
  inApp->Close();
  smart_ptr<I_LogFile> relative(CreateLogFile(String(u"rel.log"), kVerbose_Low, false));
  relative->Close();
  I_Disk_Location::SetAppLocation(smart_ptr<I_Disk_Location>());
  struct stat st;
  EXPECT_EQ(::stat((dir / "app.log").c_str(), &st), 0);
  EXPECT_EQ(::stat((dir / "zlogs/rel.log").c_str(), &st), 0);
}

TEST(LogFile, HomeLogFolderLivesInTheUserDataFolder) {
  TempFolder dir;
  const char* saved = std::getenv("XDG_DATA_HOME");
  std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  EXPECT_EQ(PrepareHomeLogFolder("app"), dir / "data/app/zlogs");
  struct stat st;
  EXPECT_EQ(::stat((dir / "data/app/zlogs").c_str(), &st), 0);

  smart_ptr<I_LogFile> log(CreateMTXLogFile(String(u"app"), String(u"m.log"), kVerbose_Low, false));
  log->Close();
  EXPECT_EQ(::stat((dir / "data/app/zlogs/m.log").c_str(), &st), 0);
  EXPECT_EQ(NativePath(pgMTXLogsFolderLocation->get_Path()), dir / "data/app/zlogs/");
  pgMTXLogsFolderLocation = smart_ptr<I_Disk_Location>();

  ::setenv("XDG_DATA_HOME", "/proc/no-such-place", 1);
  EXPECT_EQ(PrepareHomeLogFolder("app"), "");
  if (saved)
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tqr
