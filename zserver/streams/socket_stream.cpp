#include "zserver/streams/socket_stream.h"

#include <pthread.h>

#include <ctime>

namespace tqr {

namespace {
sigset_t PipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}
}  // namespace

StNoSigPipe::StNoSigPipe() {
  // One already waiting is not ours to take.
  sigset_t pending;
  sigpending(&pending);
  mWasPending = sigismember(&pending, SIGPIPE) == 1;
  const sigset_t pipe = PipeSignal();
  pthread_sigmask(SIG_BLOCK, &pipe, &mOldMask);
}

StNoSigPipe::~StNoSigPipe() {
  const sigset_t pipe = PipeSignal();
  if (!mWasPending) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{0, 0};
      sigtimedwait(&pipe, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &mOldMask, nullptr);
}

I_IStream* CreateSocketStream(uint32_t timeoutSeconds, bool tls) {
  if (tls) return new TLS_Socket_Stream(timeoutSeconds);
  return new Plain_Socket_Stream(timeoutSeconds);
}

}  // namespace tqr
