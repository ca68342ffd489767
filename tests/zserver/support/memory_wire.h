// The server's tests read and write packets over the fuzz entries' stream in
// memory.
#pragma once

#include "fuzz/support/memory_wire.h"

namespace tqr::test {

using fuzz::MemoryWire;

}  // namespace tqr::test
