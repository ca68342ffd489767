#include "zkernel/startup/kernel_start.h"

#include <unicode/uclean.h>

#include <array>
#include <clocale>
#include <mutex>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/kernel_thread.h"
#include "zkernel/base/errors/error_message_formatter.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/database/object_factories.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/key_values/install_key_values.h"
#include "zkernel/catalog/links/install_links.h"
#include "zkernel/catalog/tables/table_key_values.h"
#include "zkernel/catalog/tasks/task_manager.h"
#include "zkernel/catalog/value_links/install_value_links.h"
#include "zkernel/maintenance/backup/database_backuper.h"
#include "zkernel/maintenance/dump/sql_dump_engines.h"
#include "zkernel/maintenance/exchange/exchange.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/function_classes.h"
#include "zkernel/sql/functions/standard_aggregates.h"
#include "zkernel/sql/functions/system/enode_func_load_extension.h"
#include "zkernel/sql/procedures/builtin_procedures.h"
#include "zkernel/sql/show/show_extensions.h"
#include "zkernel/sql/walker/formula_parser.h"
#include "zkernel/startup/extension_loader.h"
#include "zkernel/startup/icu_defaults.h"
#include "zkernel/startup/kernel_globals.h"
#include "zkernel/startup/object_system_setup.h"
#include "zkernel/startup/script_module_functions.h"
#include "zkernel/startup/sql_layer_setup.h"
#include "zkernel/startup/startup_extensions.h"
#include "zkernel/storage/cache/global_caches.h"
#include "zkernel/text/formats/value_formater.h"
#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/hooks/value_formatter.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/threads/thread_init.h"
#include "zshared/foundation/threads/thread_pool.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/project_manager.h"

namespace tqr {

uint64_t gQSort_ItemsToUseThreads = 65536;

namespace {

// SQL's load_extension loads only what the extensions folders hold (with the
// loader's owner and permission checks), never a file found elsewhere.
void LoadExtensionForSql(std::string const& path, std::string const& entry, I_Database*) {
  std::optional<std::filesystem::path> userFolder;
  if (!gKernelInServerMode) userFolder = zsql::GetUserExtensionsFolder();
  std::string const resolved =
      zsql::ResolveExtensionPath(path, zsql::GetKernelExtensionsFolder(), userFolder);
  if (resolved == path)
    throw xInternalError(ERR_INTERNAL_ERROR, static_cast<char16_t const*>(nullptr),
                         String((path + ": no such extension in the extensions folders").c_str()).c_str());
  zsql::LoadExtension(resolved, entry);
}

std::once_flag gIcuDecisionOnce;
bool gMustSetIcuDefaults = false;
std::once_flag gObjectSystemOnce;
std::once_flag gExtensionsOnce;

std::array<double, 32> gPowersOfTen{};
// Literals, so that every power is the double nearest to it.
constexpr std::array<double, 32> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};

smart_ptr<I_Unknown> CreatesNothing() {
  return {};
}

void FillPowersOfTen() {
  gPowersOfTen = kPowersOfTen;
}

void RegisterFtsSearchProcedure() {
  ProcedureRegistry& registry = GetProcedureRegistry();
  std::lock_guard lock(registry.mMutex);
  auto it = registry.mProcedures.find(u"fts_search");
  if (it != registry.mProcedures.end() && it->second.mLanguage == kSpLanguageBuiltin) return;
  registry.mProcedures[u"fts_search"] = RegisteredProcedure{
      kSpLanguageBuiltin, smart_ptr<I_StoredProcedure>(new zsql::StoredProcedure_FtsSearch())};
}

void StartPoolAndTaskManager() {
  if (!gpThreadPool) gpThreadPool = new ThreadPool(GetOptimalThreadCount());
  gTaskManager = smart_ptr<I_TaskManager>(new Task_Manager_ctpl(gpThreadPool));
  ParallelSortThresholds const thresholds = ComputeParallelSortThresholds(gpThreadPool->get_Size());
  gQSort_ItemsToUseThreads = thresholds.mItemsToUseThreads;
  gMaxThreadRecursionLevels = thresholds.mMaxThreadRecursionLevels;
  ++String::sFactoryConsumersCount;
}

// SHOW ZEXTENSIONS: the loaded extensions' paths in the record's order.
std::vector<String> ListLoadedExtensionPaths() {
  LoadedExtensionRegistry& registry = GetLoadedExtensionRegistry();
  std::lock_guard lock(registry.mMutex);
  std::vector<String> paths;
  for (auto const& entry : registry.mExtensions) paths.push_back(entry.first);
  return paths;
}

}  // namespace

ParallelSortThresholds ComputeParallelSortThresholds(uint32_t poolSize) {
  uint32_t const half = poolSize / 2;
  uint32_t levels = 0;
  while (half > 1 && (uint64_t{1} << levels) < half) ++levels;
  return {uint64_t{half} * 1024, levels};
}

double const* GetPowersOfTen() {
  return gPowersOfTen.data();
}

bool IsKernelStarted() {
  return GetGlobalCacheByteSize(GlobalCacheKind::kData) != 0;
}

uint32_t ZarquineInit_imp(uint32_t cacheSize, char const*, char const*, char const*) {
  StGlobalEngineLock guard;
  InitBackpointers();
  if (cacheSize != 0) {
    if (IsKernelStarted()) throw xZarquineError(ERR_ZARQUINE_ALREADY_INITIALIZED);

    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    if (U_FAILURE(status))
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Windows system ICU initialization failed.");
    // The kernel brings its own ICU on every platform it runs on.
    std::call_once(gIcuDecisionOnce, [] { gMustSetIcuDefaults = true; });
    if (gMustSetIcuDefaults) InitIcuDefaultsFromSystem();
    std::call_once(gObjectSystemOnce, [] {
      SetUpObjectSystem();
      zsql::AddScriptModuleFunctions();
    });

    zsql::gpIsLocalSqlCall_PTR = &IsLocalSqlCall;
    internal::RegisterStandardValues();
    FillPowersOfTen();
    RegisterFunctionClasses();
    SetExtensionFileLoader(&LoadExtensionForSql);
    zsql::SetExtensionProcedureCaller(&zsql::CallExtensionProcedure);
    RegisterBuiltinFunctions();
    zsql::register_standart_aggr_funcs();
    ReplayFunctionRegistrations();
    RegisterExporterFactory(0, &CreateTextExporter);
    RegisterExporterFactory(1, &CreatesNothing);
    RegisterExporterFactory(2, &CreatesNothing);
    RegisterImporterFactory(0, &CreateTextImporter);
    RegisterImporterFactory(1, &CreatesNothing);
    RegisterImporterFactory(2, &CreatesNothing);
    std::call_once(gExtensionsOnce, LoadStartupExtensions);
    RegisterFtsSearchProcedure();
    RunObjectSystemInitHandlers();
    gpFormatErrorMessage = &FormatErrorMessageU;
    CreateGlobalCaches(ComputeGlobalCacheSizes(cacheSize));
    SetDefaultExtensions();
    CreateSqlVariableRegistry();
    zsql::SetLoadedExtensionLister(&ListLoadedExtensionPaths);

    zsql::gCreateBackupLocation = &CreateBackupLocation;
    zsql::gServerBackupLocation = &GetServerBackupLocation;
    pZarquineThreadInitEx = &KernelThreadInitEx;
    pZarquineThreadShutDownEx = &KernelThreadShutDownEx;
    pZarquineThread_Synch_GTLS_Vars = &KernelThreadSynchGTLSVars;
    zsql::SetCreateDatabaseFunction(&zsql::CreateSqlDatabase);
    InstallDatabaseEngines();
    zsql::InstallSqlDumpEngines();
    InstallLinkOnPredicate();
    InstallLinksOnValues();
    InstallBinaryLinkConstructor();
    InstallKeyValueStores();
    InstallTableKeyValues();
    SetExpressionTextParser(&ParseTableExpressionText);
    SetFieldMethodFactory(&MakeSqlMethod);
    SetTableExpressionCompiler(&CompileSqlTableExpression);
    zsql::SetOnZarquineShutDownFunction(&zsql::ZSQL_OnZarquineShutDown);
    SetCreateValueFormaterFunction(&CreateValueFormater);

    StartPoolAndTaskManager();
  }
  std::setlocale(LC_NUMERIC, "C");
  return GetGlobalCacheByteSize(GlobalCacheKind::kData);
}

uint32_t ZarquineInit(uint32_t cacheSize, char const* a, char const* b, char const* c) {
  StGlobalEngineLock guard;
  uint32_t const result = ZarquineInit_imp(cacheSize, a, b, c);
  gKernelInServerMode = false;
  if (cacheSize != 0 && result != 0) {
    try {
      SetKernelLogsFolder("zlogs");
    } catch (std::exception const&) {
      // The logs then go to the default folder; the start itself succeeded.
    }
  }
  return result;
}

uint32_t ZarquineInitL(uint32_t cacheSize, char const* a, char const* b, char const* c) {
  return ZarquineInit(cacheSize, a, b, c);
}

void ZarquineShutDown() {
  StGlobalEngineLock guard;
  if (!IsKernelStarted()) return;
  gTaskManager = nullptr;
  delete gpThreadPool;
  gpThreadPool = nullptr;
  DestroySqlVariableRegistry();
  zsql::OnZarquineShutDown();
  DatabaseManager::get_DatabaseManager()->Destroy_Databases(false);
  zsql::ProjectManager::get_ProjectManager()->Destroy_Projects(false);
  DestroyGlobalCaches();
  ClearKernelRegistries();
  I_Disk_Location::SetAppLocation(nullptr);
  CloseKernelLogs();
  pgLogsFolderLocation = nullptr;
  if (String::sFactoryConsumersCount-- == 1) {
    String::Cleanup();
    String::sFactory = nullptr;
  }
}

void ZarquineShutDownL() {
  ZarquineShutDown();
}

}  // namespace tqr
