#include "tools/context/common_runner.h"

#include <filesystem>
#include <stdexcept>

#include "tools/console/console_output.h"
#include "tools/context/load_work_folder.h"
#include "tools/context/working_name.h"
#include "tools/sqlite/i_sqlite_read_only.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/strings/path_text.h"

namespace ZCLI {
namespace {

// What a connection needs, copied out of the arguments.
struct ConnectionOptions {
  std::string host, user, password, programName;
  uint16_t port = 0, timeout = 0;
  bool ssl = false;
};

ConnectionOptions connectionOptions(ZCLI_Args& args) {
  ConnectionOptions options;
  options.timeout = args.getUInt16("timeout");
  options.port = args.getUInt16("port");
  options.password = args.get("password");
  options.user = args.get("user");
  options.host = args.get("host");
  options.ssl = args.getBool("ssl");
  options.programName = args.programName;
  return options;
}

// The client library is not part of this build: no server connection can
// be made, so every remote run ends with the connection failure.
tqr::smart_ptr<tqr::I_Connection> connectToServer(ConnectionOptions const&) {
  return nullptr;
}

ZCLI_ConnectionHolder openConnection(ConnectionOptions const& options) {
  ZCLI_ConnectionHolder holder;
  holder.connection = connectToServer(options);
  if (!holder.connection)
    throw std::runtime_error("failed to create connection to " + options.host + ":" +
                             std::to_string(options.port));
  if (options.ssl) holder.connection->UseSSL();
  char const* name = tqr::ExtractNameFromFullPath(options.programName.c_str(), '\\');
  holder.connection->put_AppName(tqr::String(name ? name : "", -1, tqr::GetConverter_UTF8()));
  holder.connection->Open();
  holder.opened = true;
  return holder;
}

bool isDatabaseModeName(std::string const& value) {
  return !value.empty() && tqr::String2DatabaseMode(value.c_str()) != static_cast<tqr::DbMode>(-1);
}

tqr::smart_ptr<tqr::EncryptionKey> makeKey(std::string const& text) {
  return tqr::smart_ptr<tqr::EncryptionKey>(tqr::MakeNewEncryptionKey(
      reinterpret_cast<uint8_t const*>(text.data()), static_cast<uint32_t>(text.size())));
}

tqr::I_Encryptable& encryptableOf(tqr::I_Database& database) {
  auto* encryptable =
      static_cast<tqr::I_Encryptable*>(database.QueryInterface(tqr::I_Encryptable::kInterfaceId));
  if (!encryptable) throw tqr::xInternalError(tqr::ERR_INTERNAL_ERROR);
  return *encryptable;
}

// The keys of a database about to be opened or created: a create makes its
// files under them before they take their names, so that a create cut short
// leaves no database or an encrypted one, never a plain one that refuses its key.
// A create after a failed open gives them again in place of the open's.
void applyKeys(ZCLI_Args& args, tqr::I_Database& database) {
  std::string data = args.get("data-key");
  std::string structure = args.get("struct-key");
  if (data.empty() && structure.empty()) return;
  tqr::I_Encryptable& encryptable = encryptableOf(database);
  if (!data.empty()) encryptable.UseEncryptionKey(makeKey(data));
  if (!structure.empty()) encryptable.UseStructureEncryptionKey(makeKey(structure));
}

tqr::I_DatabaseEx& lifecycleOf(tqr::I_Database& database) {
  auto* ex = dynamic_cast<tqr::I_DatabaseEx*>(&database);
  if (!ex) throw tqr::xInternalError(tqr::ERR_INTERNAL_ERROR);
  return *ex;
}

// The engines read a folder as a file that is missing or unreadable, and
// name it by a path of their own. A remote run's path is the server's.
void refuseLocalFolder(ZCLI_Args& args) {
  std::string const database = args.get("database");
  std::error_code error;
  if (args.get("host").empty() && std::filesystem::is_directory(database, error))
    throw std::runtime_error("cannot open database '" + database + "': it is a folder");
}

// The description file of the location the run was given.
std::string descriptionOf(ZCLI_CommonRunContext const& context) {
  tqr::String description;
  tqr::MakeDbFileNames(context.location->get_Path(), &description, nullptr, nullptr, nullptr, nullptr);
  char const* path = description.getBufferUtf8();
  return path ? path : "";
}

// A local database whose description file is there exists, whatever else of
// it is missing (a file deleted, a disk not mounted yet): a create would
// replace it, and every file of it that remains, with an empty one. The
// description is the one of the location the open was given.
bool localDescriptionExists(ZCLI_CommonRunContext const& context) {
  if (context.connection || !context.location) return false;
  std::string const path = descriptionOf(context);
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

// A create refused as busy because something that is no create's file
// stands at one of its files' working names (the kernel takes it for a file
// another create holds) names that entry.
void refuseForeignWorkingEntries(ZCLI_CommonRunContext const& context) {
  if (context.connection || !context.location) return;
  tqr::String names[4];
  tqr::MakeDbFileNames(context.location->get_Path(), &names[0], &names[1], &names[2], &names[3], nullptr);
  for (tqr::String const& name : names) {
    char const* path = name.getBufferUtf8();
    if (!path || !*path) continue;
    std::string const working = std::string(path) + tqr::DbStorage::kWorkingNameEnding;
    if (std::string const reason = foreignWorkingEntry(working); !reason.empty())
      throw std::runtime_error(inTheWayMessage(path, working, reason));
  }
}

}  // namespace

ZCLI_ConnectionHolder::ZCLI_ConnectionHolder(ZCLI_ConnectionHolder&& other) noexcept
    : connection(std::move(other.connection)), opened(other.opened) {
  other.opened = false;
}

ZCLI_ConnectionHolder::~ZCLI_ConnectionHolder() {
  if (connection && opened) {
    try {
      connection->Close(true);
    } catch (...) {
      // A destructor cannot report: the run's own status already stands.
    }
  }
}

bool ZCLI_CommonRunner::validateRemoteOptions(ZCLI_Args& args, std::string& failure) {
  if (args.get("host").empty()) {
    for (char const* name : {"port", "user", "password", "ssl", "timeout"})
      if (args.has(name)) {
        failure = "option '--" + std::string(name) + "' requires '--host'";
        return false;
      }
    return true;
  }
  if (args.get("user").empty() || args.get("password").empty()) {
    failure = "option '--host' requires both '--user' and '--password'";
    return false;
  }
  return true;
}

int ZCLI_CommonRunner::runWithContext(ZCLI_Args& args, RunFunction const& run) {
  ZCLI_CommonRunContext context;
  std::string database = args.get("database");
  if (args.get("host").empty()) {
    context.location = tqr::smart_ptr<tqr::I_Disk_Location>(tqr::CreateDiskLocation(database.c_str()));
    return run(context);
  }
  context.location = tqr::smart_ptr<tqr::I_Disk_Location>(tqr::CreateRawLocation(database.c_str()));
  ZCLI_ConnectionHolder holder = createConnection(args);
  context.connection = holder.connection;
  return run(context);
}

ZCLI_ConnectionHolder ZCLI_CommonRunner::createConnection(ZCLI_Args& args) {
  return openConnection(connectionOptions(args));
}

bool ZCLI_CommonRunner::shouldCreate(ZCLI_Args& args) {
  return args.getBool("create") || isDatabaseModeName(args.get("create"));
}

void ZCLI_CommonRunner::openZarquineDatabase(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                             tqr::I_Database& database) {
  refuseLocalFolder(args);
  database.put_Location(context.location);
  applyKeys(args, database);
  lifecycleOf(database).Open();
}

void ZCLI_CommonRunner::openOrCreateZarquineDatabase(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                                     tqr::I_Database& database, bool alwaysCreate) {
  bool allowed = alwaysCreate || shouldCreate(args);
  try {
    openZarquineDatabase(context, args, database);
  } catch (tqr::xException const& error) {
    uint32_t code = error.get_ErrorCode();
    if (!allowed || (code != tqr::ERR_OS_FILE_NOT_FOUND && code != tqr::ERR_CONNECTION_INVALID_DATABASE_NAME))
      throw;
    // A description there now is of a database that another process made
    // since the open found none, which this run opens as it would have had
    // it come first, or of one that misses another file, which the open
    // names again.
    if (localDescriptionExists(context)) {
      openZarquineDatabase(context, args, database);
      return;
    }
    std::string create = args.get("create");
    if (!alwaysCreate && isDatabaseModeName(create))
      database.put_Mode(tqr::String2DatabaseMode(create.c_str()));
    applyKeys(args, database);
    // A database made beside the work folder a killed load left would keep
    // it for good; one a live load is making would be lost to it.
    if (std::string const description = context.connection || !context.location ? "" : descriptionOf(context);
        !description.empty())
      throwOutLeftLoadWork(description, args.get("database"), true);
    try {
      lifecycleOf(database).CreateUnlessExists();
    } catch (tqr::xException const& made) {
      // Another process made the database since the open found none: this
      // run opens it, as it would have had it come first.
      if (made.get_ErrorCode() != tqr::ERR_DATABASE_ALREADY_EXISTS) {
        if (made.get_ErrorCode() == tqr::ERR_OS_FILE_BUSY) refuseForeignWorkingEntries(context);
        throw;
      }
      openZarquineDatabase(context, args, database);
    }
  }
}

namespace {

// A read-only run keeps the file as it was: the statements' query_only
// pragma refuses changes of data, but not a new journal mode written into
// the file's header, nor the new file an ATTACH makes.
void openSqliteForReading(tqr::zsql::I_SqliteDatabase& database) {
  auto* reading = static_cast<tqr::zsql::I_SqliteReadOnly*>(
      database.QueryInterface(tqr::zsql::I_SqliteReadOnly::kInterfaceId));
  if (!reading) throw std::runtime_error("the SQLite engine cannot open a database for reading only");
  reading->OpenReadOnly();
}

}  // namespace

void ZCLI_CommonRunner::openSqliteDatabase(tqr::zsql::I_SqliteDatabase& database, ZCLI_Args& args) {
  std::string key = args.get("sqlite-encryption-key");
  bool const create = shouldCreate(args);
  refuseLocalFolder(args);
  if (create && !database.get_Exists()) {
    database.Create();
    if (!key.empty()) database.Encrypt(tqr::String(key.c_str()), 0);
    return;
  }
  if (args.has("read-only"))
    openSqliteForReading(database);
  else
    database.Open();
  if (!key.empty()) database.UseEncryptionKey(tqr::String(key.c_str()));
}

tqr::smart_ptr<tqr::zsql::I_DuckDBDatabase> ZCLI_CommonRunner::createDuckDBDatabase(
    ZCLI_CommonRunContext& context) {
  if (context.connection) return nullptr;  // the client library's factory is not part of this build
  return tqr::zsql::CreateDuckDBDatabase(tqr::smart_ptr<tqr::I_Location>(context.location));
}

tqr::smart_ptr<tqr::zsql::I_SqliteDatabase> ZCLI_CommonRunner::createSqliteDatabase(
    ZCLI_CommonRunContext& context) {
  if (context.connection) return nullptr;  // the client library's factory is not part of this build
  return tqr::zsql::CreateSqliteDatabase(tqr::smart_ptr<tqr::I_Location>(context.location), 10, 50);
}

std::function<void()> ZCLI_CommonRunner::makeRemoteCancellationCallback(ZCLI_CommonRunContext& context,
                                                                        ZCLI_Args& args, tqr::I_Unknown*) {
  ConnectionOptions options = connectionOptions(args);
  int32_t connectionId = context.connection ? context.connection->get_ConnectionId() : 0;
  // The remote id comes from the object's remote face, which the client library supplies.
  int64_t remoteId = 0;
  return [options, connectionId, remoteId] {
    try {
      ZCLI_ConnectionHolder holder = openConnection(options);
      holder.connection->CancelOperation(connectionId, remoteId);
    } catch (...) {
      printCurrentException("zcli");
    }
  };
}

}  // namespace ZCLI
