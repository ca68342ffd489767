#include "zkernel/base/context/cancellation.h"

#include "zkernel/base/context/client_context.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr {
namespace {

constexpr uint32_t kPeriodicCheckInterval = 1024;

std::atomic<CancellationScopeNode*> gCurrentNode{nullptr};
std::atomic<bool> gCancellationActive{false};

// Every SQL entry point reads these: in the thread's static storage they are
// one load away instead of a call through the dynamic TLS look-up.
constinit thread_local StCancellationScope* tInnermostScope __attribute__((tls_model("initial-exec"))) =
    nullptr;
constinit thread_local CancellationState::RemoteRequest* tRemoteRequest
    __attribute__((tls_model("initial-exec"))) = nullptr;
constinit thread_local uint32_t tPeriodicCalls __attribute__((tls_model("initial-exec"))) = 0;
// Whether the thread's search asks the cancel request (StCancellableSearch).
enum : uint8_t { kSearchNone = 0, kSearchCancellable = 1, kSearchHeldOff = 2 };
constinit thread_local uint8_t tSearch __attribute__((tls_model("initial-exec"))) = kSearchNone;

}  // namespace

StRemoteCancellationStateChanger::StRemoteCancellationStateChanger(CancellationState::RemoteRequest* request)
    : mSaved(tRemoteRequest) {
  if (request) tRemoteRequest = request;
}

StRemoteCancellationStateChanger::~StRemoteCancellationStateChanger() {
  tRemoteRequest = mSaved;
}

StCancellationScope::StCancellationScope(CancellationState::LocalRequest& request)
    : mRequest(&request), mEnclosing(tInnermostScope), mInUse(&mOwn) {
  StGlobalEngineLock guard;
  CancellationScopeNode* const current = gCurrentNode.load(std::memory_order_acquire);
  if (mEnclosing) {
    mRequest = mEnclosing->mRequest;
    mInUse = mEnclosing->mInUse;
    mParticipating = mEnclosing->mParticipating;
  } else if (current) {
    mRequest = current->get_LocalRequest();
    mInUse = current->get_Counters();
    mParticipating = true;
  } else if (tRemoteRequest) {
    mParticipating = true;
  } else if (GetClientContext()->get_IsLocalCall() && zsql::IsLocalSqlCancellationAllowed()) {
    mParticipating = true;
  }
  if (mParticipating && mInUse->mActive.fetch_add(1, std::memory_order_acq_rel) == 0)
    mInUse->mRequestsSeen = mRequest->Begin();
  tInnermostScope = this;
}

StCancellationScope::~StCancellationScope() {
  StGlobalEngineLock guard;
  tInnermostScope = mEnclosing;
  if (mParticipating && mInUse->mActive.fetch_sub(1, std::memory_order_acq_rel) == 1) mRequest->End();
}

CancellationScopeNode::CancellationScopeNode(StCancellationScope const& scope)
    : mCounters(scope.get_CountersInUse()),
      mLocal(scope.get_LocalRequest()),
      mRemote(tRemoteRequest),
      mPrevious(gCurrentNode.load(std::memory_order_acquire)) {
  if (!mRemote && mPrevious) mRemote = mPrevious->mRemote;
  // The periodic check counts from the start of the outermost call.
  if (!mPrevious) tPeriodicCalls = 0;
  gCurrentNode.store(scope.get_IsParticipating() ? this : nullptr, std::memory_order_release);
  gCancellationActive.store(scope.get_IsParticipating(), std::memory_order_release);
}

CancellationScopeNode::~CancellationScopeNode() {
  gCurrentNode.store(mPrevious, std::memory_order_release);
  gCancellationActive.store(mPrevious != nullptr, std::memory_order_release);
}

CancellationScopeNode* GetCurrentCancellationNode() {
  return gCurrentNode.load(std::memory_order_acquire);
}

void CheckCancellation() {
  if (!gCancellationActive.load(std::memory_order_acquire)) return;
  CancellationScopeNode* const node = gCurrentNode.load(std::memory_order_acquire);
  if (!node) return;
  bool const cancelled =
      node->get_LocalRequest()->get_IsRequestedSince(node->get_Counters()->mRequestsSeen) ||
      (node->get_RemoteRequest() && node->get_RemoteRequest()->get_IsCancelRequested());
  if (cancelled && node->get_Counters()->mSuppress.load(std::memory_order_acquire) == 0)
    throw xInterruptError(ERR_INTERRUPT_QUERY);
}

void CheckCancellationPeriodically() {
  if (!gCancellationActive.load(std::memory_order_acquire)) return;
  if (++tPeriodicCalls < kPeriodicCheckInterval) return;
  tPeriodicCalls = 0;
  CheckCancellation();
}

StCancellableSearch::StCancellableSearch(bool cancellable) : mSaved(tSearch) {
  if (!cancellable)
    tSearch = kSearchHeldOff;
  else if (tSearch != kSearchHeldOff)
    tSearch = kSearchCancellable;
}

StCancellableSearch::~StCancellableSearch() {
  tSearch = mSaved;
}

void CheckCancellationInSearch() {
  if (tSearch == kSearchCancellable) CheckCancellation();
}

StCancellationSuppressor::StCancellationSuppressor() : mCounters(nullptr) {
  if (CancellationScopeNode* node = gCurrentNode.load(std::memory_order_acquire)) {
    mCounters = node->get_Counters();
    mCounters->mSuppress.fetch_add(1, std::memory_order_acq_rel);
  }
}

StCancellationSuppressor::~StCancellationSuppressor() {
  if (mCounters) mCounters->mSuppress.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace tqr
