// Cancelling a running SQL call from another thread. A request only raises a
// flag; the running call notices it at its next cancellation point
// (CheckCancellation) and throws xInterruptError ERR_INTERRUPT_QUERY.
//
// A call binds itself to a request in two steps: a StCancellationScope on the
// stack of every SQL entry point (nested entry points on one thread share the
// outermost one's counters), then a CancellationScopeNode that makes the call
// the current one. Only one SQL call runs in the kernel at a time (the global
// engine lock), so one current node serves the process.
//
// A call takes part in cancellation when an enclosing scope does, when a call
// is current already, when the thread serves a remote request, or when it is a
// local call and local cancellation is allowed for the program. A call that
// does not take part switches cancellation off until it returns.
//
// Every flag that another thread writes or reads (the requests, the counters,
// the current node and the active flag) is atomic, so a cancellation reaches
// the running call at its next check.
#pragma once

#include <atomic>
#include <cstdint>

namespace tqr {

namespace CancellationState {

// One per SQL database: 0 idle, 1 a cancellable call runs, 2 cancel requested.
// Sessions on several threads run calls of one database side by side (each
// parses before it waits for the engine lock): the database is idle only when
// the last of them ends, and a request reaches every call that ran when it
// came, the others going on.
class LocalRequest {
 public:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kRunning = 1;
  static constexpr int32_t kCancelRequested = 2;

  // Only a running call can be cancelled; a request at any other time is lost.
  bool RequestCancel() {
    int32_t expected = kRunning;
    if (!mState.compare_exchange_strong(expected, kCancelRequested, std::memory_order_acq_rel)) return false;
    mRequests.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }
  int32_t get_State() const { return mState.load(std::memory_order_acquire); }

  // A call begins: the requests counted so far are not for it.
  uint64_t Begin() {
    uint64_t const seen = mRequests.load(std::memory_order_acquire);
    mCalls.fetch_add(1, std::memory_order_acq_rel);
    mState.store(kRunning, std::memory_order_release);
    return seen;
  }
  void End() {
    if (mCalls.fetch_sub(1, std::memory_order_acq_rel) == 1) mState.store(kIdle, std::memory_order_release);
  }
  // Whether a request came since the call that saw `seen` began.
  bool get_IsRequestedSince(uint64_t seen) const { return mRequests.load(std::memory_order_acquire) != seen; }

 private:
  std::atomic<int32_t> mState{kIdle};
  std::atomic<int32_t> mCalls{0};
  std::atomic<uint64_t> mRequests{0};
};

// One per SQL-executing call of a remote client; once requested it stays so.
class RemoteRequest {
 public:
  void RequestCancel() { mRequested.store(true, std::memory_order_release); }
  bool get_IsCancelRequested() const { return mRequested.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> mRequested{false};
};

}  // namespace CancellationState

// Counters of the outermost participating scope: how many scopes are open and
// how many trigger bodies run (while that is above 0 nothing throws).
struct CancellationCounters {
  std::atomic<int32_t> mActive{0};
  std::atomic<int32_t> mSuppress{0};
  // The request's count when the outermost call began (LocalRequest::Begin).
  uint64_t mRequestsSeen = 0;
};

// Makes `request` the calling thread's remote request for its lifetime (a null
// request keeps the current one).
class StRemoteCancellationStateChanger {
 public:
  explicit StRemoteCancellationStateChanger(CancellationState::RemoteRequest* request);
  ~StRemoteCancellationStateChanger();
  StRemoteCancellationStateChanger(StRemoteCancellationStateChanger const&) = delete;
  StRemoteCancellationStateChanger& operator=(StRemoteCancellationStateChanger const&) = delete;

 private:
  CancellationState::RemoteRequest* mSaved;
};

class StCancellationScope {
 public:
  explicit StCancellationScope(CancellationState::LocalRequest& request);
  ~StCancellationScope();
  StCancellationScope(StCancellationScope const&) = delete;
  StCancellationScope& operator=(StCancellationScope const&) = delete;

  bool get_IsParticipating() const { return mParticipating; }
  CancellationState::LocalRequest* get_LocalRequest() const { return mRequest; }
  CancellationCounters* get_CountersInUse() const { return mInUse; }

 private:
  CancellationState::LocalRequest* mRequest;
  StCancellationScope* mEnclosing;
  CancellationCounters mOwn;
  CancellationCounters* mInUse;
  bool mParticipating = false;
};

class CancellationScopeNode {
 public:
  explicit CancellationScopeNode(StCancellationScope const& scope);
  ~CancellationScopeNode();
  CancellationScopeNode(CancellationScopeNode const&) = delete;
  CancellationScopeNode& operator=(CancellationScopeNode const&) = delete;

  CancellationCounters* get_Counters() const { return mCounters; }
  CancellationState::LocalRequest* get_LocalRequest() const { return mLocal; }
  CancellationState::RemoteRequest* get_RemoteRequest() const { return mRemote; }

 private:
  CancellationCounters* mCounters;
  CancellationState::LocalRequest* mLocal;
  CancellationState::RemoteRequest* mRemote;
  CancellationScopeNode* mPrevious;
};

// Throws xInterruptError ERR_INTERRUPT_QUERY when the current call is
// cancelled and no trigger body runs.
void CheckCancellation();
// The same check on every 1024th call of the thread, for tight loops.
void CheckCancellationPeriodically();

// Held while a trigger body runs: checks inside it do not throw, and the first
// check after it does.
class StCancellationSuppressor {
 public:
  StCancellationSuppressor();
  ~StCancellationSuppressor();
  StCancellationSuppressor(StCancellationSuppressor const&) = delete;
  StCancellationSuppressor& operator=(StCancellationSuppressor const&) = delete;

 private:
  CancellationCounters* mCounters;
};

// Held while an SQL search looks for the records of a WHERE: the walks over
// records then ask the cancel request (CheckCancellationInSearch), since a
// search that finds nothing reaches no other check. The kernel's own
// searches (the schema's records, a link's) ask nothing: made in the middle
// of a change, a cancel there could leave half of it. One held off (false)
// keeps the SQL searches inside it from asking.
class StCancellableSearch {
 public:
  explicit StCancellableSearch(bool cancellable);
  ~StCancellableSearch();
  StCancellableSearch(StCancellableSearch const&) = delete;
  StCancellableSearch& operator=(StCancellableSearch const&) = delete;

 private:
  uint8_t mSaved;
};
// CheckCancellation inside a cancellable search; nothing elsewhere.
void CheckCancellationInSearch();

// The current node, or null; for the kernel's own checks and tests.
CancellationScopeNode* GetCurrentCancellationNode();

}  // namespace tqr
