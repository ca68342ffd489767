// The unit of work of the kernel: a named body with a state, an error code and
// an optional set of affected records. The kernel's tasks implement it; the
// thread wrappers run its body and take its error code as their exit code.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_RowSet;

class I_Task : public I_Unknown {
 public:
  enum EState : int32_t { kNotStarted = 0, kRunning = 1, kFinished = 2, kCancelled = 3 };

  virtual smart_ptr<I_RowSet> get_AffectedRecords() const = 0;
  virtual void put_AffectedRecords(smart_ptr<I_RowSet> records) = 0;
  // Done share from 0 to 1.
  virtual double get_Completion() const = 0;
  // The task's error code; 0 when none.
  virtual int32_t get_Error() const = 0;
  virtual void put_Error(int32_t error) = 0;
  virtual String get_Name() const = 0;
  virtual void put_Name(String const& name) = 0;
  virtual EState get_State() const = 0;
  virtual void put_State(EState state) = 0;
  // Runs the task's body.
  virtual void Run() = 0;
  // A task that has not started (or is already cancelled) becomes cancelled;
  // a running one is told through its state and stops when its body looks.
  virtual void Cancel() = 0;

 protected:
  I_Task() = default;
  I_Task(const I_Task&) : I_Unknown() {}
};

}  // namespace tqr
