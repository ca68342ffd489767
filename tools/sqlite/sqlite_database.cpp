#include "tools/sqlite/sqlite_database.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tools/sqlite/sqlite_statement.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr::zsql {
namespace {

constexpr char kMemoryPath[] = ":memory:";
// How often a statement that waits for another connection's lock tries again.
constexpr int kLockPollMilliseconds = 10;

// The key's UTF-8 bytes, wiped when they go.
class StKeyBytes {
 public:
  explicit StKeyBytes(const String& key) : mBytes(Utf8Of(key)) {}
  ~StKeyBytes() {
    volatile char* bytes = mBytes.data();
    for (size_t i = 0; i < mBytes.size(); ++i) bytes[i] = 0;
  }
  StKeyBytes(const StKeyBytes&) = delete;
  StKeyBytes& operator=(const StKeyBytes&) = delete;

  const char* data() const { return mBytes.data(); }
  int size() const { return static_cast<int>(mBytes.size()); }

 private:
  std::string mBytes;
};

}  // namespace

SqliteDatabase_Imp::SqliteDatabase_Imp(smart_ptr<I_Location> location, int32_t busySeconds,
                                       int32_t cacheMebibytes)
    : mPath(location ? NativePath(location->get_Path()) : std::string(kMemoryPath)),
      mBusySeconds(busySeconds),
      mCacheMebibytes(cacheMebibytes) {}

SqliteDatabase_Imp::~SqliteDatabase_Imp() {
  // Statements still alive keep the connection until they finish.
  if (mHandle) sqlite3_close_v2(mHandle);
}

const INTERFACE_ITEM* SqliteDatabase_Imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {
      {I_SqliteDatabase::kInterfaceId, FaceOffset<I_SqliteDatabase>(this)},
      {I_SqliteReadOnly::kInterfaceId, FaceOffset<I_SqliteReadOnly>(this)},
      {0, 0}};
  return kTable;
}

bool SqliteDatabase_Imp::IsMemory() const {
  return mPath == kMemoryPath;
}

bool SqliteDatabase_Imp::get_Exists() const {
  std::error_code error;
  return !IsMemory() && std::filesystem::is_regular_file(mPath, error);
}

void SqliteDatabase_Imp::Create() {
  if (get_Exists()) ThrowSqliteError(ERR_DATABASE_ALREADY_EXISTS, mPath);
  OpenWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteDatabase_Imp::Open() {
  RefuseMissingFile();
  // The library opens the files that ATTACH names with the main file's
  // flags, so without leave to create, ATTACH of a new file would fail
  // only because the main file existed already.
  OpenWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteDatabase_Imp::OpenReadOnly() {
  RefuseMissingFile();
  OpenWith(SQLITE_OPEN_READONLY);
}

void SqliteDatabase_Imp::RefuseMissingFile() const {
  if (!IsMemory() && !get_Exists()) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, StringOfUtf8(mPath).c_str());
}

void SqliteDatabase_Imp::OpenWith(int flags) {
  if (mHandle) Fail("the database is open already");
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(mPath.c_str(), &handle, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (code != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    sqlite3_close_v2(handle);
    ThrowSqliteError(ERR_SQLITE_DATABASE, mPath, message);
  }
  if (mBusySeconds > 0) sqlite3_busy_handler(handle, &SqliteDatabase_Imp::WaitForLock, this);
  std::lock_guard<std::mutex> lock(mHandleLock);
  mHandle = handle;
  mKeyed = false;
  mInterrupted.store(false, std::memory_order_relaxed);
  mCachePending = mCacheMebibytes > 0;
}

int SqliteDatabase_Imp::WaitForLock(void* self, int attempt) {
  auto* database = static_cast<SqliteDatabase_Imp*>(self);
  // The library's own wait does not look at an interrupt, so it would hold
  // a cancelled statement for the whole wait.
  if (database->mInterrupted.load(std::memory_order_relaxed)) return 0;
  if (int64_t{attempt} * kLockPollMilliseconds >= int64_t{database->mBusySeconds} * 1000) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMilliseconds));
  return 1;
}

sqlite3* SqliteDatabase_Imp::ReadyHandle() {
  sqlite3* handle = Handle();
  // A new statement starts: an interrupt of the one before is spent.
  mInterrupted.store(false, std::memory_order_relaxed);
  if (!mCachePending) return handle;
  // Setting the cache reads the file's first page, so it waits for a key
  // that the caller may still give (a key set later resets the cache), and
  // it fails as a statement does on a locked or damaged file.
  // A negative size counts kibibytes.
  const std::string pragma = "PRAGMA cache_size = -" + std::to_string(int64_t{mCacheMebibytes} * 1024);
  if (sqlite3_exec(handle, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(SQLITE_ERROR);
  mCachePending = false;
  return handle;
}

void SqliteDatabase_Imp::Close() {
  sqlite3* handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHandleLock);
    handle = std::exchange(mHandle, nullptr);
  }
  if (handle && sqlite3_close_v2(handle) != SQLITE_OK)
    ThrowSqliteError(ERR_SQLITE_DATABASE, mPath, sqlite3_errmsg(handle));
}

void SqliteDatabase_Imp::UseEncryptionKey(const String& key) {
  StKeyBytes bytes(key);
  if (sqlite3_key(Handle(), bytes.data(), bytes.size()) != SQLITE_OK) Fail(SQLITE_ERROR);
  mKeyed = true;
  // The library checks a key on the first read: read now, so that a wrong
  // key fails here and not in the user's first statement.
  if (sqlite3_exec(Handle(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail(SQLITE_ERROR);
}

void SqliteDatabase_Imp::Encrypt(const String& key, int32_t cipher) {
  if (cipher != 0) Fail("unknown cipher");
  StKeyBytes bytes(key);
  if (mKeyed) {
    if (sqlite3_rekey(Handle(), bytes.data(), bytes.size()) != SQLITE_OK) Fail(SQLITE_ERROR);
    return;
  }
  // The library encrypts a file from its first page on, so only a file
  // without pages takes a first key; one with data would need a full copy.
  std::error_code error;
  if (IsMemory() || std::filesystem::file_size(mPath, error) != 0 || error)
    Fail("only a new database file can be encrypted");
  if (sqlite3_key(Handle(), bytes.data(), bytes.size()) != SQLITE_OK) Fail(SQLITE_ERROR);
  mKeyed = true;
}

std::string SqliteDatabase_Imp::StatementText(const String& text) const {
  // The library ends a statement text at a zero byte, and would drop the
  // statements after it without a word.
  if (text.view().find(u'\0') != std::u16string_view::npos) Fail("the statement text holds a zero byte");
  return Utf8Of(text);
}

smart_ptr<I_SqliteStatement> SqliteDatabase_Imp::CreateStatement(const String& text) {
  std::string utf8 = StatementText(text);
  ReadyHandle();
  return smart_ptr<I_SqliteStatement>(
      new SqliteStatement_Imp(smart_ptr<SqliteDatabase_Imp>(this), std::move(utf8)));
}

void SqliteDatabase_Imp::SqlExecute(const String& text) {
  const std::string utf8 = StatementText(text);
  char* message = nullptr;
  if (sqlite3_exec(ReadyHandle(), utf8.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string copy = message ? message : sqlite3_errmsg(Handle());
    sqlite3_free(message);
    Fail(copy.c_str());
  }
}

void SqliteDatabase_Imp::Interrupt() {
  std::lock_guard<std::mutex> lock(mHandleLock);
  if (!mHandle) return;
  mInterrupted.store(true, std::memory_order_relaxed);
  sqlite3_interrupt(mHandle);
}

sqlite3* SqliteDatabase_Imp::Handle() const {
  if (!mHandle) Fail("the database is not open");
  return mHandle;
}

void SqliteDatabase_Imp::Fail(int code) const {
  Fail(mHandle ? sqlite3_errmsg(mHandle) : sqlite3_errstr(code));
}

void SqliteDatabase_Imp::Fail(const char* message) const {
  ThrowSqliteError(ERR_SQLITE_DATABASE, mPath, message);
}

}  // namespace tqr::zsql
