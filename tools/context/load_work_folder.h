// The work folder in which a zdump load makes a database that is not there
// yet: "<description file>.zdump-load" beside its place, locked (an
// exclusive flock of the folder) while a load uses it and thrown out once
// the database has taken its place. A folder found unlocked is what a
// killed load left; a locked one is a live load's, whose files nothing else
// touches.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace ZCLI {

std::string loadWorkFolderOf(std::string const& descriptionFile);

// Why a folder found in the work folder's place is not one that `user`'s
// load may take for its own, or empty: in a folder all may write to, one
// made by another user, or that others may write to, lets them read or
// swap the files being loaded.
inline std::string notOwnWorkFolder(struct stat const& found, uid_t user) {
  if (found.st_uid != user) return "it belongs to another user";
  if (found.st_mode & (S_IWGRP | S_IWOTH)) return "others may write to it";
  return {};
}

// A descriptor of the folder that holds its lock, made first when `make`
// is set; -1 when there is no folder (or none can be made there). A link,
// a file, or a folder that is not the running user's own (notOwnWorkFolder)
// standing in its place answers -1 too, or throws when `make` is set. A folder
// a live load holds throws "'<database>' is being loaded by another zdump"
// when `refuseHeld` is set, and answers -1 otherwise.
int lockLoadWorkFolder(std::string const& folder, std::string const& database, bool make, bool refuseHeld);

// Throws out what a killed load left beside the description file; a live
// load's folder stays, and stops the caller when `refuseHeld` is set.
void throwOutLeftLoadWork(std::string const& descriptionFile, std::string const& database, bool refuseHeld);

}  // namespace ZCLI
