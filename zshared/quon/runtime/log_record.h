// Log records: one message handed to a logger, with its level and the time
// it was made (whole seconds since 1970-01-01 UTC). A record is an instance
// of the class "LogRecord" with the fields _level, _message and _time, in that
// order, and never changes after it is made.
#pragma once

#include <cstdint>

#include "zshared/quon/core/handles.h"

namespace quon {

class LogRecord : public I_Immutable, public I_RuntimeOnly {
 public:
  QUON_DERIVED_HANDLE(LogRecord, I_Immutable(), I_RuntimeOnly())

  // The level numbers; any other number is a level too.
  enum Level : int64_t {
    DEBUG_LEVEL = 10,
    INFO_LEVEL = 20,
    WARNING_LEVEL = 30,
    ERROR_LEVEL = 40,
    CRITICAL_LEVEL = 50,
  };

  LogRecord(int64_t level, String message);

  int64_t level() const;
  String message() const;
  int64_t time() const;

  static Union<LogRecord, None> cast(Any const& value);
  static Class_Generic const& getClass();
};

}  // namespace quon
