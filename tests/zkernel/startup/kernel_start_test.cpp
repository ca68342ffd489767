#include "zkernel/startup/kernel_start.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/kernel_thread.h"
#include "zkernel/base/errors/error_message_formatter.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tasks/task_manager.h"
#include "zkernel/maintenance/backup/database_backuper.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/startup/kernel_globals.h"
#include "zkernel/storage/cache/global_caches.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/hooks/value_formatter.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/threads/thread_pool.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/errors/exception_translators.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr {
namespace kernel_start_test {
namespace {

constexpr uint32_t kCacheSize = 4 * 1024 * 1024;

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// Every test begins and ends with the kernel stopped and strings usable.
class KernelLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(IsKernelStarted()); }
  void TearDown() override {
    ZarquineShutDown();
    ZarquineInit_imp(0, nullptr, nullptr, nullptr);
    gKernelInServerMode = false;
  }
};

TEST_F(KernelLifecycle, AZeroStartBeforeAnyStartCreatesNothing) {
  EXPECT_EQ(ZarquineInit_imp(0, nullptr, nullptr, nullptr), 0u);
  EXPECT_FALSE(IsKernelStarted());
  EXPECT_EQ(gpThreadPool, nullptr);
  EXPECT_EQ(GetSqlVariableRegistry(), nullptr);
}

TEST_F(KernelLifecycle, TheStartInstallsTheKernelIntoTheFoundation) {
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(gpFormatErrorMessage, &FormatErrorMessageU);
  EXPECT_EQ(zsql::gpIsLocalSqlCall_PTR, &IsLocalSqlCall);
  EXPECT_EQ(zsql::gCreateBackupLocation, &CreateBackupLocation);
  EXPECT_EQ(zsql::gServerBackupLocation, &GetServerBackupLocation);
  EXPECT_EQ(pZarquineThreadInitEx.load(), &KernelThreadInitEx);
  EXPECT_EQ(pZarquineThreadShutDownEx.load(), &KernelThreadShutDownEx);
  EXPECT_EQ(pZarquineThread_Synch_GTLS_Vars.load(), &KernelThreadSynchGTLSVars);
  String const locale(u"en_US");
  EXPECT_TRUE(CreateLocalValueFormater(nullptr, kPercentageFormat, &locale));
  EXPECT_NE(gpThreadPool, nullptr);
  EXPECT_TRUE(gTaskManager);
  EXPECT_NE(GetSqlVariableRegistry(), nullptr);
  EXPECT_EQ(Utf8(xTableError(ERR_TABLE_NOT_FOUND, u"T1").get_ErrorString()), "Table \"T1\" not found.");
  EXPECT_EQ(GetPowersOfTen()[0], 1.0);
  EXPECT_EQ(GetPowersOfTen()[31], 1e31);
}

TEST_F(KernelLifecycle, KernelExceptionsReachTheObjectSystemAsItsErrors) {
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  try {
    quon::internal::rethrow_translated(std::make_exception_ptr(xTableError(ERR_TABLE_NOT_FOUND, u"T1")));
  } catch (quon::Error const& error) {
    EXPECT_EQ(error.message().toStdString(), "Table \"T1\" not found.");
  } catch (xException const&) {
    ADD_FAILURE() << "a kernel exception passed untranslated";
  }
  EXPECT_THROW(quon::internal::rethrow_translated(std::make_exception_ptr(std::range_error("other"))),
               std::range_error)
      << "other exceptions pass unchanged";
}

TEST_F(KernelLifecycle, LocalSqlDatabasesAreNativeDatabasesWithAnSqlFace) {
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateLocalSQLDatabase(kStorage_RAM, false);
  ASSERT_TRUE(sql);
  smart_ptr<I_Database> base = sql->get_BaseDatabase();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->QueryInterface(zsql::I_SqlDatabase::kInterfaceId), static_cast<void*>(sql.get()))
      << "both faces belong to one object";
  auto* extended = static_cast<I_DatabaseEx*>(base->QueryInterface(I_DatabaseEx::kInterfaceId));
  ASSERT_NE(extended, nullptr);
  base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"local.zdb")));
  extended->Create();
  EXPECT_TRUE(base->get_IsOpen());
  base->Close();
  EXPECT_FALSE(base->get_IsOpen());
}

TEST_F(KernelLifecycle, ASecondStartIsRefusedAndChangesNothing) {
  uint32_t const size = ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr);
  ThreadPool* const pool = gpThreadPool;
  try {
    ZarquineInit_imp(kCacheSize * 2, nullptr, nullptr, nullptr);
    ADD_FAILURE() << "a second start was accepted";
  } catch (xZarquineError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_ZARQUINE_ALREADY_INITIALIZED);
  }
  EXPECT_EQ(gpThreadPool, pool);
  EXPECT_EQ(ZarquineInit_imp(0, nullptr, nullptr, nullptr), size);
  EXPECT_EQ(gpThreadPool, pool);
}

TEST_F(KernelLifecycle, ASmallCacheIsRaisedToOneMegabyte) {
  uint32_t const size = ZarquineInit_imp(500000, nullptr, nullptr, nullptr);
  EXPECT_GE(size, kMinDataCacheSize);
  EXPECT_EQ(ComputeGlobalCacheSizes(500000).mTemporary, 262144u);
  EXPECT_EQ(GetGlobalCacheByteSize(GlobalCacheKind::kData), size);
  EXPECT_NE(GetGlobalCacheByteSize(GlobalCacheKind::kTemporary), 0u);
}

TEST_F(KernelLifecycle, StartStopStartFillsTheEmptiedCatalogsAgain) {
  ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetExporterFactories().size(), 3u);
  EXPECT_EQ(GetImporterFactories().size(), 3u);
  ZarquineShutDown();
  EXPECT_FALSE(IsKernelStarted());
  EXPECT_TRUE(GetExporterFactories().empty());
  EXPECT_EQ(gpThreadPool, nullptr);
  EXPECT_FALSE(gTaskManager);
  EXPECT_EQ(GetSqlVariableRegistry(), nullptr);
  {
    ProcedureRegistry& registry = GetProcedureRegistry();
    std::lock_guard lock(registry.mMutex);
    ASSERT_TRUE(registry.mProcedures.contains(u"fts_search"));
    EXPECT_EQ(registry.mProcedures.at(u"fts_search").mLanguage, kSpLanguageBuiltin);
  }

  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(GetExporterFactories().size(), 3u);
  EXPECT_NE(gpThreadPool, nullptr);
  EXPECT_EQ(String(u"still works").length(), 11);
}

TEST_F(KernelLifecycle, APoolMadeBeforeTheStartIsUsedAndDestroyedByTheStop) {
  auto* pool = new ThreadPool(2);
  gpThreadPool = pool;
  ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr);
  EXPECT_EQ(gpThreadPool, pool);
  EXPECT_EQ(gQSort_ItemsToUseThreads, 1024u);
  EXPECT_EQ(gMaxThreadRecursionLevels, 0u);
  ZarquineShutDown();
  EXPECT_EQ(gpThreadPool, nullptr);
}

TEST_F(KernelLifecycle, AStopWithoutAStartAndASecondStopDoNothing) {
  int32_t const consumers = String::sFactoryConsumersCount;
  ZarquineShutDown();
  EXPECT_EQ(String::sFactoryConsumersCount, consumers);
  ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr);
  EXPECT_EQ(String::sFactoryConsumersCount, consumers + 1);
  ZarquineShutDown();
  ZarquineShutDown();
  EXPECT_EQ(String::sFactoryConsumersCount, consumers);
}

TEST_F(KernelLifecycle, TheProgramStartLeavesServerModeAndLogsInZlogs) {
  gKernelInServerMode = true;
  ZarquineInit(kCacheSize, nullptr, nullptr, nullptr);
  EXPECT_FALSE(gKernelInServerMode);
  ASSERT_TRUE(pgLogsFolderLocation);
  EXPECT_EQ(Utf8(pgLogsFolderLocation->get_Path()), "zlogs");
  ZarquineShutDownL();
  EXPECT_FALSE(pgLogsFolderLocation);
}

TEST_F(KernelLifecycle, TheStartPublishedInTheFoundationIsTheProgramStart) {
  ASSERT_EQ(gZarquineInitPtr, &ZarquineInit);
  EXPECT_NE(gZarquineInitPtr(kCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_TRUE(IsKernelStarted());
}

TEST_F(KernelLifecycle, TheNumericLocaleBecomesC) {
  if (!std::setlocale(LC_NUMERIC, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
  ZarquineInit_imp(0, nullptr, nullptr, nullptr);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// Sets TZ for one test and puts back the variable and ICU's default zone.
class KernelTimeZone : public KernelLifecycle {
 protected:
  void SetUp() override {
    KernelLifecycle::SetUp();
    if (char const* tz = std::getenv("TZ")) mSavedTz = tz;
    UErrorCode status = U_ZERO_ERROR;
    mSavedZoneLength = ucal_getDefaultTimeZone(mSavedZone, 128, &status);
  }
  void TearDown() override {
    if (mSavedTz)
      ::setenv("TZ", mSavedTz->c_str(), 1);
    else
      ::unsetenv("TZ");
    UErrorCode status = U_ZERO_ERROR;
    if (mSavedZoneLength > 0) ucal_setDefaultTimeZone(mSavedZone, &status);
    KernelLifecycle::TearDown();
  }

  static std::string DefaultZone() {
    UChar zone[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t const length = ucal_getDefaultTimeZone(zone, 128, &status);
    return std::string(zone, zone + (length > 0 ? length : 0));
  }

 private:
  std::optional<std::string> mSavedTz;
  UChar mSavedZone[128] = {};
  int32_t mSavedZoneLength = 0;
};

TEST_F(KernelTimeZone, TheStartMakesTheUsersZoneTheIcuDefault) {
  for (char const* zone : {"Asia/Kolkata", "America/Denver"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr);
    EXPECT_EQ(DefaultZone(), zone);
    ZarquineShutDown();
  }
}

struct ThresholdCase {
  uint32_t poolSize;
  uint64_t items;
  uint32_t levels;
};

class ParallelSortThresholdsTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ParallelSortThresholdsTest, FollowThePoolSize) {
  ParallelSortThresholds const thresholds = ComputeParallelSortThresholds(GetParam().poolSize);
  EXPECT_EQ(thresholds.mItemsToUseThreads, GetParam().items);
  EXPECT_EQ(thresholds.mMaxThreadRecursionLevels, GetParam().levels);
}

INSTANTIATE_TEST_SUITE_P(PoolSizes, ParallelSortThresholdsTest,
                         ::testing::Values(ThresholdCase{8, 4096, 2}, ThresholdCase{2, 1024, 0},
                                           ThresholdCase{6, 3072, 2}, ThresholdCase{1, 0, 0},
                                           ThresholdCase{3, 1024, 0}, ThresholdCase{10, 5120, 3},
                                           ThresholdCase{16, 8192, 3}),
                         [](::testing::TestParamInfo<ThresholdCase> const& param) {
                           return "Pool" + std::to_string(param.param.poolSize);
                         });

}  // namespace
}  // namespace kernel_start_test
}  // namespace tqr
