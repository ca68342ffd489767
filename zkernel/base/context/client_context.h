// Who the calling thread works for. The server fills the thread's client
// context at the start of each request and clears it at the end; every kernel
// operation that depends on the caller (paths and permissions that the server
// decides, the current user's id, UDP messages, cancellation, per-client SQL
// variables) reads it from the calling thread. An empty context is a local
// call. Each context belongs to its thread; another thread only reads it
// through a copy (Clone).
#pragma once

#include <cstdint>

#include "zkernel/base/context/i_client_handler.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;

// Sends a UDP message for a client: host, port, payload, connection id.
using UdpSenderFunction = void (*)(char const* host, uint16_t port, String const& payload,
                                   uint32_t connectionId);

class ClientContext {
 public:
  ClientContext() = default;
  ClientContext(ClientContext const&) = delete;
  ClientContext& operator=(ClientContext const&) = delete;
  ~ClientContext() = default;  // the folders go in reverse order: DuckDB first, backup last

  // Makes this context a copy of `other`; the folders are shared with it.
  void Clone(ClientContext const* other);
  // Neither a client handler nor a connection id.
  bool get_IsLocalCall() const { return ClientHandler == nullptr && ConnectionId == 0; }

  // The server's number of the connection; 0 for a local call.
  uint32_t ConnectionId = 0;
  // The number drawn from the server's connection counter (the SQL current_user_id).
  uint32_t ConnectionSerial = 0;
  I_ClientHandler* ClientHandler = nullptr;  // not counted
  uint32_t Spare = 0;                        // nothing reads it
  // Folders for a call without a client handler; with a handler, the handler's
  // answers count instead.
  smart_ptr<I_Location> SystemBackupFolder;
  smart_ptr<I_Location> SystemFolder;
  smart_ptr<I_Location> SystemProjectFolder;
  smart_ptr<I_Location> SqliteSystemFolder;
  smart_ptr<I_Location> DuckDBSystemFolder;
  // Raised while the server runs one of its own operations on the thread.
  bool IsServerInternal = false;
  // Lets this connection switch a database's read-only state although the
  // server runs as a slave server (the server sets it for its replication).
  bool IgnoresSlaveReadOnlyRule = false;
  UdpSenderFunction UdpSender = nullptr;
};

// The calling thread's context, made empty on the thread's first call; never null.
ClientContext* GetClientContext();
// Empties the calling thread's context, all but its server-internal flag.
void ClearCurrentClientContext();
// Destroys the calling thread's context; the next GetClientContext makes a new one.
void DestroyCurrentClientContext();

// The calling thread's context is a local call.
bool IsLocalSqlCall();
// The backup folder of the thread's client handler; empty without a handler.
smart_ptr<I_Location> GetServerBackupLocation();

// The current database: one for the process when the kernel runs in server
// mode or globally thread-safe, else one per thread. Not counted.
I_Database* GetCurrentDb();
void SetCurrentDb(I_Database* database);
// A database going away stops being current (for the process and the calling
// thread), so nothing reads it after it is freed.
void ForgetCurrentDb(I_Database* database);

// The dump order of programs without a client handler.
extern EDumpSortOrder gDumpSortOrder;
// The order that the thread's client handler reports, else gDumpSortOrder.
EDumpSortOrder GetCurrentDumpSortOrder();
// "kSchemaDefined", "kSorted", or null for another value.
char const* DumpSortOrder2String(EDumpSortOrder order);
// kSorted for "kSorted" in any case; kSchemaDefined for anything else, null included.
EDumpSortOrder String2DumpSortOrder(char const* text);

}  // namespace tqr
