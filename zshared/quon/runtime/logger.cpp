#include "zshared/quon/runtime/logger.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::instance_ptr;
using internal::object_value_instance;

enum slot : unsigned { ENTRIES, FILTERS, HANDLERS, NAME, SLOT_COUNT };
constexpr char const* slot_names[SLOT_COUNT] = {"_entries", "_filters", "_handlers", "_name"};

Any read_slot(Logger const& logger, slot s) {
  if (!logger.is_kind(internal::ObjectType::INSTANCE)) return Any();
  return static_cast<object_value_instance*>(logger.get())->raw_field_unsafe(s);
}

List_Generic list_slot(Logger const& logger, slot s) {
  Any v = read_slot(logger, s);
  return v.is_kind(internal::ObjectType::LIST) ? List_Generic(v) : List_Generic();
}

Any call_with_record(Any const& callable, LogRecord const& record) {
  Union<I_Callable_Generic, None> fn = I_Callable_Generic::cast(callable);
  if (fn.empty()) return Any();
  return I_Callable_Generic(static_cast<Any const&>(fn)).callWith(List_Generic::create({record}));
}

// A filter lets a record pass only by answering the Boolean true.
bool passes(Any const& filter, LogRecord const& record) {
  Any answer = call_with_record(filter, record);
  return answer.is_kind(internal::ObjectType::BOOLEAN) && Boolean(answer).value();
}

void add_unless_present(List_Generic const& list, I_Callable_Generic const& callable) {
  if (list.empty() || list.object()->index_of(callable) >= 0) return;
  // A frozen list, or one that refuses the value, keeps what it has.
  static_cast<void>(list.append(callable));
}

bool remove_first(List_Generic const& list, I_Callable_Generic const& callable) {
  return !list.empty() && list.object()->remove_one(callable);
}

void print_record(Any record_value) {
  Union<LogRecord, None> cast = LogRecord::cast(record_value);
  if (cast.empty()) return;
  LogRecord record(static_cast<Any const&>(cast));
  int64_t const level = record.level();
  std::FILE* out = nullptr;
  // Warnings are diagnostics too: on standard output they would mix with what
  // a program writes there (a dump, a query's rows).
  if (level == LogRecord::INFO_LEVEL)
    out = stdout;
  else if (level == LogRecord::WARNING_LEVEL || level == LogRecord::ERROR_LEVEL ||
           level == LogRecord::CRITICAL_LEVEL)
    out = stderr;
  if (!out) return;
  std::string line(record.message().u8());
  line += '\n';
  std::fputs(line.c_str(), out);
}

struct logger_registry {
  std::mutex lock;
  std::unordered_map<std::string, Logger> loggers;
};

logger_registry& registry() {
  // Made with the default logger; kept for the process.
  static logger_registry* const r = [] {
    auto* made = new logger_registry;
    Logger root{String("")};
    root.addHandler(internal::make_closure(&print_record, String("print")));
    made->loggers.emplace(std::string(), root);
    return made;
  }();
  return *r;
}

}  // namespace

Logger::Logger(String const& name) {
  object_value_instance* obj = object_value_instance::create(getClass());
  if (!obj) throw std::bad_alloc();
  Any::operator=(Any(instance_ptr{obj}));
  obj->set_raw_field_unsafe(ENTRIES, List_Generic::create({}));
  obj->set_raw_field_unsafe(FILTERS, List_Generic::create({}));
  obj->set_raw_field_unsafe(HANDLERS, List_Generic::create({}));
  obj->set_raw_field_unsafe(NAME, name);
}

String Logger::name() const {
  Any v = read_slot(*this, NAME);
  return v.is_kind(internal::ObjectType::STRING) ? String(v) : String();
}

List_Generic Logger::filters() const {
  return list_slot(*this, FILTERS);
}

List_Generic Logger::handlers() const {
  return list_slot(*this, HANDLERS);
}

List_Generic Logger::records() const {
  return list_slot(*this, ENTRIES);
}

void Logger::addFilter(I_Callable_Generic const& filter) const {
  add_unless_present(filters(), filter);
}

void Logger::addHandler(I_Callable_Generic const& handler) const {
  add_unless_present(handlers(), handler);
}

bool Logger::removeFilter(I_Callable_Generic const& filter) const {
  return remove_first(filters(), filter);
}

bool Logger::removeHandler(I_Callable_Generic const& handler) const {
  return remove_first(handlers(), handler);
}

void Logger::log(LogRecord const& record) const {
  // Filters and handlers run on copies of the lists, outside their locks, so
  // that they may log or change the lists themselves.
  if (List_Generic const list = filters(); !list.empty())
    for (Any const& filter : list.copyItems())
      if (!passes(filter, record)) return;
  if (List_Generic const kept = records(); !kept.empty()) {
    unsigned const length = kept.length();
    // A frozen list refuses the cut and the append; the handlers still run.
    if (length > k_max_records) static_cast<void>(kept.object()->shrink(length - k_records_cut));
    static_cast<void>(kept.append(record));
  }
  if (List_Generic const list = handlers(); !list.empty())
    for (Any const& handler : list.copyItems()) static_cast<void>(call_with_record(handler, record));
}

void Logger::debug(String const& message) const {
  log(LogRecord(LogRecord::DEBUG_LEVEL, message));
}

void Logger::info(String const& message) const {
  log(LogRecord(LogRecord::INFO_LEVEL, message));
}

void Logger::warning(String const& message) const {
  log(LogRecord(LogRecord::WARNING_LEVEL, message));
}

void Logger::error(String const& message) const {
  log(LogRecord(LogRecord::ERROR_LEVEL, message));
}

void Logger::critical(String const& message) const {
  log(LogRecord(LogRecord::CRITICAL_LEVEL, message));
}

Union<Logger, None> Logger::cast(Any const& value) {
  if (!value.is_kind(internal::ObjectType::INSTANCE)) return Union<Logger, None>();
  Class_Generic cls = static_cast<object_value_instance*>(value.get())->effective_class_value();
  if (cls.empty() || !cls.isAncestor(getClass())) return Union<Logger, None>();
  return Union<Logger, None>(value);
}

Class_Generic const& Logger::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Logger");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    auto* made = new internal::object_value_class(String("Logger"));
    made->mark_immortal();
    made->set_doc_unsafe(
        String("A Logger object is used to log messages for a specific system or application component."));
    for (char const* f : slot_names) made->add_field_unsafe(internal::field_info(meta_field_untyped(f)));
    for (Class_Generic const* iface : {&I_HasName::getClass(), &I_RuntimeOnly::getClass()})
      internal::attach_interface(made, *iface);
    Class_Generic handle(Any(instance_ptr{made}));
    internal::register_class(handle);
    return handle;
  }();
  return cls;
}

Logger get_logger(String const& name) {
  logger_registry& r = registry();
  std::string key(name.u8());
  {
    std::lock_guard lock(r.lock);
    auto it = r.loggers.find(key);
    if (it != r.loggers.end()) return it->second;
  }
  // Made outside the lock; a logger registered meanwhile under the name wins.
  Logger made(name);
  std::lock_guard lock(r.lock);
  return r.loggers.try_emplace(key, made).first->second;
}

}  // namespace quon
