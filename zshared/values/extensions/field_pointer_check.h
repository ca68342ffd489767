// Whether a field pointer handed in from outside still names a field of a
// table of a registered database, or of a cursor open on one. Addresses are compared; the caller holds
// the global engine lock across the check and the use.
#pragma once

namespace tqr {
class I_Field;
}

namespace tqr::zsql {

bool IsValidFieldPointer(I_Field const* field);

}  // namespace tqr::zsql
