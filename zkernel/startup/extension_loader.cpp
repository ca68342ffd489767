#include "zkernel/startup/extension_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/sql/procedures/builtin_procedures.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/startup/kernel_globals.h"
#include "zkernel/startup/startup_extensions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/strings/string.h"

zarquine_context::~zarquine_context() {
  std::free(mAggregateBlock);
  for (void* block : mBlocks) std::free(block);
}

namespace tqr::zsql {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char const*, 3> kSuffixes = {".so", ".py", ".js"};

enum class ExtensionKind { kLibrary, kPython, kJavaScript, kOther };

String FromUtf8(std::string_view text) {
  return String(std::string(text).c_str(), static_cast<int>(text.size()), "UTF-8");
}

[[noreturn]] void Fail(std::string_view message) {
  String const text = FromUtf8(message);
  throw xInternalError(ERR_INTERNAL_ERROR, u"", text.c_str());
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

ExtensionKind KindOf(std::string_view path) {
  if (EndsWith(path, ".so")) return ExtensionKind::kLibrary;
  if (EndsWith(path, ".py")) return ExtensionKind::kPython;
  if (EndsWith(path, ".js")) return ExtensionKind::kJavaScript;
  return ExtensionKind::kOther;
}

// A '.' after the first character of the last element; "." and ".." have none.
bool HasSuffix(fs::path const& name) {
  std::string const last = name.filename().string();
  return last.size() > 1 && last.find('.', 1) != std::string::npos && last != "..";
}

// A missing file (or a missing folder on the way) is an answer, not a failure.
bool FileExists(fs::path const& path) {
  std::error_code error;
  bool const exists = fs::exists(path, error);
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    Fail("exists: " + path.string() + ": " + error.message());
  return exists;
}

bool IsFolder(fs::path const& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::optional<fs::path> FirstWithSuffix(fs::path const& stem) {
  for (char const* suffix : kSuffixes) {
    fs::path candidate = stem;
    candidate += suffix;
    if (FileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> ResolveInFolder(fs::path const& folder, fs::path const& name) {
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  fs::path const candidate = fs::absolute(folder / name, error);
  if (error) Fail("absolute: " + (folder / name).string() + ": " + error.message());
  if (FileExists(candidate)) return candidate;
  if (!HasSuffix(name)) return FirstWithSuffix(candidate);
  return std::nullopt;
}

// Only the start and statements load, both under the engine lock; the record
// keeps its own mutex for readers such as the listing of loaded extensions.
void Record(std::string const& path, void* handle) {
  LoadedExtensionRegistry& registry = GetLoadedExtensionRegistry();
  std::lock_guard lock(registry.mMutex);
  registry.mExtensions.emplace(FromUtf8(path), handle);
}

template <class Function>
Function LookUp(void* handle, char const* name) {
  void* const symbol = dlsym(handle, name);
  Function function = nullptr;
  static_assert(sizeof function == sizeof symbol);
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

void* LoadSharedLibrary(std::string const& path, std::string const& entry) {
  // The loader would take a relative path with a separator from the current
  // folder; a bare name is searched in the system's folders only.
  if (path.find('/') != std::string::npos && path.front() != '/')
    Fail(path + ": not found in the extensions folders");
  dlerror();
  void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    char const* const text = dlerror();
    Fail(text ? text : path + ": the library cannot be loaded");
  }
  auto const bind = LookUp<zarquine_extension_bind_api_t>(handle, "zarquine_extension_bind_api");
  auto const start = LookUp<zarquine_extension_entry_t>(handle, entry.c_str());
  if (!bind || !start) {
    dlclose(handle);
    Fail("The entry point is missing.");
  }
  bind(&GetExtensionApi());
  zarquine_context context;
  start(&context);
  if (context.mError) {
    String const text = FromUtf8(*context.mError);
    throw xException(ERR_INTERNAL_ERROR, text.c_str());
  }
  return handle;
}

// --- The host functions. None throws across the interface: a failure gives
// null, 0 or the empty text, as each entry's contract says.

char const* HostExtensionsFolder() {
  try {
    return GetExtensionsFolder();
  } catch (...) {  // the contract: null instead of an exception
    return nullptr;
  }
}

char const* HostUserExtensionsFolder() {
  // A copy per thread: the setting may change while the caller reads it.
  thread_local std::string copy;
  try {
    copy = GetUserExtensionsFolder().string();
    return copy.c_str();
  } catch (...) {  // the contract: null instead of an exception
    return nullptr;
  }
}

int HostArgumentCount(zarquine_context_t* context) {
  return context ? static_cast<int>(context->mArguments.size()) : 0;
}

void* HostAggregateContext(zarquine_context_t* context, int64_t size) {
  if (!context) return nullptr;
  if (!context->mAggregateBlock && size > 0)
    context->mAggregateBlock = std::calloc(static_cast<std::size_t>(size), 1);
  return context->mAggregateBlock;
}

void* HostUserData(zarquine_context_t* context) {
  return context ? context->mUserData : nullptr;
}

char const* HostLastErrorMessage(zarquine_context_t* context) {
  return context ? context->mLastErrorMessage.c_str() : "";
}

int HostSetError(zarquine_context_t* context, char const* text, int64_t length) {
  if (!context) return 0;
  try {
    std::size_t const bytes = !text        ? 0
                              : length < 0 ? std::strlen(text)
                                           : static_cast<std::size_t>(static_cast<uint32_t>(length));
    context->mError = std::string(text ? text : "", bytes);
  } catch (...) {  // the contract: the call is still marked failed
    context->mError = std::string();
  }
  return 0;
}

void* HostMalloc(zarquine_context_t* context, int64_t size) {
  if (size <= 0) return nullptr;
  void* const block = std::calloc(static_cast<std::size_t>(size), 1);
  if (!block || !context) return block;
  try {
    context->mBlocks.push_back(block);
  } catch (...) {  // the contract: a block that cannot be recorded is not handed out
    std::free(block);
    return nullptr;
  }
  return block;
}

void HostFree(zarquine_context_t* context, void* block) {
  if (!block) return;
  if (context) std::erase(context->mBlocks, block);
  std::free(block);
}

// --- Handles: a value or cursor handle is the kernel object's own address.

I_Value* ValueOf(zarquine_value_t* handle) {
  return reinterpret_cast<I_Value*>(handle);
}

zarquine_value_t* HandleOf(I_Value* value) {
  return reinterpret_cast<zarquine_value_t*>(value);
}

zsql::I_Cursor* CursorOf(zarquine_cursor_t* handle) {
  return reinterpret_cast<zsql::I_Cursor*>(handle);
}

zarquine_cursor_t* HandleOf(zsql::I_Cursor* cursor) {
  return reinterpret_cast<zarquine_cursor_t*>(cursor);
}

// The level on which the expression layer places a result that depends on
// its arguments only (3) or stays the same within a statement (2).
int32_t VariabilityLevelOf(int32_t flags) {
  if (flags & 2) return 2;
  if (flags & 1) return 3;
  return 1;
}

// --- Registration

int HostCreateProcedure(zarquine_context_t* context, zarquine_procedure_t record) {
  if (!context || !record.name || !record.callback) return ZARQUINE_ERROR_NULL_ARGUMENT;
  try {
    String const name = FromUtf8(record.name);
    if (!IsValidSchemaName(name)) return ZARQUINE_ERROR_BAD_NAME;
    StGlobalEngineLock const guard;
    auto clamp = [](int32_t count) { return static_cast<uint16_t>(std::clamp(count, 0, 0xFFFF)); };
    auto* database = context->mDatabase
                         ? static_cast<I_DatabaseEx*>(context->mDatabase->QueryInterface(kIID_DatabaseEx))
                         : nullptr;
    smart_ptr<StoredProcedure_Extension> made(new StoredProcedure_Extension(
        database, name, clamp(record.min_arguments), clamp(record.max_arguments),
        VariabilityLevelOf(record.flags), reinterpret_cast<StoredProcedure_Extension::Entry>(record.callback),
        record.user_data));
    if (database) {
      if (database->get_Procedure(name)) return ZARQUINE_ERROR_EXISTS;
      database->AddProcedure(smart_ptr<I_StoredProcedure>(made.get()));
      return ZARQUINE_OK;
    }
    // A name CALL would find already, in any letter case, is taken.
    ProcedureRegistry& registry = GetProcedureRegistry();
    std::lock_guard lock(registry.mMutex);
    String wanted = name;
    wanted.toLower();
    for (auto const& [entryName, entry] : registry.mProcedures) {
      String taken(entryName.c_str());
      taken.toLower();
      if (taken == wanted) return ZARQUINE_ERROR_EXISTS;
    }
    registry.mProcedures[std::u16string(name.c_str(), static_cast<std::size_t>(name.length()))] =
        RegisteredProcedure{kSP_Extension, smart_ptr<I_StoredProcedure>(made.get())};
    return ZARQUINE_OK;
  } catch (...) {  // the contract: any failure is this code, no exception crosses the interface
    return ZARQUINE_ERROR_NO_MEMORY;
  }
}

// --- SQL on the context's database

// The SQL face of the context's database; null, with the last error message
// set, when it has none.
zsql::I_SqlDatabase* SqlFaceOf(zarquine_context_t* context) {
  auto* sql = context->mDatabase ? static_cast<zsql::I_SqlDatabaseEx*>(context->mDatabase->QueryInterface(
                                       zsql::I_SqlDatabaseEx::kInterfaceId))
                                 : nullptr;
  if (!sql) context->mLastErrorMessage = "Internal error.";
  return sql;
}

// The binds as the statement takes them; null for none.
smart_ptr<zsql::BindValues> BindsOf(zarquine_value_t** binds, int64_t count) {
  if (count <= 0) return nullptr;
  smart_ptr<zsql::BindValues> values(new zsql::BindValues(static_cast<uint32_t>(count)));
  for (int64_t i = 0; i < count; ++i)
    values->AddItem(binds[i] ? smart_ptr<I_Value>(ValueOf(binds[i])) : zsql::MakeNullArgumentValue());
  return values;
}

// Runs `statement` on the context's database and gives its result code; a
// failure leaves its message as the context's last error message, never as
// the context's error.
template <class Statement>
int RunSql(zarquine_context_t* context, char const* sql, int64_t length, zarquine_value_t** binds,
           int64_t bindCount, Statement const& statement) {
  if (!context || !sql || (bindCount > 0 && !binds)) return ZARQUINE_ERROR_NULL_ARGUMENT;
  if (bindCount < 0) return ZARQUINE_ERROR_MISUSE;
  try {
    zsql::I_SqlDatabase* database = SqlFaceOf(context);
    if (!database) return ZARQUINE_ERROR_INTERNAL;
    std::size_t const bytes =
        length < 0 ? std::strlen(sql) : static_cast<std::size_t>(static_cast<uint32_t>(length));
    statement(*database, FromUtf8(std::string_view(sql, bytes)), BindsOf(binds, bindCount));
    return ZARQUINE_OK;
  } catch (std::bad_alloc const&) {
    context->mLastErrorMessage = "No memory.";
    return ZARQUINE_ERROR_NO_MEMORY;
  } catch (std::exception const& error) {
    context->mLastErrorMessage = error.what();
    return ZARQUINE_ERROR_SQL;
  } catch (...) {  // the contract: no exception crosses the interface
    context->mLastErrorMessage = "Unknown error.";
    return ZARQUINE_ERROR_SQL;
  }
}

int HostExecuteWithBinds(zarquine_context_t* context, char const* sql, int64_t length,
                         zarquine_value_t** binds, int64_t bindCount, int64_t* count) {
  return RunSql(context, sql, length, binds, bindCount,
                [&](zsql::I_SqlDatabase& database, String const& text, smart_ptr<zsql::BindValues> values) {
                  uint32_t const changed = database.SqlExecute(text, std::move(values));
                  if (count) *count = changed;
                });
}

int HostExecute(zarquine_context_t* context, char const* sql, int64_t length, int64_t* count) {
  return HostExecuteWithBinds(context, sql, length, nullptr, 0, count);
}

int HostSelectWithBinds(zarquine_context_t* context, char const* sql, int64_t length,
                        zarquine_value_t** binds, int64_t bindCount, zarquine_cursor_t** cursor) {
  return RunSql(context, sql, length, binds, bindCount,
                [&](zsql::I_SqlDatabase& database, String const& text, smart_ptr<zsql::BindValues> values) {
                  smart_ptr<zsql::I_Cursor> made =
                      database.SqlSelect(text, zsql::kCursor_Client, zsql::kLock_ReadOnly,
                                         zsql::kDirection_ForwardOnly, std::move(values));
                  if (made) context->mObjects.push_back(made);
                  if (cursor) *cursor = HandleOf(made.get());
                });
}

int HostSelect(zarquine_context_t* context, char const* sql, int64_t length, zarquine_cursor_t** cursor) {
  return HostSelectWithBinds(context, sql, length, nullptr, 0, cursor);
}

void HostReleaseObject(zarquine_context_t* context, zarquine_cursor_t* cursor) {
  if (!context || !cursor) return;
  std::erase_if(context->mObjects,
                [cursor](smart_ptr<zsql::I_Cursor> const& kept) { return kept.get() == CursorOf(cursor); });
}

void HostSetUserExtensionsFolder(char const* path) {
  try {
    ZarquineSetUserExtensionsLocation(path ? String(path, -1, "UTF-8") : String());
  } catch (...) {  // the contract: the setting stays as it was
  }
}

zarquine_api_t MakeApi() {
  zarquine_api_t api{};
  api.version = ZARQUINE_API_VERSION;
  api.extensions_folder = &HostExtensionsFolder;
  api.user_extensions_folder = &HostUserExtensionsFolder;
  api.argument_count = &HostArgumentCount;
  api.aggregate_context = &HostAggregateContext;
  api.user_data = &HostUserData;
  api.last_error_message = &HostLastErrorMessage;
  api.set_error = &HostSetError;
  api.create_procedure = &HostCreateProcedure;
  api.execute = &HostExecute;
  api.execute_with_binds = &HostExecuteWithBinds;
  api.select = &HostSelect;
  api.select_with_binds = &HostSelectWithBinds;
  api.release_object = &HostReleaseObject;
  api.malloc_block = &HostMalloc;
  api.free_block = &HostFree;
  api.set_user_extensions_folder = &HostSetUserExtensionsFolder;
  return api;
}

}  // namespace

zarquine_api_t const& GetExtensionApi() {
  static zarquine_api_t const api = MakeApi();
  return api;
}

char const* GetExtensionsFolder() {
  static std::string const folder = GetKernelExtensionsFolder().string();
  return folder.c_str();
}

std::string ResolveExtensionPath(std::string const& path, fs::path const& kernelFolder,
                                 std::optional<fs::path> const& userFolder) {
  fs::path resolved(path);
  if (!resolved.is_absolute()) {
    std::optional<fs::path> found = ResolveInFolder(kernelFolder, resolved);
    if (!found && userFolder) found = ResolveInFolder(*userFolder, resolved);
    if (!found) return path;
    resolved = *found;
  }
  if (IsFolder(resolved)) {
    if (std::optional<fs::path> inside = FirstWithSuffix(resolved / resolved.filename()))
      return inside->string();
  }
  return resolved.string();
}

smart_ptr<I_Cursor> CallExtensionProcedure(StoredProcedure_Extension& procedure, I_Database* database,
                                           std::vector<smart_ptr<I_Value>> const& arguments) {
  smart_ptr<StoredProcedure_Extension> const held(&procedure);
  zarquine_context context;
  context.mDatabase = database;
  context.mUserData = procedure.get_UserData();
  context.mArguments = arguments;
  std::vector<zarquine_value_t*> handles;
  handles.reserve(arguments.size());
  for (smart_ptr<I_Value> const& argument : arguments) handles.push_back(HandleOf(argument.get()));
  auto const callback = reinterpret_cast<zarquine_procedure_callback_t>(procedure.get_Entry());
  if (!callback) throw xInternalError(ERR_INTERNAL_ERROR);
  // The result is the caller's before the context releases what it made.
  smart_ptr<I_Cursor> result(CursorOf(callback(&context, handles.empty() ? nullptr : handles.data())));
  if (context.mError)
    throw xStoredProcedureError(ERR_EXT_SP_ERROR, procedure.get_Name().c_str(),
                                FromUtf8(*context.mError).c_str());
  return result;
}

bool IsExtensionLoaded(std::string const& resolvedPath) {
  LoadedExtensionRegistry& registry = GetLoadedExtensionRegistry();
  std::lock_guard lock(registry.mMutex);
  return registry.mExtensions.contains(FromUtf8(resolvedPath));
}

void LoadExtension(std::string const& path, std::string const& entry) {
  StGlobalEngineLock const guard;
  std::optional<fs::path> userFolder;
  if (!gKernelInServerMode) userFolder = GetUserExtensionsFolder();
  std::string const resolved = ResolveExtensionPath(path, GetKernelExtensionsFolder(), userFolder);
  std::string const entryName = entry.empty() ? std::string(kDefaultExtensionEntry) : entry;
  if (IsExtensionLoaded(resolved)) return;
  if (gKernelInServerMode && !IsAdminOwnedFile(resolved))
    Fail(resolved + ": not loaded, it is not owned by the administrator or is writable by others");

  void* handle = nullptr;
  switch (KindOf(resolved)) {
    case ExtensionKind::kLibrary:
      handle = LoadSharedLibrary(resolved, entryName);
      break;
    case ExtensionKind::kPython:
      // Scripts run through the object system's language of the script; none
      // is installed until its plug-in joins the object system.
      throw xInternalError(ERR_INTERNAL_ERROR, static_cast<char16_t const*>(nullptr),
                           u"No default PythonLanguage implementation set.");
    case ExtensionKind::kJavaScript:
      Fail("The 'zarquine_js' extension is missing!");
    case ExtensionKind::kOther:
      Fail("Expected dynamic library or Python/JavaScript script.");
  }
  Record(resolved, handle);
}

}  // namespace tqr::zsql
