// The database's own functions and aggregates, and what the SQL layer keeps
// with the database: its cursors, its loaded extensions and the objects
// whose expression trees are kept between calls.
#include <atomic>
#include <utility>

#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

bool gUDF_ReusableTree_Allowed = false;

uint64_t Database_imp::NextRegistryNumber_() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

String Database_imp::AggregateRegistryKey(String const& name) const {
  String key;
  key << mRegistryNumber;
  String lowered(name);
  lowered.toLower();
  key += lowered;
  return key;
}

bool Database_imp::AddAggregateFunction(String const& name, FuncCreator creator,
                                        FuncInfo const& description) {
  StGlobalEngineLock lock;
  if (!creator) return false;
  String const key = AggregateRegistryKey(name);
  // The process-wide entry is this database's alone: a key another entry
  // holds means the registries disagree, and nothing is entered.
  if (gAggrFuncMap.contains(key)) return false;
  if (!RegisterAggrFunc(name, creator, mAggrFuncMap, description)) return false;
  MakeFuncDesc entry;
  entry.mCreator = std::move(creator);
  entry.mDescription = description;
  gAggrFuncMap.emplace(key, std::move(entry));
  return true;
}

void Database_imp::ForgetFunctions_() {
  StGlobalEngineLock lock;
  mFuncMap.clear();
  for (auto const& [name, entry] : mAggrFuncMap) gAggrFuncMap.erase(AggregateRegistryKey(name));
  mAggrFuncMap.clear();
}

std::vector<String> Database_imp::get_ExtensionNames() const {
  StGlobalEngineLock lock;
  std::vector<String> names;
  names.reserve(mExtensions.size());
  for (auto const& [name, record] : mExtensions) names.push_back(String(name.c_str()));
  return names;
}

smart_ptr<I_Unknown> Database_imp::get_Extension(String const& name) const {
  StGlobalEngineLock lock;
  auto const found = mExtensions.find(name.getBufferUtf8());
  return found == mExtensions.end() ? smart_ptr<I_Unknown>() : found->second;
}

void Database_imp::AddExtension(String const& name, smart_ptr<I_Unknown> record) {
  StGlobalEngineLock lock;
  mExtensions[name.getBufferUtf8()] = std::move(record);
}

void Database_imp::AddReusableTree(smart_ptr<I_ReusableTree> object) {
  StGlobalEngineLock lock;
  if (!object) return;
  for (smart_ptr<I_ReusableTree> const& listed : mReusableTrees)
    if (listed.get() == object.get()) return;
  mReusableTrees.push_back(std::move(object));
}

void Database_imp::ResetReusableTrees() {
  StGlobalEngineLock lock;
  if (!gUDF_ReusableTree_Allowed) return;
  // A reset may list another object: the walk keeps its own list.
  std::vector<smart_ptr<I_ReusableTree>> const listed = std::exchange(mReusableTrees, {});
  for (smart_ptr<I_ReusableTree> const& object : listed) object->ResetReusableTree();
}

}  // namespace tqr
