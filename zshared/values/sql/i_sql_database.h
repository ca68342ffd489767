// The SQL face of a native database (interface id 1905), as the foundation's
// SQL types need it: the native database it runs on. The kernel implements
// it in-process and the client library for remote databases.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr::zsql {

class I_SqlDatabase : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1905;

  virtual smart_ptr<I_Database> get_BaseDatabase() const = 0;
};

}  // namespace tqr::zsql
