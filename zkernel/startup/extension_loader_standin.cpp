// STAND-IN, to be replaced when the extension loader joins the kernel: the
// start already hands every startup extension folder to LoadExtension, which
// loads nothing yet.
#include "zkernel/startup/startup_extensions.h"

namespace tqr::zsql {

void LoadExtension(std::filesystem::path const&) {}

}  // namespace tqr::zsql
