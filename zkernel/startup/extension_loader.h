// The extension loader: adds the code of one extension file to the running
// kernel and records it, so that a path loads once per process.
//
// An extension is a shared library (".so") written against the interface of
// extension_api.h, a Python script (".py") or a JavaScript module (".js"). A
// relative path is looked up in the kernel's extensions folder first and then
// in the user's (never in the current folder); a name without a suffix is
// tried with ".so", ".py" and ".js" in this order. A path that names a folder
// stands for the extension inside it named after the folder: "x/zarquine_js"
// is "x/zarquine_js/zarquine_js" with the first suffix that names a file.
//
// A server must not run code that its users can plant: in server mode a
// relative path is looked up in the kernel's folder only, and a file is
// loaded only when it belongs to the administrator (root) or to the server's
// own user and nobody else may write it.
//
// Every failure is thrown as ERR_INTERNAL_ERROR: an xInternalError with an
// empty first parameter and the message as the second, but the error that a
// library's entry sets, which is thrown as the single parameter. A library
// without its two entry points is unloaded again; a library whose entry
// reports an error stays loaded and is not recorded, so a later load runs it
// again. Loaded libraries are never unloaded.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zkernel/startup/extension_api.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class StoredProcedure_Extension;
}

// The context of one call into an extension; opaque to the extension.
struct zarquine_context {
  zarquine_context() = default;
  ~zarquine_context();
  zarquine_context(zarquine_context const&) = delete;
  zarquine_context& operator=(zarquine_context const&) = delete;

  // The database the call runs for; none for an entry call, whose
  // registrations are then for every database.
  tqr::smart_ptr<tqr::I_Database> mDatabase;
  void* mUserData = nullptr;
  // The argument values of the current call; none for an entry call.
  std::vector<tqr::smart_ptr<tqr::I_Value>> mArguments;
  // Set: the call failed.
  std::optional<std::string> mError;
  std::string mLastErrorMessage;
  // Zero-filled, made on the first request with a size; freed with the context.
  void* mAggregateBlock = nullptr;
  // Blocks handed out with this context; freed with it.
  std::vector<void*> mBlocks;
  // The cursors made through this context; released with it.
  std::vector<tqr::smart_ptr<tqr::zsql::I_Cursor>> mObjects;
};

namespace tqr::zsql {

inline constexpr char kDefaultExtensionEntry[] = "zarquine_extension_init";

// The host function table; the same for the whole process.
zarquine_api_t const& GetExtensionApi();

// The kernel's extensions folder as text, valid for the life of the process.
char const* GetExtensionsFolder();

// The file that `path` names, looked up as the header says in the kernel's
// folder and then in `userFolder` (none: not looked up); `path` unchanged when
// neither folder has it. Throws ERR_INTERNAL_ERROR when the file system
// refuses a test for another reason than a missing file.
std::string ResolveExtensionPath(std::string const& path, std::filesystem::path const& kernelFolder,
                                 std::optional<std::filesystem::path> const& userFolder);

// Loads the extension at the path, without a database, unless that path is
// loaded already. An empty entry name means kDefaultExtensionEntry.
void LoadExtension(std::string const& path, std::string const& entry = {});

// Whether the resolved path is recorded as loaded.
bool IsExtensionLoaded(std::string const& resolvedPath);

// Runs a procedure that an extension registered through create_procedure:
// its callback with a context of its own for the database and the
// arguments. The cursor it gives (null: none); the error it sets is
// xStoredProcedureError ERR_EXT_SP_ERROR with the procedure's name and the
// text. The CALL statement's caller of extension procedures.
smart_ptr<I_Cursor> CallExtensionProcedure(StoredProcedure_Extension& procedure, I_Database* database,
                                           std::vector<smart_ptr<I_Value>> const& arguments);

}  // namespace tqr::zsql
