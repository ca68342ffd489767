// LOAD_EXTENSION(path [, entry]): loads an extension into the running kernel
// once per node and answers 1; a failed load raises the loader's error and
// is tried again by the next evaluation.
//
// Loading runs code, so it is guarded twice. Only an administrator may load:
// a local call (the embedding program itself) always may, a client of the
// server only when the installed administrator check allows its handler
// (none installed: no client may), else xFeatureError. And only what the
// extensions folders hold is loaded: the path must be relative and must not
// climb out with "..", else xMethodError ERR_METHOD_WRONG_PARAM_VALUE
// ("load_extension", "inAbsOrRelativePath"); the loader the start installs
// looks it up in those folders only, with their owner and permission checks.
// Both arguments are read once, at preprocessing.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

class I_ClientHandler;
class I_Database;

// Loads the extension that `path` names inside the extensions folders, with
// the entry (empty: the default one), for the database (may be null).
using ExtensionFileLoader = void (*)(std::string const& path, std::string const& entry, I_Database* database);
// Installs the loader (null: none, loading refuses) and answers the one it replaces.
ExtensionFileLoader SetExtensionFileLoader(ExtensionFileLoader loader);

// Whether the connection's user is an administrator who may load extensions.
using ExtensionPermissionCheck = bool (*)(I_ClientHandler& handler);
// Installs the check (null: no client may) and answers the one it replaces.
ExtensionPermissionCheck SetExtensionPermissionCheck(ExtensionPermissionCheck check);

// Whether `path` stays inside the folder it is looked up in: relative,
// without a ".." part.
bool IsPathInsideFolder(std::string const& path);

class ENode_Func_LoadExtension final : public ENode_Func_Int {
 public:
  ENode_Func_LoadExtension();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LoadExtension(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_LoadExtension(ENode_Func_LoadExtension const&) = default;
  I_Database* mDatabase = nullptr;  // borrowed: the database outlives its statements
  std::string mPath;
  std::string mEntryName;
  bool mIsLoaded = false;
};

// Installs the catalogue's maker of the class.
void RegisterLoadExtensionClass();

}  // namespace tqr
