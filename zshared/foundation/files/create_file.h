// Factories of operating-system files. Nothing is opened or created on disk;
// the file comes back with reference count 0.
#pragma once

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {

I_File* CreateFile(const char* path);
I_File* CreateFile(const char16_t* path);
I_File* CreateFile(smart_ptr<I_Location> location);

}  // namespace tqr
