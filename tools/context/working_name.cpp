#include "tools/context/working_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ZCLI {

std::string foreignWorkingEntry(std::string const& working) {
  struct stat found;
  if (::lstat(working.c_str(), &found) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  // A link is taken for what it names, as a create takes it: a link to a
  // file nobody holds goes as that file would, the file it names stays.
  bool const link = S_ISLNK(found.st_mode);
  if (link && ::stat(working.c_str(), &found) != 0) return "it is a link to nothing";
  if (S_ISDIR(found.st_mode)) return link ? "it is a link to a folder" : "it is a folder";
  if (!S_ISREG(found.st_mode)) return "it is not a plain file";
  // A file the running user may not open for writing is thrown out by no
  // create of theirs: one cannot tell from it whether a create holds it.
  int const file = ::open(working.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return errno == ENOENT ? "" : std::string("it cannot be opened: ") + std::strerror(errno);
  ::close(file);
  return {};
}

std::string inTheWayMessage(std::string const& file, std::string const& working, std::string const& reason) {
  return "cannot make '" + file + "': '" + working + "' stands in its way: " + reason;
}

}  // namespace ZCLI
