// Loggers: named objects that pass each log record through their filters,
// keep the accepted ones in a bounded list and hand them to their handlers.
// Filters are callables from a record to a Boolean (only true lets a record
// pass); handlers are callables from a record whose results are dropped. The
// three lists are ordinary lists that callers may read and change directly.
//
// get_logger hands out one logger per name for the process. The logger of
// the empty name is the default logger: it starts with one printing handler,
// which writes the message of a record of level 20 as a line on standard
// output and of levels 30, 40 and 50 on standard error; log_error and
// log_warning go to it.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/runtime/log_record.h"

namespace quon {

class Logger : public I_HasName, public I_RuntimeOnly {
 public:
  QUON_DERIVED_HANDLE(Logger, I_HasName(), I_RuntimeOnly())

  // A new logger with empty lists, not entered into the registry.
  explicit Logger(String const& name);

  String name() const;
  // The lists themselves, not copies.
  List_Generic filters() const;
  List_Generic handlers() const;
  List_Generic records() const;

  // Each appends unless an equal callable is there already.
  void addFilter(I_Callable_Generic const& filter) const;
  void addHandler(I_Callable_Generic const& handler) const;
  // Remove the first equal callable; true when one was removed.
  bool removeFilter(I_Callable_Generic const& filter) const;
  bool removeHandler(I_Callable_Generic const& handler) const;

  void log(LogRecord const& record) const;
  void debug(String const& message) const;
  void info(String const& message) const;
  void warning(String const& message) const;
  void error(String const& message) const;
  void critical(String const& message) const;

  static Union<Logger, None> cast(Any const& value);
  static Class_Generic const& getClass();

  // Records kept at most before the oldest are cut, and how many go at once.
  static constexpr unsigned k_max_records = 32768;
  static constexpr unsigned k_records_cut = 8192;
};

// The logger of the name, made and registered on first request; the empty
// name gives the default logger.
Logger get_logger(String const& name);

}  // namespace quon
