#include "zkernel/base/context/client_context.h"

#include <strings.h>

#include <atomic>
#include <memory>

#include "zshared/foundation/hooks/hooks.h"

namespace tqr {
namespace {

// The thread's context, read on every statement: a plain pointer in the
// static TLS model is one load away. The owner below frees it at thread exit;
// it is reached only when a context is made or destroyed, since a thread-local
// with a destructor is reached through the dynamic TLS look-up of its guard.
constinit thread_local ClientContext* tClientContext __attribute__((tls_model("initial-exec"))) = nullptr;

struct ClientContextOwner {
  ClientContextOwner() = default;
  ClientContextOwner(ClientContextOwner const&) = delete;
  ClientContextOwner& operator=(ClientContextOwner const&) = delete;
  ~ClientContextOwner() {
    owned.reset();
    tClientContext = nullptr;
  }
  std::unique_ptr<ClientContext> owned;
};
thread_local ClientContextOwner tClientContextOwner;

constinit thread_local I_Database* tCurrentDb __attribute__((tls_model("initial-exec"))) = nullptr;
std::atomic<I_Database*> gProcessCurrentDb{nullptr};

bool CurrentDbIsProcessWide() {
  return gKernelInServerMode || gGlobalThreadSafe;
}

}  // namespace

EDumpSortOrder gDumpSortOrder = kSchemaDefined;

void ClientContext::Clone(ClientContext const* other) {
  ConnectionId = other->ConnectionId;
  ConnectionSerial = other->ConnectionSerial;
  ClientHandler = other->ClientHandler;
  Spare = other->Spare;
  SystemBackupFolder = other->SystemBackupFolder;
  SystemFolder = other->SystemFolder;
  SystemProjectFolder = other->SystemProjectFolder;
  SqliteSystemFolder = other->SqliteSystemFolder;
  DuckDBSystemFolder = other->DuckDBSystemFolder;
  IsServerInternal = other->IsServerInternal;
  IgnoresSlaveReadOnlyRule = other->IgnoresSlaveReadOnlyRule;
  UdpSender = other->UdpSender;
}

ClientContext* GetClientContext() {
  if (ClientContext* context = tClientContext) return context;
  tClientContextOwner.owned = std::make_unique<ClientContext>();
  tClientContext = tClientContextOwner.owned.get();
  return tClientContext;
}

void ClearCurrentClientContext() {
  ClientContext* context = GetClientContext();
  context->ConnectionId = 0;
  context->ConnectionSerial = 0;
  context->ClientHandler = nullptr;
  context->Spare = 0;
  context->SystemBackupFolder = nullptr;
  context->SystemFolder = nullptr;
  context->SystemProjectFolder = nullptr;
  context->SqliteSystemFolder = nullptr;
  context->DuckDBSystemFolder = nullptr;
  context->IgnoresSlaveReadOnlyRule = false;
  context->UdpSender = nullptr;
}

void DestroyCurrentClientContext() {
  tClientContext = nullptr;
  tClientContextOwner.owned.reset();
}

bool IsLocalSqlCall() {
  return GetClientContext()->get_IsLocalCall();
}

smart_ptr<I_Location> GetServerBackupLocation() {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (!handler) return nullptr;
  return handler->GetSystemBackupFolderLocation();
}

I_Database* GetCurrentDb() {
  if (CurrentDbIsProcessWide()) return gProcessCurrentDb.load(std::memory_order_acquire);
  return tCurrentDb;
}

void SetCurrentDb(I_Database* database) {
  if (CurrentDbIsProcessWide())
    gProcessCurrentDb.store(database, std::memory_order_release);
  else
    tCurrentDb = database;
}

void ForgetCurrentDb(I_Database* database) {
  I_Database* expected = database;
  gProcessCurrentDb.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  if (tCurrentDb == database) tCurrentDb = nullptr;
}

EDumpSortOrder GetCurrentDumpSortOrder() {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  return handler ? handler->get_DumpSortOrder() : gDumpSortOrder;
}

char const* DumpSortOrder2String(EDumpSortOrder order) {
  switch (order) {
    case kSchemaDefined:
      return "kSchemaDefined";
    case kSorted:
      return "kSorted";
  }
  return nullptr;
}

EDumpSortOrder String2DumpSortOrder(char const* text) {
  return text && ::strcasecmp(text, "kSorted") == 0 ? kSorted : kSchemaDefined;
}

}  // namespace tqr
