// Whether a project pointer handed in from outside still names a registered
// project. Addresses are compared; the caller holds the global engine lock
// across the check and the use.
#pragma once

namespace tqr::zsql {

class I_ZProject;

bool IsValidProjectPointer(const I_ZProject* project);

}  // namespace tqr::zsql
