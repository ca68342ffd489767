// What the kernel start does to the script object system: set it up once per
// process, and run its registered init handlers (again after the startup
// extensions, for the handlers they add).
#pragma once

namespace tqr {

void SetUpObjectSystem();
void RunObjectSystemInitHandlers();

}  // namespace tqr
