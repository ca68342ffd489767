// The cursor of a native SQL result (interface id 303). It is a table: its
// fields are the result's columns and its records the result's rows, read
// through the I_Table operations. The kernel implements it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

class I_Cursor : public I_Table {
 public:
  static constexpr uint32_t kInterfaceId = 303;

  // The table whose records the cursor walks.
  virtual smart_ptr<I_Table> get_Table() const = 0;
};

}  // namespace tqr::zsql
