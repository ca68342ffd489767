// Process-wide kernel state that exists as soon as the kernel library is
// loaded, before any kernel start: the operand-kind tables of the expression
// layer, the normalization forms, and the registries that the start fills and
// the stop empties again. They live from load to unload and survive starts
// and stops. Loading the library also installs the kernel's strings into the
// foundation (so a program may make strings before it starts the kernel) and
// publishes the start entry in gZarquineInitPtr.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "zkernel/catalog/database/schema_objects.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// --- Operand kinds (0 to 11, numbered by the expression layer)
using OperandKindPair = std::pair<int32_t, int32_t>;

// (left kind, right kind) -> the kind of comparison predicates built for them.
extern std::map<OperandKindPair, int32_t> const gComparisonKindMap;
// (kind so far, next operand's kind) -> the combined kind of a function node.
extern std::map<OperandKindPair, int32_t> const gCombinedKindMap;

// 0 (no typed comparison) for a pair the map does not hold.
int32_t GetComparisonKind(int32_t left, int32_t right);
// 1 for a pair the map does not hold.
int32_t CombineOperandKinds(int32_t soFar, int32_t next);

// --- Normalization forms
inline constexpr int32_t kNormalizeCompose = 0;
inline constexpr int32_t kNormalizeDecompose = 1;

struct NormalizationForm {
  char const* mDataName;  // the ICU normalizer data
  int32_t mMode;
};

// Keyed by the form's name in upper case; the caller upper-cases first.
extern std::map<String, NormalizationForm> const gNormalizationFormMap;
// Null for a form the map does not hold.
NormalizationForm const* FindNormalizationForm(String const& upperCaseName);

// --- Registries filled by the start and emptied by the stop
// A factory of an exporter or importer; the object it makes is asked for its
// own interface by its user.
using KernelObjectFactory = smart_ptr<I_Unknown> (*)();

// Format number -> factory; 8 buckets, load factor 1 at load.
std::unordered_map<int32_t, KernelObjectFactory>& GetExporterFactories();
std::unordered_map<int32_t, KernelObjectFactory>& GetImporterFactories();

// Registers the factory for the format unless the format has one already.
void RegisterExporterFactory(int32_t format, KernelObjectFactory factory);
void RegisterImporterFactory(int32_t format, KernelObjectFactory factory);

// A procedure registered for every database: its language (4 builtin) and
// the object CALL runs (none: the entry is skipped).
inline constexpr int32_t kSpLanguageBuiltin = 4;
struct RegisteredProcedure {
  int32_t mLanguage = 0;
  smart_ptr<I_StoredProcedure> mProcedure;
};

// Guarded by their own mutexes for every access.
struct ProcedureRegistry {
  std::mutex mMutex;
  std::unordered_map<std::u16string, RegisteredProcedure> mProcedures;
};
ProcedureRegistry& GetProcedureRegistry();

struct LoadedExtensionRegistry {
  std::mutex mMutex;
  std::map<String, void*> mExtensions;  // path -> the loaded library's handle
};
LoadedExtensionRegistry& GetLoadedExtensionRegistry();

// Per-database objects that database objects keep, keyed by the database.
struct DatabaseObjectRegistry {
  std::mutex mMutex;
  std::unordered_map<void const*, smart_ptr<I_Unknown>> mObjects;
};
DatabaseObjectRegistry& GetDatabaseObjectRegistry();

// Empties every registry that the stop empties: those above (exporters,
// importers, per-database objects) and the global function maps.
void ClearKernelRegistries();

}  // namespace tqr
