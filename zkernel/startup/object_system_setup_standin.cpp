// STAND-IN, to be replaced when the object system's runtime (its init, root
// logger, exception translators, init handlers and the "zarquine" module)
// joins the library: the start already calls these at their places.
#include "zkernel/startup/object_system_setup.h"

namespace tqr {

void SetUpObjectSystem() {}
void RunObjectSystemInitHandlers() {}

}  // namespace tqr
