#include "zshared/quon/runtime/log_record.h"

#include <chrono>
#include <new>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::instance_ptr;
using internal::object_value_instance;

enum slot : unsigned { LEVEL, MESSAGE, TIME, SLOT_COUNT };
constexpr char const* slot_names[SLOT_COUNT] = {"_level", "_message", "_time"};

object_value_instance* instance_of(LogRecord const& record) {
  return record.is_kind(internal::ObjectType::INSTANCE) ? static_cast<object_value_instance*>(record.get())
                                                        : nullptr;
}

Any read_slot(LogRecord const& record, slot s) {
  object_value_instance* obj = instance_of(record);
  return obj ? obj->raw_field_unsafe(s) : Any();
}

}  // namespace

LogRecord::LogRecord(int64_t level, String message) {
  object_value_instance* obj = object_value_instance::create(getClass());
  if (!obj) throw std::bad_alloc();
  Any::operator=(Any(instance_ptr{obj}));
  auto const now = std::chrono::system_clock::now().time_since_epoch();
  obj->set_raw_field_unsafe(LEVEL, Integer(static_cast<long long>(level)));
  obj->set_raw_field_unsafe(MESSAGE, std::move(message));
  obj->set_raw_field_unsafe(
      TIME, Integer(static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(now).count())));
}

int64_t LogRecord::level() const {
  Any v = read_slot(*this, LEVEL);
  return v.is_kind(internal::ObjectType::INTEGER) ? Integer(v).value() : 0;
}

String LogRecord::message() const {
  Any v = read_slot(*this, MESSAGE);
  return v.is_kind(internal::ObjectType::STRING) ? String(v) : String();
}

int64_t LogRecord::time() const {
  Any v = read_slot(*this, TIME);
  return v.is_kind(internal::ObjectType::INTEGER) ? Integer(v).value() : 0;
}

Union<LogRecord, None> LogRecord::cast(Any const& value) {
  if (!value.is_kind(internal::ObjectType::INSTANCE)) return Union<LogRecord, None>();
  Class_Generic cls = static_cast<object_value_instance*>(value.get())->effective_class_value();
  if (cls.empty() || !cls.isAncestor(getClass())) return Union<LogRecord, None>();
  return Union<LogRecord, None>(value);
}

Class_Generic const& LogRecord::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "LogRecord");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    auto* made = new internal::object_value_class(String("LogRecord"));
    made->mark_immortal();
    made->set_doc_unsafe(String("Single log record to use with the 'Logger' class."));
    for (char const* f : slot_names) made->add_field_unsafe(internal::field_info(meta_field_untyped(f)));
    for (Class_Generic const* iface : {&I_Immutable::getClass(), &I_RuntimeOnly::getClass()})
      internal::attach_interface(made, *iface);
    Class_Generic handle(Any(instance_ptr{made}));
    internal::register_class(handle);
    return handle;
  }();
  return cls;
}

}  // namespace quon
