#include "zshared/foundation/system/system_probes.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "zshared/foundation/system/kernel_version.h"
#include "zshared/foundation/system/os_version.h"

namespace tqr {
namespace {

// A fresh folder of this test's own, so that nothing else writes into it.
std::string TempFolder() {
  const char* dir = std::getenv("ZARQUINE_TEST_TMP");
  std::string base = dir ? dir : "/tmp";
  mkdir(base.c_str(), 0700);
  std::string folder = base + "/probesXXXXXX";
  EXPECT_NE(mkdtemp(folder.data()), nullptr);
  return folder;
}

int CountEntries(const std::string& folder) {
  int count = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

TEST(KernelVersion, TextAndPackedWordAgreeWithTheParts) {
  EXPECT_EQ(std::string(GetKernelVersionString()),
            std::to_string(gKernelVersionMajor) + "." + std::to_string(gKernelVersionMinor) + " ");
  EXPECT_EQ(gKernelVersion >> 24, gKernelVersionMajor);
  EXPECT_EQ((gKernelVersion >> 20) & 0xF, gKernelVersionMinor);
  EXPECT_EQ((gKernelVersion >> 16) & 0xF, gKernelVersionRevision);
  EXPECT_EQ((gKernelVersion >> 8) & 0xFF, gKernelVersionStage);
  EXPECT_EQ(gKernelVersion & 0xFF, gKernelVersionInternalRelease);
}

TEST(OsVersion, ProbesReportAbsenceHere) {
  DLLVERSIONINFO info{20, 7, 7, 7, 7};
  EXPECT_FALSE(GetDllVersion("no-such-library-anywhere.so", &info));
  // A loadable library without the version export answers true and leaves the record.
  EXPECT_TRUE(GetDllVersion("libm.so.6", &info));
  EXPECT_EQ(info.dwMajorVersion, 7u);
  EXPECT_FALSE(GetDllVersion(static_cast<ModuleHandle>(nullptr), &info));
  uint32_t major = 9, minor = 9;
  EXPECT_FALSE(GetCommCtrlVersion(&major, &minor));
  EXPECT_EQ(major, 9u);
  EXPECT_EQ(GetCommCtrlVersion(), 0u);
  EXPECT_EQ(GetShellVersion(), 0u);
  EXPECT_FALSE(IsWindowsNTFamilyOS());
}

TEST(SystemProbes, ClassifySpeedBoundaries) {
  struct Case {
    uint64_t speed;
    EDiskSpeedClass expected;
  } cases[] = {
      {0, DiskSpeed_None},
      {1, DiskSpeed_Slow},
      {52428800, DiskSpeed_Slow},
      {52428801, DiskSpeed_Rotational},
      {419430400, DiskSpeed_Rotational},
      {419430401, DiskSpeed_SolidState},
      {2097152000, DiskSpeed_SolidState},
      {2097152001, DiskSpeed_NVMe},
      {1ull << 32, DiskSpeed_NVMe},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyDiskSpeed(c.speed), c.expected) << c.speed;
}

TEST(SystemProbes, MemoryAndSpace) {
  EXPECT_GT(getTotalSystemMemory(), 16u * 1024 * 1024);
  EXPECT_EQ(getTotalSystemMemory(), getTotalSystemMemory());
  const std::string folder = TempFolder();
  EXPECT_GT(GetAvailableWriteSpace(folder.c_str()), 0u);
  rmdir(folder.c_str());
  EXPECT_EQ(GetAvailableWriteSpace(""), 0u);
  EXPECT_EQ(GetAvailableWriteSpace(nullptr), 0u);
  EXPECT_EQ(GetAvailableWriteSpace("/no/such/folder/anywhere"), 0u);
}

TEST(SystemProbes, DeviceClassIsStableAndCached) {
  EXPECT_EQ(GetDiskSpeedClass(nullptr), DiskSpeed_None);
  EXPECT_EQ(GetDiskSpeedClass(""), DiskSpeed_None);
  const std::string folder = TempFolder();
  EDiskSpeedClass first = GetDiskSpeedClass(folder.c_str());
  EXPECT_NE(first, DiskSpeed_Slow);
  EXPECT_EQ(GetDiskSpeedClass(folder.c_str()), first);
  // A file that does not exist yet is classified by the volume it would live on.
  EXPECT_EQ(GetDiskSpeedClass((folder + "/not-yet-there/x.dat").c_str()), first);
  rmdir(folder.c_str());
}

TEST(SystemProbes, MeasurementsLeaveNoFileBehind) {
  const std::string folder = TempFolder();
  const int before = CountEntries(folder);
  EXPECT_GT(MeasureDiskWriteSpeed(folder.c_str(), 10), 0u);
  EXPECT_GT(MeasureDiskReadSpeed((folder + "/some-file.dat").c_str(), 5 * 1024 * 1024 + 3), 0u);
  EXPECT_EQ(CountEntries(folder), before);
  EXPECT_EQ(rmdir(folder.c_str()), 0);

  EXPECT_EQ(MeasureDiskWriteSpeed(nullptr, 10), 0u);
  EXPECT_EQ(MeasureDiskWriteSpeed(folder.c_str(), 0), 0u);
  EXPECT_EQ(MeasureDiskWriteSpeed("/no/such/folder/x.dat", 10), 0u);
  EXPECT_EQ(MeasureDiskReadSpeed("/no/such/folder/x.dat", 10), 0u);
}

}  // namespace
}  // namespace tqr
