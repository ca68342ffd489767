// The server's tests serve their stubs through the fuzz entries' connection.
#pragma once

#include "fuzz/support/stub_connection_double.h"

namespace tqr::test {

using fuzz::StubConnectionDouble;

}  // namespace tqr::test
