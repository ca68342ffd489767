// Turns Ctrl-C during a running statement into one call of the session's
// cancellation action instead of the end of the program. The SIGINT handler
// only writes a byte into a pipe; the watcher thread reads it and does the
// rest. While no watcher runs, SIGINT keeps its default effect.
//
// A first Ctrl-C in a statement calls the action (at most once); a second
// one in the same statement ends the program with status 130, so that an
// engine that ignores the cancel cannot leave the tool unstoppable. A Ctrl-C
// between statements is swallowed.
//
// The engine takes a cancel only while it runs the statement: a Ctrl-C
// while the statement's result is read and shown leaves the engine nothing
// to cancel, so the reader of the result asks statementInterrupted() and
// stops there.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ZCLI {

// Whether Ctrl-C cancelled the statement that runs now: from the watcher's
// call of its action until the statement ends.
bool statementInterrupted();

class ZCLI_InterruptWatcher {
 public:
  explicit ZCLI_InterruptWatcher(std::function<void()> onInterrupt);
  ~ZCLI_InterruptWatcher();
  ZCLI_InterruptWatcher(ZCLI_InterruptWatcher const&) = delete;
  ZCLI_InterruptWatcher& operator=(ZCLI_InterruptWatcher const&) = delete;

  void start();
  void stop();
  // Around each statement.
  void arm();
  void disarm();

  std::function<void()> onInterrupt;
  std::atomic<bool> armed{false};
  std::atomic<bool> interrupted{false};
  std::atomic<bool> stopRequested{false};
  // A statement runs (armed stays false after the first Ctrl-C).
  std::atomic<bool> busy{false};
  bool running = false;
  bool handlerInstalled = false;

 private:
  void watchLoop();

  std::thread mThread;
  int mPipe[2] = {-1, -1};
};

}  // namespace ZCLI
