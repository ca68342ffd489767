#include "zkernel/catalog/database/function_registry.h"

#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr {

FuncMap gFuncMap;
FuncMap gAggrFuncMap;

namespace {

// A registration into a global map that the start does not make itself.
struct LoggedRegistration {
  FuncMap* mMap;
  String mKey;
  MakeFuncDesc mEntry;
};

// Outlives every stop: only the registrations it holds bring the functions
// of already loaded extensions back.
std::vector<LoggedRegistration>& RegistrationLog() {
  static std::vector<LoggedRegistration> log;
  return log;
}

bool gReplaying = false;

// Keeps registrations out of the log while the start makes them.
class StReplaying {
 public:
  StReplaying() : mWas(std::exchange(gReplaying, true)) {}
  ~StReplaying() { gReplaying = mWas; }
  StReplaying(StReplaying const&) = delete;
  StReplaying& operator=(StReplaying const&) = delete;

 private:
  bool mWas;
};

void Log(FuncMap& map, String const& key, MakeFuncDesc const& entry) {
  std::vector<LoggedRegistration>& log = RegistrationLog();
  for (LoggedRegistration const& logged : log)
    if (logged.mMap == &map && !(logged.mKey < key) && !(key < logged.mKey)) return;
  log.push_back({&map, key, entry});
}

String LowerCased(String name) {
  name.toLower();
  return name;
}

// Extensions and scripts register from their own entry points: the engine
// lock (already held by the start and by statements) guards the maps.
bool Insert(String const& name, MakeFuncDesc entry, FuncMap& map) {
  StGlobalEngineLock const lock;
  String key = LowerCased(name);
  auto const at = map.lower_bound(key);
  if (at != map.end() && !(key < at->first)) return false;
  bool const global = &map == &gFuncMap || &map == &gAggrFuncMap;
  if (global && !gReplaying) Log(map, key, entry);
  map.emplace_hint(at, std::move(key), std::move(entry));
  return true;
}

FuncMap* DatabaseMap(I_Database* database, bool aggregates) {
  if (!database) return nullptr;
  auto* ex = static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId));
  if (!ex) return nullptr;
  return aggregates ? &ex->get_AggregateFunctions() : &ex->get_Functions();
}

bool IsExtensionAggregate(FuncMap const& map, String const& key) {
  auto const it = map.find(key);
  return it != map.end() && it->second.mDescription.mCategory == kFuncCat_ExtensionAggregation;
}

}  // namespace

// Built-in registrations go through here so that they stay out of the log:
// every start makes them again.
bool RegisterBuiltinEntry(String const& name, MakeFuncDesc entry, FuncMap& map) {
  StReplaying const quiet;
  return Insert(name, std::move(entry), map);
}

bool RegisterAggrFunc(String const& name, FuncCreator creator, FuncMap& map, FuncInfo const& description) {
  return RegisterFuncWithDesc(name, std::move(creator), map, description);
}

bool RegisterFunc(String const& name, FuncNodeMaker maker, FuncMap& map,
                  I_ENode::ResultType elementResultType, uint32_t elementCount) {
  if (!maker) return false;
  MakeFuncDesc entry;
  entry.mCreator = [maker](FactoryContext) { return maker(); };
  entry.mElementResultType = elementResultType;
  entry.mElementCount = elementCount;
  return Insert(name, std::move(entry), map);
}

bool RegisterFuncWithDesc(String const& name, FuncCreator creator, FuncMap& map,
                          FuncInfo const& description) {
  if (!creator) return false;
  MakeFuncDesc entry;
  entry.mCreator = std::move(creator);
  entry.mDescription = description;
  return Insert(name, std::move(entry), map);
}

smart_ptr<I_FuncNode> MakeFuncFromMap(String const& lowerCaseName, FuncMap const& map) {
  auto const it = map.find(lowerCaseName);
  if (it == map.end()) return {};
  // A copy: a creator may register further functions into the same map.
  MakeFuncDesc const entry = it->second;
  smart_ptr<I_FuncNode> node = entry.mCreator(kFactoryContext_None);
  if (!node) throw xMethodError(ERR_METHOD_NOT_FOUND, lowerCaseName);
  node->put_Name(lowerCaseName);
  if (entry.mElementCount != 0) node->put_ElementType(entry.mElementResultType, entry.mElementCount);
  return node;
}

smart_ptr<I_FuncNode> MakeFuncByName(smart_ptr<FuncArguments> arguments, smart_ptr<I_Database> database,
                                     char const* name, FuncMap const* declared) {
  String const written(name ? name : "");
  String const key = LowerCased(written);
  FuncMap const* map = &gFuncMap;
  if (!map->contains(key))
    map = declared && declared->contains(key) ? declared : DatabaseMap(database.get(), false);
  database = nullptr;
  if (!map || !map->contains(key)) throw xMethodError(ERR_METHOD_NOT_FOUND, written);
  uint32_t const count = arguments ? arguments->get_Count() : 0;
  // A described entry refuses a wrong count before any node is made; the
  // node, named by the key, would name the same bounds.
  if (FuncInfo const& description = map->at(key).mDescription; !description.mName.empty())
    CheckArgumentCount(key.getBufferUtf8(), description.mMinArgs, description.mMaxArgs, count);
  smart_ptr<I_FuncNode> node = MakeFuncFromMap(key, *map);
  FuncInfo const made = node->get_Description();
  CheckArgumentCount(made.mName.c_str(), made.mMinArgs, made.mMaxArgs, count);
  node->SetArguments(std::move(arguments));
  return node;
}

bool IsExtensionAggregateName(char const* name, I_Database* database) {
  String const key = LowerCased(String(name ? name : ""));
  // The parser asks while it reads a text, before it takes the engine lock;
  // the maps and the database's aggregates change under that lock.
  StGlobalEngineLock lock;
  if (IsExtensionAggregate(gAggrFuncMap, key)) return true;
  if (!database) return false;
  if (FuncMap const* own = DatabaseMap(database, true); own && IsExtensionAggregate(*own, key)) return true;
  auto* ex = static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId));
  // A probe for every function name the parser meets: a miss is no warning.
  StWarningsModeSaver quiet(0);
  return ex && ex->get_UDF_Aggr(key) != nullptr;
}

std::vector<FunctionListing> ListFunctions(FuncMap const& map) {
  std::vector<FunctionListing> rows;
  rows.reserve(map.size());
  for (auto const& [key, entry] : map) {
    FunctionListing row;
    row.mName = key;
    FuncInfo description = entry.mDescription;
    if (description.mName.empty()) {
      smart_ptr<I_FuncNode> const node = entry.mCreator(kFactoryContext_None);
      if (!node) throw xMethodError(ERR_METHOD_NOT_FOUND, key);
      description = node->get_Description();
      if (auto* face = static_cast<I_ENode*>(node->QueryInterface(I_ENode::kInterfaceId)))
        description.mResultTypeName = face->get_ResultTypeName();
    }
    row.mCategory = description.mCategory;
    row.mCategoryTitle = GetCategoryTitle(description.mCategory);
    row.mResultTypeName = description.mResultTypeName;
    row.mMinArgs = description.mMinArgs;
    row.mMaxArgs = description.mMaxArgs;
    row.mParams = description.mParams;
    row.mHelp = description.mHelp;
    rows.push_back(std::move(row));
  }
  return rows;
}

void ReplayFunctionRegistrations() {
  StReplaying const quiet;
  for (LoggedRegistration const& logged : RegistrationLog()) Insert(logged.mKey, logged.mEntry, *logged.mMap);
}

}  // namespace tqr
