// Walks the entries of a folder, one new disk location per entry. A missing
// folder yields no entries. A copy shares the folder and takes over the
// running search.
#pragma once

#include "zshared/foundation/locations/i_location.h"

namespace tqr {

class Directory {
 public:
  explicit Directory(smart_ptr<I_Disk_Location> folder);
  Directory(const Directory& other);
  Directory& operator=(const Directory& other);
  ~Directory();

  // The next entry, or an empty pointer when there are no more.
  smart_ptr<I_Disk_Location> NextItem();
  void StopIteration();

 private:
  smart_ptr<I_Disk_Location> mFolder;
  void* mSearch = nullptr;
  int32_t mStarted = 0;
};

}  // namespace tqr
