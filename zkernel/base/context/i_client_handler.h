// The server's per-connection object as the kernel sees it. The server
// implements it for every client connection and puts it into the client
// context of the thread that serves the connection; the kernel only asks it.
// A local program has none.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/notifications/notification.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;
class I_Table;
struct DTFormat;

// The privileges a connection's user may hold on a table or a database.
enum EPrivilege : uint32_t { kPrivilege_Insert = 2, kPrivilege_Update = 4, kPrivilege_Delete = 8 };

// What the server lists to an administrator: a backup in its backup folder
// (the kind: 0 native database, 1 project, 2 SQLite, 3 DuckDB), a file of
// its log folder, a chunk read from a log, and a client connection (times in
// milliseconds since 1970-01-01 UTC; the handler kind as EZClientHandlerKind).
struct ServerBackupInfo {
  String mName;
  String mLocation;
  int32_t mKind = 0;
  uint64_t mLength = 0;
};
struct ServerLogFile {
  String mName;
  uint64_t mSize = 0;
};
struct ServerLogChunk {
  String mText;
  uint64_t mOffset = 0;  // of the first byte read, from the file's start
  uint64_t mChunkSize = 0;
  uint64_t mTotalSize = 0;
};
struct ServerClientInfo {
  uint64_t mRemoteId = 0;
  uint64_t mUid = 0;
  String mLogin;
  String mAddress;
  uint16_t mPort = 0;
  uint64_t mLastActivity = 0;
  uint64_t mLoginTime = 0;
  String mDatabase;
  uint32_t mCursorCount = 0;
  uint64_t mCursorsSize = 0;
  int32_t mKind = 0;
  bool mSsl = false;
  int32_t mSslCipherBits = 0;
  bool mSslCompression = false;
  String mSslVersion;
  String mSslCipher;
  String mSslCipherVersion;
  String mSslClientX509Info;
  String mAppName;
};

// Order in which dumps list schema objects.
enum EDumpSortOrder : int32_t { kSchemaDefined = 0, kSorted = 1 };

// The server's settings as the property statements read and write them:
// INI keys and a few figures of the running server, by name, as text.
class I_ServerSettings {
 public:
  virtual ~I_ServerSettings() = default;
  // The empty text for an unknown name.
  virtual String get_Variable(String const& name) = 0;
  virtual void put_Variable(String const& name, String const& value) = 0;

 protected:
  I_ServerSettings() = default;
  I_ServerSettings(I_ServerSettings const&) = default;
  I_ServerSettings& operator=(I_ServerSettings const&) = default;
};

// What the server knows of one connection. Times are milliseconds since
// 1970-01-01 UTC; the TLS fields mean something only when mUsesTls is set.
struct ClientInfoRecord {
  int64_t mRemoteId = 0;
  int64_t mClientId = 0;
  String mLogin;
  String mAddress;
  uint16_t mPort = 0;
  int64_t mLastActivityTime = 0;
  int64_t mLoginTime = 0;
  String mActiveDatabase;
  uint32_t mCursorCount = 0;
  uint32_t mReserved1 = 0;
  uint32_t mReserved2 = 0;
  int32_t mKind = 0;  // EZClientHandlerKind
  bool mUsesTls = false;
  int32_t mCipherBits = 0;
  bool mCompression = false;
  String mTlsVersion;
  String mCipherName;
  String mCipherVersion;
  String mClientCertificate;
  String mServerCertificate;
  String mAppName;
};

class I_ClientHandler {
 public:
  virtual ~I_ClientHandler() = default;

  // The server's folders of backups, native databases, projects, SQLite and
  // DuckDB databases; empty when the server has none configured.
  virtual smart_ptr<I_Location> GetSystemBackupFolderLocation() = 0;
  virtual smart_ptr<I_Location> GetSystemFolderLocation() = 0;
  virtual smart_ptr<I_Location> GetSystemProjectFolderLocation() = 0;
  virtual smart_ptr<I_Location> GetSqliteSystemFolderLocation() = 0;
  virtual smart_ptr<I_Location> GetDuckDBSystemFolderLocation() = 0;

  virtual EDumpSortOrder get_DumpSortOrder() = 0;
  // The number the server drew for this handler from a counter of its own
  // when it made it; names of connection-local tables end with it.
  virtual uint32_t get_HandlerNumber() { return 0; }
  // The message language of the connection (1 English, 2 Russian); never throws.
  virtual uint32_t get_LanguageID() = 0;
  // Whether the connection has a paired notification connection, and sending
  // one notification over it. A handler without the pairing keeps these.
  virtual bool get_HasNotificationConnection() { return false; }
  virtual void PushNotification(smart_ptr<Notification> /*notification*/) {}
  // The connection's own date and time format for a database, for reading or
  // for writing; null while the connection keeps none for it.
  virtual DTFormat* GetDateTimeFormat(I_Database const* /*database*/, bool /*forWrite*/) { return nullptr; }
  // The login name of the connection's user (CURRENT_USER); empty when the
  // handler keeps none.
  virtual String get_UserName() { return String(); }
  // What the connection is busy with, as listings of connections show it
  // ("Available" when idle); a handler that shows none ignores it.
  virtual void put_Status(String const& /*status*/) {}
  // Whether the server runs as a slave server: its databases follow a
  // master, so a connection may not switch their read-only state.
  virtual bool get_IsSlaveServer() { return false; }

  // Whether the server's configuration lets Python (also extension) and
  // JavaScript procedures and functions run; off unless the server says so.
  virtual bool IsPythonEnabled() { return false; }
  virtual bool IsJSEnabled() { return false; }
  // Whether the connection's user holds the privilege on the table or the
  // database; yes when the server does not check privileges.
  virtual bool CheckTablePrivilege(I_Table const& /*table*/, EPrivilege /*privilege*/) { return true; }
  virtual bool CheckDatabasePrivilege(I_Database const& /*database*/, EPrivilege /*privilege*/) {
    return true;
  }
  // Whether the connection's user is an administrator of the server, to
  // whom the server's own listings are shown; no unless the server says so.
  virtual bool get_IsAdministrator() { return false; }
  // The server's listings for an administrator; none unless the server
  // gives them. A log name that leaves the log folder is the server's to
  // refuse.
  virtual std::vector<ServerBackupInfo> GetBackups() { return {}; }
  virtual std::vector<ServerClientInfo> GetClientInfos() { return {}; }
  virtual std::vector<ServerLogFile> GetServerLogFiles() { return {}; }
  // The names of the databases (`projects`: the projects) registered on the
  // server, in the server's order; whether the file of one exists in the
  // server's folder; its access list as text; and the files of that folder
  // that are not among `listed`.
  virtual std::vector<String> GetRegisteredNames(bool /*projects*/) { return {}; }
  virtual bool RegisteredFileExists(String const& /*name*/, bool /*projects*/) { return false; }
  virtual String GetAccessList(String const& /*name*/, bool /*projects*/) { return String(); }
  virtual std::vector<String> GetUnregisteredFiles(std::vector<String> const& /*listed*/, bool /*projects*/) {
    return {};
  }
  // `offset` counts back from the end when `fromEnd`; an empty name is the
  // server's own log.
  virtual ServerLogChunk ReadServerLog(String const& /*name*/, uint64_t /*chunk*/, uint64_t /*offset*/,
                                       bool /*fromEnd*/) {
    return {};
  }

  // ---- what the property statements ask of the connection
  // The server's settings, only for a connection whose user is an
  // administrator; null otherwise.
  virtual I_ServerSettings* get_SqlServer() { return nullptr; }
  // The connection's own message language (its name), dump order and
  // lazy-compilation switch.
  virtual String get_Language() { return String(); }
  virtual void put_Language(String const& /*name*/) {}
  virtual void put_DumpSortOrder(EDumpSortOrder /*order*/) {}
  virtual bool get_LazySQLCompilation() { return false; }
  virtual void put_LazySQLCompilation(bool /*lazy*/) {}
  // The access list of a registered database or project, as text.
  virtual String get_DatabaseACL(String const& /*name*/) { return String(); }
  virtual void put_DatabaseACL(String const& /*name*/, String const& /*acl*/) {}
  virtual String get_ProjectACL(String const& /*name*/) { return String(); }
  virtual void put_ProjectACL(String const& /*name*/, String const& /*acl*/) {}
  // Report projects of the connection: whether it has opened the project of
  // the name already (a handler that keeps no projects answers yes), and
  // the opening of a project file of the server's project folder.
  virtual bool IsProjectInUse(String const& /*name*/) { return true; }
  virtual void UseProject(String const& /*fileName*/) {}
  // Fills the record of this connection; false when the handler keeps none.
  virtual bool GetClientInfoRecord(ClientInfoRecord& /*record*/) { return false; }

 protected:
  I_ClientHandler() = default;
  I_ClientHandler(I_ClientHandler const&) = default;
  I_ClientHandler& operator=(I_ClientHandler const&) = default;
};

}  // namespace tqr
