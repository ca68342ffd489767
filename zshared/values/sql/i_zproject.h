// A project: a file that groups databases and documents, opened locally or
// through a connection. Project objects come from the report library outside
// the system; the registry reads only these operations.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class I_ZProject : public I_Unknown {
 public:
  // The project's file name with its extension.
  virtual const String& get_Name() const = 0;
  virtual bool get_IsOpen() const = 0;
  virtual bool get_IsRemote() const = 0;
  virtual void Close() = 0;
};

}  // namespace tqr::zsql
