// A program run under strace that stops once it has made its first call of
// a few system calls, until it is let go: the moment another program runs
// beside it, so that the two meet in an order chosen by the test.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

namespace tqr::test {

class StoppedRun {
 public:
  // Stops at the first call of `calls` on `path`, or on any path when it is
  // empty; the trace is `name`.txt in `folder`, where the program runs.
  StoppedRun(std::string const& program, std::string const& folder, std::string const& name,
             std::string const& path, std::string const& calls, std::vector<std::string> const& arguments)
      : mTrace(folder + "/" + name + ".txt") {
    std::vector<std::string> traced = {"-f", "-o", mTrace};
    if (!path.empty()) traced.insert(traced.end(), {"-P", path});
    traced.insert(traced.end(),
                  {"-e", "trace=" + calls, "-e", "inject=" + calls + ":signal=STOP:when=1", program});
    traced.insert(traced.end(), arguments.begin(), arguments.end());
    mThread = std::thread([this, traced, folder] {
      mRun = RunProgram(kStrace, traced, Untraced(), std::string(), folder);
      mDone = true;
    });
    // The trace's lines start with the id of the process they are of.
    while (mStopped.empty() && !mDone) {
      std::ifstream trace(mTrace);
      std::string const text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
      if (text.find("stopped by SIGSTOP") != std::string::npos)
        mStopped = text.substr(0, text.find(' '));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~StoppedRun() { finish(); }
  StoppedRun(StoppedRun const&) = delete;
  StoppedRun& operator=(StoppedRun const&) = delete;

  bool stopped() const { return !mStopped.empty(); }
  // Lets the run go on and waits for its end.
  ProgramRun const& finish() {
    if (!mStopped.empty()) ::kill(std::stoi(mStopped), SIGCONT);
    mStopped.clear();
    if (mThread.joinable()) mThread.join();
    return mRun;
  }

 private:
  std::string mTrace;
  std::atomic<bool> mDone = false;
  std::string mStopped;
  ProgramRun mRun;
  std::thread mThread;
};

}  // namespace tqr::test
