#include "zkernel/startup/kernel_globals.h"

#include <array>

#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/startup/kernel_start.h"
#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {
namespace {

// Runs first of this file's objects: the strings must work before the tables
// below make their keys, and a program may use strings before it starts the
// kernel.
struct LoadTimeHooks {
  LoadTimeHooks() {
    InitBackpointers();
    gZarquineInitPtr = &ZarquineInit;
  }
};
LoadTimeHooks const gLoadTimeHooks;

using KindTable = std::array<std::array<int32_t, 12>, 12>;

// Rows: the first operand's kind; columns: the second's.
constexpr KindTable kComparisonKinds = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 2, 1, 1, 1, 0, 1, 9, 0, 0},
    {0, 2, 2, 2, 1, 1, 1, 0, 2, 9, 0, 0},
    {0, 2, 2, 3, 4, 4, 4, 0, 8, 9, 0, 0},
    {0, 1, 1, 4, 1, 4, 4, 0, 0, 1, 0, 0},
    {0, 1, 1, 4, 4, 1, 4, 0, 0, 1, 0, 0},
    {0, 1, 1, 4, 4, 4, 1, 0, 0, 1, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 8, 0, 0, 0, 0, 1, 9, 0, 0},
    {0, 9, 9, 9, 1, 1, 1, 0, 9, 9, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

constexpr KindTable kCombinedKinds = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {1, 1, 2, 3, 4, 5, 6, 1, 1, 9, 10, 11},
    {2, 2, 2, 3, 4, 5, 6, 2, 2, 9, 10, 11},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 10, 11},
    {4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 10, 11},
    {5, 5, 5, 3, 4, 5, 4, 5, 5, 5, 10, 11},
    {6, 6, 6, 3, 4, 4, 6, 6, 6, 6, 10, 11},
    {7, 1, 2, 3, 4, 5, 6, 7, 7, 9, 10, 11},
    {8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {9, 9, 9, 3, 4, 5, 6, 9, 9, 9, 10, 11},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11},
    {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
}};

std::map<OperandKindPair, int32_t> MakeKindMap(KindTable const& table) {
  std::map<OperandKindPair, int32_t> map;
  for (int32_t first = 0; first < 12; ++first)
    for (int32_t second = 0; second < 12; ++second)
      map.emplace(OperandKindPair{first, second}, table[first][second]);
  return map;
}

// The maps hold every pair of the tables and nothing else: a pair inside them
// is read from its table, which each comparison a statement makes asks.
bool InKindTable(int32_t first, int32_t second) {
  return first >= 0 && first < 12 && second >= 0 && second < 12;
}

template <class Map>
Map MakeFactoryMap() {
  Map map;
  map.max_load_factor(1.0f);
  map.rehash(8);
  return map;
}

}  // namespace

std::map<OperandKindPair, int32_t> const gComparisonKindMap = MakeKindMap(kComparisonKinds);
std::map<OperandKindPair, int32_t> const gCombinedKindMap = MakeKindMap(kCombinedKinds);

std::map<String, NormalizationForm> const gNormalizationFormMap = {
    {String("NFC"), {"nfc", kNormalizeCompose}},
    {String("NFKC"), {"nfkc", kNormalizeCompose}},
    {String("NFD"), {"nfc", kNormalizeDecompose}},
    {String("NFKD"), {"nfkc", kNormalizeDecompose}},
};

int32_t GetComparisonKind(int32_t left, int32_t right) {
  return InKindTable(left, right) ? kComparisonKinds[static_cast<size_t>(left)][static_cast<size_t>(right)]
                                  : 0;
}

int32_t CombineOperandKinds(int32_t soFar, int32_t next) {
  return InKindTable(soFar, next) ? kCombinedKinds[static_cast<size_t>(soFar)][static_cast<size_t>(next)] : 1;
}

NormalizationForm const* FindNormalizationForm(String const& upperCaseName) {
  auto it = gNormalizationFormMap.find(upperCaseName);
  return it == gNormalizationFormMap.end() ? nullptr : &it->second;
}

std::unordered_map<int32_t, KernelObjectFactory>& GetExporterFactories() {
  static auto map = MakeFactoryMap<std::unordered_map<int32_t, KernelObjectFactory>>();
  return map;
}

std::unordered_map<int32_t, KernelObjectFactory>& GetImporterFactories() {
  static auto map = MakeFactoryMap<std::unordered_map<int32_t, KernelObjectFactory>>();
  return map;
}

void RegisterExporterFactory(int32_t format, KernelObjectFactory factory) {
  GetExporterFactories().emplace(format, factory);
}

void RegisterImporterFactory(int32_t format, KernelObjectFactory factory) {
  GetImporterFactories().emplace(format, factory);
}

ProcedureRegistry& GetProcedureRegistry() {
  static ProcedureRegistry registry;
  static bool const sized = [] {
    registry.mProcedures.max_load_factor(1.0f);
    registry.mProcedures.rehash(8);
    return true;
  }();
  (void)sized;
  return registry;
}

LoadedExtensionRegistry& GetLoadedExtensionRegistry() {
  static LoadedExtensionRegistry registry;
  return registry;
}

DatabaseObjectRegistry& GetDatabaseObjectRegistry() {
  static DatabaseObjectRegistry registry;
  static bool const sized = [] {
    registry.mObjects.max_load_factor(1.0f);
    registry.mObjects.rehash(8);
    return true;
  }();
  (void)sized;
  return registry;
}

void ClearKernelRegistries() {
  gFuncMap.clear();
  {
    DatabaseObjectRegistry& registry = GetDatabaseObjectRegistry();
    std::lock_guard lock(registry.mMutex);
    registry.mObjects.clear();
  }
  gAggrFuncMap.clear();
  GetExporterFactories().clear();
  GetImporterFactories().clear();
}

}  // namespace tqr
