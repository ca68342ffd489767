#include "tools/console/statement_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "tools/console/console_output.h"

namespace ZCLI {
namespace {

bool gInputMissing = false;

// A script's bytes as the engines get them. A UTF-8 signature opening the
// script is no SQL: the dumps zdump writes in UTF-8 open with one.
// The bytes are rewritten where they are: a second copy of a long script
// would double what reading it takes.
std::string textMode(std::string bytes) {
  size_t kept = 0;
  for (size_t i = utf8SignatureLength(bytes); i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) bytes[kept++] = bytes[i];
  bytes.resize(kept);
  return bytes;
}

// False when the input cannot be read (a folder, a closed stream): what was
// read of it is no script to run.
bool readStandardInput(std::string& text) {
  if (gInputMissing) return false;
  char block[65536];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(block, static_cast<size_t>(got));
  }
}

// Read in blocks into room for the file's size: a string grown from a
// character iterator doubles its room and copies it once more at the end.
bool readAll(std::istream& in, std::string& text, size_t size) {
  text.reserve(size);
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    text.append(block, static_cast<size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace

size_t utf8SignatureLength(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

void noteStandardInputMissing() {
  gInputMissing = true;
}

ZCLI_StatementSource readStatementSource(ZCLI_Args& args) {
  if (std::string command = args.get("command"); !command.empty()) return {ZCLI_ESourceStatus::Text, command};
  std::string path = args.get("file");
  std::string bytes;
  if (path.empty()) {
    if (isatty(STDIN_FILENO)) return {};
    if (!readStandardInput(bytes)) {
      printError("zcli", "cannot read standard input");
      return {ZCLI_ESourceStatus::Failed, {}};
    }
    return {ZCLI_ESourceStatus::Text, textMode(std::move(bytes))};
  }
  // A folder opens like a file but reads as nothing: it is refused as unreadable.
  struct stat info {};
  std::ifstream in;
  if (::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) in.open(path, std::ios::binary);
  if (!in.is_open() || !readAll(in, bytes, static_cast<size_t>(info.st_size))) {
    printError("zcli", "cannot open file '" + path + "'");
    return {ZCLI_ESourceStatus::Failed, {}};
  }
  return {ZCLI_ESourceStatus::Text, textMode(std::move(bytes))};
}

}  // namespace ZCLI
