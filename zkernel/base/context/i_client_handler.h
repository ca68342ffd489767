// The server's per-connection object as the kernel sees it. The server
// implements it for every client connection and puts it into the client
// context of the thread that serves the connection; the kernel only asks it.
// A local program has none.
#pragma once

#include <cstdint>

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

// Order in which dumps list schema objects.
enum EDumpSortOrder : int32_t { kSchemaDefined = 0, kSorted = 1 };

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

 protected:
  I_ClientHandler() = default;
  I_ClientHandler(I_ClientHandler const&) = default;
  I_ClientHandler& operator=(I_ClientHandler const&) = default;
};

}  // namespace tqr
