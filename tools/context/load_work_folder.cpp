#include "tools/context/load_work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ZCLI {
namespace {

[[noreturn]] void throwFolderError(std::string const& what, std::string const& folder) {
  throw std::system_error(errno, std::generic_category(), what + " '" + folder + "'");
}

}  // namespace

std::string loadWorkFolderOf(std::string const& descriptionFile) {
  return descriptionFile + ".zdump-load";
}

int lockLoadWorkFolder(std::string const& folder, std::string const& database, bool make, bool refuseHeld) {
  for (int attempt = 0;; ++attempt) {
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    // A link in the folder's place is no load's folder: followed, the load
    // would throw out the files of the folder it names and make its
    // database there.
    int const lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) {
      int const failure = errno;
      // A file in the folder's place is no load's folder either.
      if (!make && (failure == ENOENT || failure == ENOTDIR)) return -1;
      // Removed between its making and its opening: made again.
      if (failure == ENOENT && attempt < 10) continue;
      if (failure == ENOENT)
        throw std::runtime_error("cannot use '" + folder + "': another program removes it as it is made");
      if (struct stat named; ::lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        if (!make) return -1;
        throw std::runtime_error("cannot use '" + folder + "': it is a link");
      }
      errno = failure;
      throwFolderError("cannot open", folder);
    }
    // Gives the folder up, its failure's errno kept for the message.
    auto giveUp = [&](char const* what) {
      int const failure = errno;
      ::close(lock);
      errno = failure;
      throwFolderError(what, folder);
    };
    // Asked of the folder opened, not of its name, which may change hands meanwhile.
    struct stat opened;
    if (::fstat(lock, &opened) != 0) giveUp("cannot open");
    if (std::string const reason = notOwnWorkFolder(opened, ::geteuid()); !reason.empty()) {
      ::close(lock);
      if (!make) return -1;
      throw std::runtime_error("cannot use '" + folder + "': " + reason);
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) giveUp("cannot lock");
      ::close(lock);
      if (!refuseHeld) return -1;
      throw std::runtime_error("'" + database + "' is being loaded by another zdump");
    }
    // The folder may have gone with the load that held it before.
    struct stat named;
    if (::lstat(folder.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino)
      return lock;
    ::close(lock);
    if (attempt == 10) throw std::runtime_error("cannot lock '" + folder + "'");
  }
}

void throwOutLeftLoadWork(std::string const& descriptionFile, std::string const& database, bool refuseHeld) {
  std::string const folder = loadWorkFolderOf(descriptionFile);
  int const lock = lockLoadWorkFolder(folder, database, false, refuseHeld);
  if (lock < 0) return;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  ::close(lock);
  if (error) throw std::system_error(error, "cannot remove '" + folder + "'");
}

}  // namespace ZCLI
