// Installs the kernel's ICU-backed string implementation and Unicode
// services into the foundation library's hooks. May be called again; each
// call sets the same values.
#pragma once

namespace tqr {

void InitBackpointers();

}  // namespace tqr
