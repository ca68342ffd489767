// Runs a program on a pseudo-terminal, as a person at a console runs it:
// the test types bytes (keys, escape sequences, Ctrl-C) and reads what the
// terminal shows.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace tqr::test {

class PseudoTerminal {
 public:
  PseudoTerminal(std::string const& program, std::vector<std::string> arguments,
                 Environment const& settings = {}, std::string const& folder = {}) {
    arguments.insert(arguments.begin(), program);
    std::vector<std::string> environment = ChildEnvironment(settings);
    std::vector<char*> argv = PointerList(arguments);
    std::vector<char*> envp = PointerList(environment);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    mChild = ::forkpty(&mMaster, nullptr, nullptr, &size);
    if (mChild < 0) throw std::runtime_error("no pseudo-terminal");
    if (mChild == 0) {
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~PseudoTerminal() {
    if (mChild > 0 && !mExited) {
      ::kill(mChild, SIGKILL);
      ::waitpid(mChild, nullptr, 0);
    }
    if (mMaster >= 0) ::close(mMaster);
  }
  PseudoTerminal(PseudoTerminal const&) = delete;
  PseudoTerminal& operator=(PseudoTerminal const&) = delete;

  void type(std::string const& bytes) {
    if (::write(mMaster, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("the terminal took not all keys");
  }

  // The terminal's width, as a person who narrows its window sets it.
  void setWidth(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (::ioctl(mMaster, TIOCSWINSZ, &size) != 0) throw std::runtime_error("the terminal took no width");
  }

  // Reads until the screen output since the last mark holds the text; false on timeout.
  bool waitFor(std::string const& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (mOutput.find(text, mMark) == std::string::npos) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
    }
    mMark = mOutput.find(text, mMark) + text.size();
    return true;
  }

  // The exit status once the program ends; -1 on timeout.
  int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      pid_t done = ::waitpid(mChild, &status, WNOHANG);
      if (done == mChild) {
        mExited = true;
        while (readSome(50)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      readSome(50);
    }
  }

  std::string const& output() const { return mOutput; }
  pid_t pid() const { return mChild; }
  // The terminal's modes as the program left them.
  termios modes() const {
    termios now{};
    ::tcgetattr(mMaster, &now);
    return now;
  }
  std::string sinceMark() const { return mOutput.substr(mMark); }

 private:
  bool readSome(int milliseconds) {
    pollfd wait{mMaster, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0) return false;
    char block[4096];
    ssize_t got = ::read(mMaster, block, sizeof block);
    if (got <= 0) return false;
    mOutput.append(block, static_cast<size_t>(got));
    return true;
  }

  int mMaster = -1;
  pid_t mChild = -1;
  bool mExited = false;
  std::string mOutput;
  size_t mMark = 0;
};

// A text as the terminal shows it: each line feed reaches the screen as CR LF.
inline std::string OnScreen(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.insert(at, "\r");
  return text;
}

}  // namespace tqr::test
