// The location that a stub makes for a kernel operation that writes a file:
// a new file in the temporary folder, named from "ZServer", sent back to the
// client and removed when the handler ends, normally or by an exception.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {

class StubTempFile {
 public:
  StubTempFile();
  ~StubTempFile();
  StubTempFile(const StubTempFile&) = delete;
  StubTempFile& operator=(const StubTempFile&) = delete;

  smart_ptr<I_Location> get_Location() const { return mLocation; }

 private:
  smart_ptr<I_Location> mLocation;
};

}  // namespace tqr
