// The unit of work that a thread wrapper runs: its body and the error code it
// ended with. The kernel's tasks implement it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Task : public I_Unknown {
 public:
  // Runs the task's body.
  virtual void Execute() = 0;
  // The task's error code; 0 when none.
  virtual int32_t get_Error() const = 0;

 protected:
  I_Task() = default;
  I_Task(const I_Task&) : I_Unknown() {}
};

}  // namespace tqr
