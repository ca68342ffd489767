// Runs a built program as a user runs it: arguments, environment and
// standard input in; standard output, standard error and exit status out.
// The child starts from this process's environment without the variables
// that change a tool's behaviour (every ZCLI_ variable, COLUMNS, LINES,
// PAGER), then gets the test's own settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tqr::test {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + signal
};

// nullopt values unset a variable.
using Environment = std::map<std::string, std::optional<std::string>>;

inline std::vector<std::string> ChildEnvironment(Environment const& settings) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (name.starts_with("ZCLI_") || name == "COLUMNS" || name == "LINES" || name == "PAGER") continue;
    if (settings.contains(name)) continue;
    result.push_back(text);
  }
  for (auto const& [name, value] : settings)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

inline std::vector<char*> PointerList(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Long enough for a slow create on a loaded machine.
inline constexpr int kSilenceLimitMs = 600000;

// Without input the child's standard input is empty. A file-size limit
// stands for a full disk: a write past it fails (SIGXFSZ is ignored).
inline ProgramRun RunProgram(std::string const& program, std::vector<std::string> arguments,
                             Environment const& settings = {},
                             std::optional<std::string> input = std::string(), std::string const& folder = {},
                             std::optional<rlim_t> fileSizeLimit = {}) {
  arguments.insert(arguments.begin(), program);
  std::vector<std::string> environment = ChildEnvironment(settings);
  std::vector<char*> argv = PointerList(arguments);
  std::vector<char*> envp = PointerList(environment);
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
    throw std::runtime_error("no pipes for the child");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("no child process");
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    if (fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit const limit{*fileSizeLimit, *fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  std::string pending = input.value_or(std::string());
  if (pending.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  ProgramRun run;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    std::vector<pollfd> waits;
    if (outOpen) waits.push_back({out[0], POLLIN, 0});
    if (errOpen) waits.push_back({err[0], POLLIN, 0});
    if (in[1] >= 0) waits.push_back({in[1], POLLOUT, 0});
    // A child silent this long hangs: it is killed and says so, where
    // closing its pipes would let it end as if its reader had gone.
    if (::poll(waits.data(), waits.size(), kSilenceLimitMs) <= 0) {
      ::kill(child, SIGKILL);
      run.err += "\n[killed after " + std::to_string(kSilenceLimitMs / 1000) + " s without output]";
      break;
    }
    for (pollfd const& wait : waits) {
      if (!wait.revents) continue;
      if (wait.fd == in[1]) {
        ssize_t written = ::write(in[1], pending.data(), pending.size());
        if (written > 0) pending.erase(0, static_cast<size_t>(written));
        if (written < 0 || pending.empty()) {
          ::close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char block[4096];
      ssize_t got = ::read(wait.fd, block, sizeof block);
      if (got <= 0) {
        (wait.fd == out[0] ? outOpen : errOpen) = false;
        continue;
      }
      (wait.fd == out[0] ? run.out : run.err).append(block, static_cast<size_t>(got));
    }
  }
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The tracer that the crash tests run a program under, to kill it or fail
// one of its calls at the Nth call of a kind.
inline constexpr char kStrace[] = "/usr/bin/strace";

inline bool CanTrace() {
  return std::filesystem::exists(kStrace) &&
         RunProgram(kStrace, {"-o", "/dev/null", "-e", "trace=none", "/bin/true"}).status == 0;
}

// The settings of a run under the tracer, where the leak check cannot run.
inline Environment Untraced() {
  char const* sanitizer = std::getenv("ASAN_OPTIONS");
  return {
      {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") + "detect_leaks=0"}};
}

}  // namespace tqr::test
