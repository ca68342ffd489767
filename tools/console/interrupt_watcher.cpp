#include "tools/console/interrupt_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tools/console/console_output.h"
#include "tools/console/line_editor.h"

namespace ZCLI {
namespace {

// The write end of the active watcher's pipe, or -1.
std::atomic<int> gInterruptPipe{-1};
struct sigaction gPreviousAction {};
std::atomic<bool> gStatementInterrupted{false};

void onSignal(int) {
  int saved = errno;
  int fd = gInterruptPipe.load();
  if (fd >= 0) {
    char byte = 'i';
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

bool statementInterrupted() {
  return gStatementInterrupted;
}

ZCLI_InterruptWatcher::ZCLI_InterruptWatcher(std::function<void()> action) : onInterrupt(std::move(action)) {
  if (onInterrupt) start();
}

ZCLI_InterruptWatcher::~ZCLI_InterruptWatcher() {
  if (onInterrupt) stop();
}

void ZCLI_InterruptWatcher::start() {
  if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    mPipe[0] = mPipe[1] = -1;
    return;
  }
  gInterruptPipe.exchange(mPipe[1]);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGINT, &action, &gPreviousAction) != 0) {
    gInterruptPipe.exchange(-1);
    ::close(mPipe[0]);
    ::close(mPipe[1]);
    mPipe[0] = mPipe[1] = -1;
    return;
  }
  handlerInstalled = true;
  mThread = std::thread([this] { watchLoop(); });
  running = true;
}

void ZCLI_InterruptWatcher::stop() {
  if (running) {
    stopRequested = true;
    char byte = 's';
    [[maybe_unused]] ssize_t ignored = ::write(mPipe[1], &byte, 1);
    mThread.join();
    running = false;
  }
  if (handlerInstalled) {
    ::sigaction(SIGINT, &gPreviousAction, nullptr);
    handlerInstalled = false;
  }
  if (mPipe[0] >= 0) {
    gInterruptPipe.exchange(-1);
    ::close(mPipe[0]);
    ::close(mPipe[1]);
    mPipe[0] = mPipe[1] = -1;
  }
}

void ZCLI_InterruptWatcher::arm() {
  interrupted = false;
  gStatementInterrupted = false;
  busy = true;
  armed = true;
}

void ZCLI_InterruptWatcher::disarm() {
  armed = false;
  busy = false;
  gStatementInterrupted = false;
}

void ZCLI_InterruptWatcher::watchLoop() {
  while (!stopRequested) {
    pollfd wait{mPipe[0], POLLIN, 0};
    if (::poll(&wait, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    char bytes[64];
    ssize_t got = ::read(mPipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < got && !stopRequested; ++i) {
      if (bytes[i] != 'i') continue;
      // The terminal sends Ctrl-C to the pager and to zcli alike: while a
      // pager shows a result the key is the pager's, and neither cancels
      // the statement nor, pressed again, ends zcli.
      if (pagerShowing()) continue;
      if (armed.exchange(false)) {
        interrupted = true;
        gStatementInterrupted = true;
        onInterrupt();
      } else if (busy && interrupted) {
        flushOut();
        printError("zcli", "interrupted");
        restoreConsoleModes();
        std::_Exit(130);
      }
    }
  }
}

}  // namespace ZCLI
