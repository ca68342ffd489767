// Whether a cursor pointer handed in from outside still names a cursor open
// on a registered SQL database. Addresses are compared; the caller holds the
// global engine lock across the check and the use.
#pragma once

namespace tqr::zsql {

class I_Cursor;

bool IsValidCursorPointer(const I_Cursor* cursor);

}  // namespace tqr::zsql
