// Signals: instances of the class "Signal" (module "quon") whose fields hold
// an optional signature and the list of connected slots. An emission calls a
// snapshot of the slots on the emitting thread; a signal that is reached
// again by its own emission on the same thread (connected to itself,
// directly or through other signals) is skipped there, so an emission
// always ends.
#include <algorithm>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

// The signal's own fields follow the four of the callable interface
// (annotations, declaring context, importance, independence).
enum signal_slot : unsigned { SIGNATURE = 4, SLOTS = 5 };

object_value_instance* instance_of(Any const& signal) {
  return static_cast<object_value_instance*>(signal.get());
}

// The slot list of the signal, made on first need.
object_value_list* slots_of(Any const& signal) {
  static spinlock making;
  object_value_instance* object = instance_of(signal);
  data_lock_guard guard(making);
  Any list = object->raw_field_unsafe(SLOTS);
  if (!list.is_kind(ObjectType::LIST)) {
    list = List_Generic::create({}, I_Callable<None>::getClass());
    object->set_raw_field_unsafe(SLOTS, list);
  }
  return static_cast<object_value_list*>(list.get());
}

Any signature_of(Any const& signal) {
  static spinlock reading;
  data_lock_guard guard(reading);
  return instance_of(signal)->raw_field_unsafe(SIGNATURE);
}

// The signals this thread is emitting, innermost last.
thread_local std::vector<object_value const*> t_emitting;

Any signal_init(Signal self, Any signature) {
  Any given = unwrap(signature);
  if (given.empty() || given.is_kind(ObjectType::NONE)) return None::value();
  Any stored;
  if (given.is_kind(ObjectType::STRING)) {
    Union<Signature, Computed<Signature>, Error> parsed = Signature::fromString(String(given));
    Any outcome = unwrap(parsed);
    // A text that does not read would leave a signal that takes every slot.
    if (outcome.empty() || is_error_result(outcome))
      return Error(String("Unable to parse the signal's signature: {}").arg(given));
    stored = outcome;
  } else {
    Union<Signature, None> read = Signature::cast(given);
    if (read.empty()) throw_bad_argument(Signature::getType(), signature);
    stored = read;
  }
  instance_of(self)->set_raw_field_unsafe(SIGNATURE, stored);
  return None::value();
}

Any signal_connect(Signal self, I_Callable_Generic slot) {
  return self.connect(I_Callable<None>(slot));
}
bool signal_disconnect(Signal self, I_Callable_Generic slot) {
  return self.disconnect(I_Callable<None>(slot));
}
void signal_disconnect_all(Signal self) {
  self.disconnectAll();
}
void signal_swap(Signal self, Signal other) {
  self.swap(other);
}
Any signal_connected_slots(Signal self) {
  return self.connectedSlots();
}
// Calls every slot of the list as it stood, each with as many leading
// arguments as it takes.
Any emit_items(Any const& signal, std::vector<Any> const& arguments) {
  object_value const* self = signal.get();
  if (std::find(t_emitting.begin(), t_emitting.end(), self) != t_emitting.end()) return None::value();
  t_emitting.push_back(self);
  struct leave {
    ~leave() { t_emitting.pop_back(); }
  } const left;
  std::vector<Any> slots = slots_of(signal)->copy_and_load_items_std_vector();
  for (Any const& slot : slots) {
    I_Callable_Generic fn(slot);
    int n = fn.parameterCount();
    std::size_t count = arguments.size();
    if (n >= 0 && static_cast<std::size_t>(n) < count) count = static_cast<std::size_t>(n);
    if (count > 12) count = 12;
    Any answer = fn.call_n(arguments.data(), static_cast<unsigned>(count));
  }
  return None::value();
}

Any signal_call(Signal self, Any arguments) {
  std::optional<std::vector<Any>> items = iterable_items(unwrap(arguments));
  return emit_items(self, items ? *items : std::vector<Any>());
}

Signature unsigned_signature() {
  static Signature const shared(Signature::fromString(String("( self: @Self, args...: Any )")).unwrap());
  return shared;
}

Any signal_signature(Signal self) {
  Any own = signature_of(self);
  return own.empty() ? Any(unsigned_signature()) : own;
}
int signal_parameter_count(Signal self) {
  Any own = signature_of(self);
  return own.empty() ? 0 : Signature(own).parameterCount();
}
int signal_required_parameter_count(Signal self) {
  Any own = signature_of(self);
  return own.empty() ? 0 : Signature(own).requiredParameterCount();
}
bool signal_has_variadic(Signal self) {
  Any own = signature_of(self);
  return !own.empty() && Signature(own).hasVariadicParameters();
}
Type signal_result_type(Signal) {
  return None::getType();
}
constexpr char const* k_cpp = "const Signal s;\ns.connect( []{ print( \"Hello!\"_string ); } );\ns();";
constexpr char const* k_js = "const s = quon.Signal()\ns.connect(() => quon.print('Hello!'))\ns()";
constexpr char const* k_py = "s = quon.Signal()\ns.connect(lambda : quon.print('Hello!'))\ns()";

constexpr char const* k_disconnect_cpp =
    "const Signal s;\nconst I_Callable slot = []{ print( \"Hello!\"_string ); };\ns.connect( slot );\n"
    "s.disconnect( slot );\ns();";
constexpr char const* k_disconnect_js =
    "const s = quon.Signal()\nslot = () => quon.print('Hello!')\ns.connect( slot )\ns.disconnect( slot "
    ")\ns()";
constexpr char const* k_disconnect_py =
    "s = quon.Signal()\nslot = lambda : quon.print('Hello!')\ns.connect( slot )\ns.disconnect( slot )\ns()";
constexpr char const* k_all_cpp =
    "const Signal s;\ns.connect( []{ print( \"Hello!\"_string ); } );\ns.disconnectAll();\ns();";
constexpr char const* k_all_js =
    "const s = quon.Signal()\ns.connect( () => quon.print('Hello!') )\ns.disconnectAll()\ns()";
constexpr char const* k_all_py =
    "s = quon.Signal()\ns.connect( lambda : quon.print('Hello!') )\ns.disconnectAll()\ns()";
constexpr char const* k_slots_cpp =
    "const Signal s;\nconst I_Callable slot = []{ print( \"Hello!\"_string ); };\ns.connect( slot );\n"
    "s.connectedSlots();";
constexpr char const* k_slots_js =
    "const s = quon.Signal()\nslot = () => quon.print('Hello!')\ns.connect( slot )\ns.connectedSlots";
constexpr char const* k_slots_py =
    "s = quon.Signal()\nslot = lambda : quon.print('Hello!')\ns.connect( slot )\nreturn s.connectedSlots";

Class_Generic build_signal_class() {
  Class_Generic const& callable = I_Callable<None>::getClass();
  Class_Generic const& signal = I_Signal::getClass();
  // The slots below are fixed: the interface must still have four fields.
  if (callable.object()->fields_count() != SIGNATURE)
    throw Error(
        String("[Signal] The callable interface has {} fields.").arg(Any(callable.object()->fields_count())));
  return define_builtin_class(
      {
          Any("Signal"),
          class_entry(DefClassEntries::extends, {signal}),
          class_entry(DefClassEntries::module, {Any("quon")}),
          class_entry(DefClassEntries::doc, {Any("Signal represents callback with multiple targets.")}),
          class_entry(DefClassEntries::example, {Any("C++"), Any(k_cpp)}),
          class_entry(DefClassEntries::example, {Any("JavaScript"), Any(k_js)}),
          class_entry(DefClassEntries::example, {Any("Python"), Any(k_py)}),
          class_entry(DefClassEntries::methods_override, {callable, script_method("call", &signal_call)}),
          class_entry(
              DefClassEntries::methods_override,
              {signal, script_method("connect", &signal_connect, nullptr, nullptr, {k_cpp, k_js, k_py}),
               script_method("disconnect", &signal_disconnect, nullptr, nullptr,
                             {k_disconnect_cpp, k_disconnect_js, k_disconnect_py}),
               script_method("disconnectAll", &signal_disconnect_all, nullptr, nullptr,
                             {k_all_cpp, k_all_js, k_all_py})}),
          class_entry(DefClassEntries::methods,
                      {script_method("__init__", &signal_init, "self, signature", nullptr,
                                     {"const Signal s;", "const s = quon.Signal( '(n: Integer)' )",
                                      "s = quon.Signal( '(n: Integer)' )"},
                                     false, {None::value()}),
                       script_method("swap", &signal_swap, "self, other", "Swaps slots between signals..")}),
          class_entry(
              DefClassEntries::properties_override,
              {callable, script_property<Signature>("signature", &signal_signature, nullptr),
               script_property<Type>("resultType", &signal_result_type, nullptr),
               script_property<Integer>("parameterCount", &signal_parameter_count, nullptr),
               script_property<Integer>("requiredParameterCount", &signal_required_parameter_count, nullptr),
               script_property<Boolean>("hasVariadicParameters", &signal_has_variadic, nullptr)}),
          class_entry(DefClassEntries::properties,
                      {script_property<Any>("connectedSlots", &signal_connected_slots,
                                            "Connected to the signal slots.",
                                            {k_slots_cpp, k_slots_js, k_slots_py})}),
          class_entry(DefClassEntries::fields,
                      {class_builder_base::field_entry(String("_signature"), SIGNATURE, Type()),
                       class_builder_base::field_entry(String("_slots"), SLOTS, Type())}),
      },
      false);
}

}  // namespace

Signal::Signal() : Any(Any(getClass()())) {}

Signal::Signal(Signature const& signature) : Any(Any(getClass()(signature))) {}

Union<None, Computed<None>, Error> Signal::connect(I_Callable<None> const& slot) const {
  using result = Union<None, Computed<None>, Error>;
  Any own = signature_of(*this);
  if (!own.empty() && !Signature(own).matches(slot))
    return result(Error(String("The slot doesn't match to the signal's signature.")));
  slots_of(*this)->append(slot);
  return result();
}

bool Signal::disconnect(I_Callable<None> const& slot) const {
  return slots_of(*this)->remove_one(slot);
}

void Signal::disconnectAll() const {
  slots_of(*this)->clear();
}

void Signal::swap(Signal const& other) const {
  if (other.same_object(*this)) return;
  slots_of(*this)->swap(*slots_of(other));
}

List<I_Callable<None>> Signal::connectedSlots() const {
  return List<I_Callable<None>>(slots_of(*this)->sliced(0));
}

Any Signal::emit(std::initializer_list<Any> arguments) const {
  return emit_items(*this, std::vector<Any>(arguments));
}

Union<Signal, None> Signal::cast(Any const& value) {
  return Union<Signal, None>(cast_to_class(value, getClass().object()));
}

Class_Generic const& Signal::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "Signal");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_signal_class();
  }();
  return cls;
}

Type const& Signal::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
