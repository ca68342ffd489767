#include "zshared/quon/definitions/interface_classes.h"

#include <atomic>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/deep_copy.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_boxed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/language_interface.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/text_conversion.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/runtime/warnings.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

namespace {

using internal::DefClassEntries;
using internal::object_value;
using internal::object_value_class;
using internal::object_value_instance;
using internal::ObjectType;

// Prototype links followed before a cast gives up.
constexpr int max_cast_steps = 256;

Any entry(std::initializer_list<Any> values) {
  internal::small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Any kind(DefClassEntries which) {
  return Any(static_cast<int>(which));
}

// An interface class defined once and findable by its name. A failure here is
// a fault of the library itself.
Class_Generic define_interface(std::initializer_list<Any> description) {
  Union<Class_Generic, Error> defined = defclass(List_Generic(entry(description)));
  if (defined.isError()) throw Error::cast(defined);
  Class_Generic cls(defined);
  internal::register_class(cls);
  return cls;
}

template <class T = String>
Any abstract_property(char const* name, char const* doc = nullptr) {
  internal::property_builder<T> builder{String(name)};
  if (doc) builder.doc(doc);
  return internal::class_builder_base::property_entry(builder);
}

// An abstract method with its parameter text and documentation.
Any abstract_method(char const* name, char const* signature, char const* doc) {
  I_Callable_Generic made = internal::method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String(name));
  made.object()->set_signature(String(signature));
  made.object()->set_doc(String(doc));
  return made;
}

bool derives(object_value_class const* cls, Class_Generic const& iface) {
  return cls && (cls == iface.object() || cls->is_ancestor(iface.object()));
}

bool instance_derives(Any const& v, Class_Generic const& iface) {
  return v.is_kind(ObjectType::INSTANCE) &&
         derives(static_cast<object_value_instance*>(v.get())->class_value(), iface);
}

// Whether the object, its class or one of its prototypes offers the property.
bool answers_property(Any const& value, meta_property_untyped key) {
  Any v = value;
  for (int step = 0; step < max_cast_steps && !v.empty(); ++step) {
    object_value* p = v.get();
    if (p->has_dynamic_properties() && !p->dynamic_property(key).empty()) return true;
    Class_Generic cls = class_of(v);
    if (!cls.empty() && cls.object()->find_property(key)) return true;
    if (!p->has_prototype()) return false;
    v = p->prototype();
  }
  return false;
}

// The first of the value, its wrappers' outcomes and its prototypes that
// `accepts` takes; empty when none does.
template <class F>
Any cast_along(Any const& value, F accepts) {
  Any v = value;
  for (int step = 0; step < max_cast_steps; ++step) {
    v = internal::unwrap(v);
    if (v.empty()) return Any();
    if (accepts(v)) return v;
    object_value* p = v.get();
    if (!p->has_prototype()) return Any();
    v = p->prototype();
  }
  return Any();
}

bool is_callable_or_class(Any const& v) {
  return v.is_kind(ObjectType::CALLABLE) || v.is_kind(ObjectType::CLASS);
}

String text_of(Any const& value) {
  if (value.empty() || value.is_kind(ObjectType::NONE) || internal::is_error_result(value)) return String();
  return internal::to_string(value);
}

// The property's value as text; empty when the object has none.
String property_text(Any const& object, char const* name) {
  meta_property_untyped key(name);
  if (!answers_property(object, key)) return String();
  return text_of(internal::unwrap(internal::property_value_impl(object, key)));
}

// ---- field copies, the interface's own clone and deepClone

Any field_copy(Any const& self, bool deep) {
  Any v = internal::unwrap(self);
  if (!v.is_kind(ObjectType::INSTANCE)) {
    if (deep && internal::is_cloneable(v)) return internal::deep_clone(v);
    return Error(String("Unable to copy child element: {}.").arg(v));
  }
  auto* source = static_cast<object_value_instance*>(v.get());
  object_value_class* cls = source->class_value();
  internal::deep_copy_guard guard(source);
  if (Error refused = guard.refusal(); refused.hasError()) return refused;
  object_value_instance* copy = object_value_instance::create(cls);
  if (!copy) throw std::bad_alloc();
  Any made(internal::instance_ptr{copy});
  for (unsigned slot = 0; slot < cls->fields_count(); ++slot) {
    Any item = source->raw_field_unsafe(slot);
    if (deep && !item.empty() && I_Immutable::cast(item).empty() && internal::is_cloneable(item)) {
      item = internal::deep_clone(item);
      if (internal::is_error_result(item)) return item;
    }
    copy->set_raw_field_unsafe(slot, std::move(item));
  }
  return made;
}

Any clone_fields(std::span<Any const> args) {
  return field_copy(args[0], false);
}

Any deep_clone_fields(std::span<Any const> args) {
  return field_copy(args[0], true);
}

Error invalid_object() {
  return Error(String("The object is invalid."));
}

// The instance behind the value (computed values evaluated, weak references
// resolved), or null.
object_value_instance* instance_behind(Any const& value, Any& held) {
  held = internal::unwrap(value);
  return held.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(held.get()) : nullptr;
}

// The slots copied as they are.
Any share_fields(Any const& obj, bool persistent_only) {
  Any held;
  object_value_instance* source = instance_behind(obj, held);
  if (!source) return invalid_object();
  object_value_class* cls = source->class_value();
  object_value_instance* copy = object_value_instance::create(cls);
  if (!copy) throw std::bad_alloc();
  Any made(internal::instance_ptr{copy});
  std::vector<internal::field_info> const& fields = cls->fields();
  for (unsigned slot = 0; slot < cls->fields_count(); ++slot) {
    if (persistent_only && (slot >= fields.size() || !cls->fields_persistent().count(fields[slot].key)))
      continue;
    copy->set_raw_field_unsafe(slot, source->raw_field_unsafe(slot));  // the read takes the source's lock
  }
  return made;
}

// Each field read, skipped when it holds nothing, else cloned or deep-cloned;
// the new instance is made once every field is copied.
Any walk_fields(Any const& obj, bool persistent_only, bool deep, char const* refusal) {
  Any held;
  object_value_instance* source = instance_behind(obj, held);
  if (!source) return invalid_object();
  object_value_class* cls = source->class_value();
  internal::deep_copy_guard guard(source);
  if (Error refused = guard.refusal(); refused.hasError()) return refused;
  std::vector<std::pair<unsigned, Any>> kept;
  auto copy_field = [&](meta_field_untyped key) -> Any {
    int slot = cls->find_field(key);
    if (slot < 0) return Error(String("Field '{}' of '{}' is not reachable!").arg(key.name(), held));
    Any value(held.fieldValue(key));
    if (internal::is_error_result(value)) return value;
    Any plain = internal::unwrap(value);
    if (plain.empty() || plain.is_kind(ObjectType::NONE)) return Any();
    Union<I_Cloneable, None> cloneable = I_Cloneable::cast(plain);
    if (cloneable.empty()) return Error(String(refusal).arg(key.name(), held, plain));
    I_Cloneable item(static_cast<Any const&>(cloneable));
    Any copy = deep ? item.deepClone() : item.clone();
    if (internal::is_error_result(copy)) return copy;
    kept.emplace_back(static_cast<unsigned>(slot), std::move(copy));
    return Any();
  };
  if (persistent_only) {
    for (meta_field_untyped const& key : cls->fields_persistent())
      if (Any failed = copy_field(key); !failed.empty()) return failed;
  } else {
    for (internal::field_info const& field : cls->fields())
      if (Any failed = copy_field(field.key); !failed.empty()) return failed;
  }
  object_value_instance* copy = object_value_instance::create(cls);
  if (!copy) throw std::bad_alloc();
  Any made(internal::instance_ptr{copy});
  for (auto& [slot, value] : kept) copy->set_raw_field_unsafe(slot, std::move(value));
  return made;
}

char const* const k_not_cloneable = "Field '{}' of '{}' is not cloneable: {}.";
char const* const k_not_copyable = "Field '{}' of '{}' is not copyable: {}.";

// The six field copies as the interface's static methods.
struct field_default {
  char const* name;
  I_Cloneable::Result (*copy)(Any const&);
  char const* doc;
};
field_default const k_field_defaults[] = {
    {"deepClonePersistentFields", &I_Cloneable::deepClonePersistentFields,
     "Default implementation to create new instances with deep copied persistent fields."},
    {"deepCloneFields", &I_Cloneable::deepCloneFields,
     "Default implementation to create new instances with deep copied fields."},
    {"copyPersistentFields", &I_Cloneable::copyPersistentFields,
     "Default implementation to create new instances with copied persistent fields, but without calling "
     "'clone' on child objects."},
    {"copyFields", &I_Cloneable::copyFields,
     "Default implementation to create new instances with copied fields, but without calling 'clone' on "
     "child objects."},
    {"clonePersistentFields", &I_Cloneable::clonePersistentFields,
     "Default implementation to create new instances with copied persistent fields."},
    {"cloneFields", &I_Cloneable::cloneFields,
     "Default implementation to create new instances with copied fields."},
};

template <std::size_t N>
Any call_field_default(std::span<Any const> args) {
  return k_field_defaults[N].copy(args.empty() ? Any() : args[0]);
}

template <std::size_t... N>
std::vector<I_Callable_Generic> make_field_defaults(std::index_sequence<N...>) {
  std::vector<I_Callable_Generic> made;
  (made.push_back(internal::make_native_function(k_field_defaults[N].name, call_field_default<N>, "obj")),
   ...);
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i].object()->set_doc(String(k_field_defaults[i].doc));
    made[i].object()->set_independent(true);
    made[i].object()->set_importance(10);  // INTERNAL
  }
  return made;
}

// Made once: a class that binds one of them is never warned about.
std::vector<I_Callable_Generic> const& field_defaults() {
  static std::vector<I_Callable_Generic> const made =
      make_field_defaults(std::make_index_sequence<std::size(k_field_defaults)>());
  return made;
}

bool is_field_default(I_Callable_Generic const& fn) {
  for (I_Callable_Generic const& d : field_defaults())
    if (fn.same_object(d)) return true;
  return false;
}

I_Callable_Generic const& clone_method() {
  static I_Callable_Generic const fn = [] {
    I_Callable_Generic made = internal::make_native_function("clone", clone_fields, "self");
    made.object()->set_doc(String("Creates a copy that shares the values of its fields."));
    return made;
  }();
  return fn;
}

I_Callable_Generic const& deep_clone_method() {
  static I_Callable_Generic const fn = [] {
    I_Callable_Generic made = internal::make_native_function("deepClone", deep_clone_fields, "self");
    made.object()->set_doc(String("Creates a copy whose field values are copied as well."));
    return made;
  }();
  return fn;
}

// Warns about a class whose clone or deepClone comes unchanged from another
// class, unless that is the interface's own field copy.
Any cloneable_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  Class_Generic cls(cast);
  cls.object()->set_cast_mask_flag(internal::cast_bits::CLONEABLE);
  // An abstract class leaves its copies to the classes below it.
  if (cls.object()->is_abstract()) return None::value();
  struct check {
    WarningID id;
    char const* method;
    I_Callable_Generic const& own;
    char const* text;
  };
  check const checks[] = {
      {WarningID::CLASS_CLONE_NOT_OVERRIDDEN, "clone", clone_method(),
       "[{}] Need to override the 'clone' method defined into '{}'."},
      {WarningID::CLASS_DEEP_CLONE_NOT_OVERRIDDEN, "deepClone", deep_clone_method(),
       "[{}] Need to override the 'deepClone' method defined into '{}'."},
  };
  for (check const& c : checks) {
    if (!is_warning_enabled(c.id)) continue;
    meta_method_untyped key(c.method);
    I_Callable_Generic const* fn = cls.object()->find_method(key);
    if (!fn || fn->empty() || fn->same_object(c.own) || is_field_default(*fn)) continue;
    object_value_class* defining = cls.object()->defining_class_of_method(key);
    if (!defining || defining == cls.object() || defining == cls.object()->parent_generic()) continue;
    if (fn->object()->has_annotation(String("ignoreWarnings"))) continue;
    String text = String(c.text).arg(cls.name(), defining->name());
    if (is_warning_enabled(WarningID::WARNING_IS_ERROR)) return Error(text);
    log_warning(text);
  }
  return None::value();
}

// The documentation rank of the marker interfaces (SECONDARY).
constexpr int k_marker_importance = 20;

// The marker interfaces' validators give every class that has the marker
// among its ancestors the marker's bit.
Any mark_class(std::span<Any const> args, uint64_t bit) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cast.empty()) Class_Generic(cast).object()->set_cast_mask_flag(bit);
  return None::value();
}
Any immutable_validator(std::span<Any const> args) {
  return mark_class(args, internal::cast_bits::IMMUTABLE);
}
Any runtime_only_validator(std::span<Any const> args) {
  return mark_class(args, internal::cast_bits::RUNTIME_ONLY);
}
Any has_name_validator(std::span<Any const> args) {
  return mark_class(args, internal::cast_bits::HAS_NAME);
}

// ---- attaching the built-in classes' interfaces

std::atomic<bool> g_attached{false};
thread_local bool t_attaching = false;

void attach_all() {
  using internal::builtin;
  using internal::builtin_class;
  Class_Generic const& immutable = I_Immutable::getClass();
  Class_Generic const& runtime_only = I_RuntimeOnly::getClass();
  Class_Generic const& has_name = I_HasName::getClass();
  Class_Generic const& has_doc = I_HasDoc::getClass();
  Class_Generic const& has_annotations = I_HasAnnotations::getClass();
  Class_Generic const& cloneable = I_Cloneable::getClass();
  Class_Generic const& callable = I_Callable_Generic::getClass();
  struct row {
    builtin which;
    std::initializer_list<Class_Generic const*> parents;
  };
  row const rows[] = {
      {builtin::CLASS, {&has_doc, &has_name, &callable, &immutable}},
      {builtin::TYPE, {&has_annotations, &has_doc, &has_name, &immutable, &runtime_only}},
      {builtin::TYPE_VARIABLE, {&has_name}},
      {builtin::UNDEFINED, {&immutable}},
      {builtin::ERROR, {&immutable, &runtime_only}},
      {builtin::PROPERTY, {&runtime_only, &cloneable, &has_annotations, &has_doc}},
      {builtin::FIELD, {&has_annotations, &has_doc, &runtime_only}},
      {builtin::PARAMETER, {&has_doc, &has_name, &runtime_only}},
      {builtin::SIGNATURE, {&cloneable, &immutable, &runtime_only}},
      {builtin::ELLIPSIS, {&cloneable}},
  };
  for (row const& r : rows)
    for (Class_Generic const* parent : r.parents) internal::attach_interface(builtin_class(r.which), *parent);
}

}  // namespace

// ---- the interface classes

Class_Generic const& I_Immutable::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_Immutable");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface(
        {Any("I_Immutable"), entry({kind(DefClassEntries::doc), Any("Base class for immutable objects.")}),
         entry({kind(DefClassEntries::importance), Any(k_marker_importance)}),
         entry({kind(DefClassEntries::validator),
                internal::make_native_function("I_Immutable validator", immutable_validator, "cls")})});
  }();
  return cls;
}

Class_Generic const& I_RuntimeOnly::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_RuntimeOnly");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface(
        {Any("I_RuntimeOnly"),
         entry({kind(DefClassEntries::doc),
                Any("Base class for objects that must not to be saved into a storage.\n"
                    "For example, that can be wrapper around of native pointer.")}),
         entry({kind(DefClassEntries::importance), Any(k_marker_importance)}),
         entry({kind(DefClassEntries::validator),
                internal::make_native_function("I_RuntimeOnly validator", runtime_only_validator, "cls")})});
  }();
  return cls;
}

Class_Generic const& I_HasName::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_HasName");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface(
        {Any("I_HasName"), entry({kind(DefClassEntries::abstract)}),
         entry({kind(DefClassEntries::doc), Any("Objects with names.")}),
         entry({kind(DefClassEntries::validator),
                internal::make_native_function("I_HasName validator", has_name_validator, "cls")}),
         entry({kind(DefClassEntries::properties_abstract), abstract_property("name", "Object name.")})});
  }();
  return cls;
}

Class_Generic const& I_HasDoc::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_HasDoc");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface({Any("I_HasDoc"), entry({kind(DefClassEntries::abstract)}),
                             entry({kind(DefClassEntries::doc), Any("Objects with documentation.")}),
                             entry({kind(DefClassEntries::properties_abstract),
                                    abstract_property("doc", "Object description.")})});
  }();
  return cls;
}

namespace {
Any has_code_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cast.empty())
    Class_Generic(static_cast<Any const&>(cast)).object()->set_cast_mask_flag(internal::cast_bits::HAS_CODE);
  return None::value();
}
}  // namespace

Class_Generic const& I_HasCode::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_HasCode");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface(
        {Any("I_HasCode"), entry({kind(DefClassEntries::abstract)}),
         entry({kind(DefClassEntries::doc), Any("Interface for object created from a source code.")}),
         entry({kind(DefClassEntries::validator),
                internal::make_native_function("I_HasCode validator", has_code_validator, "cls")}),
         entry({kind(DefClassEntries::properties_abstract), abstract_property("code", "The entity's code."),
                abstract_property<Any>("language", "Implementation language."),
                abstract_property("languageName", "Implementation language name.")})});
  }();
  return cls;
}

Type const& I_HasCode::getType() {
  static Type const type{getClass()};
  return type;
}

Class_Generic const& I_HasAnnotations::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_HasAnnotations");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface(
        {Any("I_HasAnnotations"), entry({kind(DefClassEntries::abstract)}),
         entry({kind(DefClassEntries::doc), Any("Objects with annotations.")}),
         entry({kind(DefClassEntries::methods_abstract),
                abstract_method("annotationValue", "( self: @Self, name: String ) -> Any",
                                "Returns annotation value by name, if any."),
                abstract_method("hasAnnotation", "( self: @Self, name: String ) -> Boolean",
                                "Returns TRUE if annotation with this name exists."),
                abstract_method("removeAnnotation", "( self: @Self, name: String )",
                                "Removes annotation by name."),
                abstract_method("setAnnotation", "( self: @Self, name: String, value: Any )",
                                "Adds or replaces annotation value by name.")}),
         entry({kind(DefClassEntries::properties_abstract),
                abstract_property<Any>("annotations", "Annotation values keyed by annotation name.")})});
  }();
  return cls;
}

Class_Generic const& I_Cloneable::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_Cloneable");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return define_interface(
        {Any("I_Cloneable"),
         entry({kind(DefClassEntries::doc), Any("Interface for objects that can be cloned.\n\n**C++**\nIt's "
                                                "good idea to add 'copy' and 'deepClone' "
                                                "methods with specialized result type in nested classes.")}),
         entry({kind(DefClassEntries::methods), clone_method(), deep_clone_method()}),
         entry({kind(DefClassEntries::methods), field_defaults()[0], field_defaults()[1], field_defaults()[2],
                field_defaults()[3], field_defaults()[4], field_defaults()[5]}),
         entry({kind(DefClassEntries::validator),
                internal::make_native_function("I_Cloneable validator", cloneable_validator, "cls")})});
  }();
  return cls;
}

// ---- the interface of signals

namespace {

// The member of that name called on the value, or the method-not-found
// Error; a member declaring a result other than `wanted` counts as missing.
Any call_member(Any const& value, char const* name, std::initializer_list<Any> arguments,
                Type const* wanted = nullptr) {
  Any v = internal::unwrap(value);
  Union<I_Callable_Generic, None> method = method_of(v, meta_method_untyped(name));
  if (method.empty()) return internal::helpers::error_method_not_found(String(name), v);
  I_Callable_Generic fn(static_cast<Any const&>(method));
  if (!internal::member_result_fits(fn, wanted))
    return internal::helpers::error_method_not_found(String(name), v);
  internal::small_vector<Any, 6> items;
  if (!fn.isIndependent()) items.push_back(v);
  for (Any const& a : arguments) items.push_back(a);
  return fn.callWithSpan(items);
}

void signal_emit(I_Signal self, Ellipsis_Generic arguments) {
  // What the call answers, a failure included, is the slots' affair.
  static_cast<void>(call_member(self, "call", {arguments}));
}

Class_Generic build_signal_interface() {
  Class_Generic const& callable = I_Callable<None>::getClass();
  return define_interface(
      {Any("I_Signal"), entry({kind(DefClassEntries::abstract)}),
       entry({kind(DefClassEntries::extends), callable}),
       entry({kind(DefClassEntries::doc), Any("Base class for signals.")}),
       entry({kind(DefClassEntries::methods),
              internal::describe_method(internal::make_closure(&signal_emit, String("emit")),
                                        "( self: @Self, args...: Any )",
                                        "Emits the signal with the given arguments.")}),
       entry({kind(DefClassEntries::methods_abstract),
              abstract_method("connect", "( self: @Self, slot: I_Callable )",
                              "Connects the slot to the signal."),
              abstract_method("disconnect", "( self: @Self, slot: I_Callable ) -> Boolean",
                              "Disconnects the slot from the signal."),
              abstract_method("disconnectAll", "( self: @Self )", "Disconnect all connected slots.")})});
}

}  // namespace

Class_Generic const& I_Signal::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "I_Signal");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    return build_signal_interface();
  }();
  return cls;
}

Type const& I_Signal::getType() {
  static Type const type{getClass()};
  return type;
}

Union<I_Signal, None> I_Signal::cast(Any const& value) {
  Any found = internal::cast_to_class(value, getClass().object());
  return found.empty() ? Union<I_Signal, None>() : Union<I_Signal, None>(found);
}

Union<None, Computed<None>, Error> I_Signal::connect(I_Callable<None> const& slot) const {
  return Union<None, Computed<None>, Error>(call_member(*this, "connect", {slot}, &None::getType()));
}

bool I_Signal::disconnect(I_Callable<None> const& slot) const {
  Any answer = internal::unwrap(call_member(*this, "disconnect", {slot}, &Boolean::getType()));
  return answer.is_kind(ObjectType::BOOLEAN) && Boolean(answer).value();
}

void I_Signal::disconnectAll() const {
  static_cast<void>(call_member(*this, "disconnectAll", {}, &None::getType()));
}

// ---- casts and operations

Union<I_HasName, None> I_HasName::cast(Any const& value) {
  static meta_property_untyped const key("name");
  Class_Generic const& iface = getClass();
  Any found = cast_along(value, [&](Any const& v) {
    return is_callable_or_class(v) || instance_derives(v, iface) || answers_property(v, key);
  });
  return found.empty() ? Union<I_HasName, None>() : Union<I_HasName, None>(found);
}

String I_HasName::name() const {
  Any v = internal::unwrap(*this);
  if (v.is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(v.get())->name();
  if (v.is_kind(ObjectType::CALLABLE)) return static_cast<internal::object_value_callable*>(v.get())->name();
  if (v.empty()) return String();
  return property_text(v, "name");
}

Union<I_HasDoc, None> I_HasDoc::cast(Any const& value) {
  static meta_property_untyped const key("doc");
  Class_Generic const& iface = getClass();
  Any found = cast_along(value, [&](Any const& v) {
    return is_callable_or_class(v) || instance_derives(v, iface) ||
           (v.get()->has_dynamic_properties() && !v.get()->dynamic_property(key).empty());
  });
  return found.empty() ? Union<I_HasDoc, None>() : Union<I_HasDoc, None>(found);
}

String I_HasDoc::doc() const {
  Any v = internal::unwrap(*this);
  if (v.is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(v.get())->doc();
  if (v.is_kind(ObjectType::CALLABLE))
    return text_of(static_cast<internal::object_value_callable*>(v.get())->doc());
  if (v.empty()) return String();
  return property_text(v, "doc");
}

Union<I_HasCode, None> I_HasCode::cast(Any const& value) {
  static meta_property_untyped const key("code");
  Any found = cast_along(value, [&](Any const& v) {
    if (v.is_kind(ObjectType::CALLABLE)) return true;
    if (v.is_kind(ObjectType::INSTANCE) &&
        (static_cast<object_value_instance*>(v.get())->class_value()->cast_mask() &
         internal::cast_bits::HAS_CODE))
      return true;
    return answers_property(v, key);
  });
  return found.empty() ? Union<I_HasCode, None>() : Union<I_HasCode, None>(found);
}

String I_HasCode::code() const {
  Any v = internal::unwrap(*this);
  if (v.empty()) return String();
  return property_text(v, "code");
}

String I_HasCode::languageName() const {
  Any v = internal::unwrap(*this);
  if (v.empty()) return String();
  return property_text(v, "languageName");
}

Any I_HasCode::language() const {
  static meta_property_untyped const key("language");
  Any v = internal::unwrap(*this);
  if (v.empty() || !answers_property(v, key)) return None::value();
  Any found = internal::unwrap(internal::property_value_impl(v, key));
  // Only a language object is a language; a name, a failure or any other
  // value is none.
  Union<I_Language, None> language = I_Language::cast(found);
  return language.empty() ? Any(None::value()) : Any(language);
}

meta_property_untyped const& I_HasAnnotations::annotations_key() {
  static meta_property_untyped const key("annotations");
  return key;
}

Union<I_HasAnnotations, None> I_HasAnnotations::cast(Any const& value) {
  Class_Generic const& iface = getClass();
  Any found =
      cast_along(value, [&](Any const& v) { return is_callable_or_class(v) || instance_derives(v, iface); });
  return found.empty() ? Union<I_HasAnnotations, None>() : Union<I_HasAnnotations, None>(found);
}

void I_HasAnnotations::setAnnotation(String const& name, Any const& value) const {
  Any v = internal::unwrap(*this);
  if (v.empty()) return;
  if (v.is_kind(ObjectType::CLASS)) {
    if (name.length() == 0) return;
    static_cast<object_value_class*>(v.get())->set_annotation(name, value);
    property_changed(v, annotations_key());
    return;
  }
  if (v.is_kind(ObjectType::CALLABLE)) {
    if (name.length() == 0) return;
    static_cast<internal::object_value_callable*>(v.get())->set_annotation(name, value);
    return;
  }
  Union<I_Callable_Generic, None> method = method_of(v, meta_method_untyped("setAnnotation"));
  if (method.empty()) return;
  I_Callable_Generic fn(method);
  Any result = fn.isIndependent() ? fn(Any(name), value) : fn(v, Any(name), value);
  if (Error error = Error::cast(internal::unwrap(result)); error.hasError()) throw error;
}

HashMap_Generic I_HasAnnotations::annotations() const {
  Any v = internal::unwrap(*this);
  if (v.is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(v.get())->annotations();
  if (v.is_kind(ObjectType::CALLABLE))
    return static_cast<internal::object_value_callable*>(v.get())->annotations();
  if (v.empty() || !answers_property(v, annotations_key())) return HashMap_Generic();
  Any map = internal::unwrap(internal::property_value_impl(v, annotations_key()));
  return map.is_kind(ObjectType::HASH_MAP) ? HashMap_Generic(map) : HashMap_Generic();
}

Union<Any, None> I_HasAnnotations::annotationValue(String const& name) const {
  Any v = internal::unwrap(*this);
  if (v.is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(v.get())->annotation_value(name);
  if (v.is_kind(ObjectType::CALLABLE))
    return static_cast<internal::object_value_callable*>(v.get())->annotation_value(name);
  Any got = internal::unwrap(
      internal::call_interface_member(v, internal::raw_method::ANNOTATION_VALUE, "annotationValue", {name}));
  if (got.empty() || got.is_kind(ObjectType::NONE)) return Union<Any, None>();
  return Union<Any, None>(got);
}

bool I_HasAnnotations::hasAnnotation(String const& name) const {
  Any v = internal::unwrap(*this);
  if (v.is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(v.get())->has_annotation(name);
  if (v.is_kind(ObjectType::CALLABLE))
    return static_cast<internal::object_value_callable*>(v.get())->has_annotation(name);
  Any got = internal::unwrap(internal::call_interface_member(v, internal::raw_method::HAS_ANNOTATION,
                                                             "hasAnnotation", {name}, &Boolean::getType()));
  return got.is_kind(ObjectType::BOOLEAN) && Boolean(got).value();
}

void I_HasAnnotations::removeAnnotation(String const& name) const {
  Any v = internal::unwrap(*this);
  if (v.is_kind(ObjectType::CLASS)) {
    Class_Generic(v).removeAnnotation(name);
    property_changed(v, annotations_key());
    return;
  }
  if (v.is_kind(ObjectType::CALLABLE)) {
    static_cast<internal::object_value_callable*>(v.get())->remove_annotation(name);
    return;
  }
  // What the member answers, a missing member included, is its own affair.
  static_cast<void>(internal::call_interface_member(v, internal::raw_method::REMOVE_ANNOTATION,
                                                    "removeAnnotation", {name}));
}

Union<I_Cloneable, None> I_Cloneable::cast(Any const& value) {
  Any v = internal::unwrap(value);
  // An instance conforms by its class's mark, which the interface's
  // validator sets on every class that implements cloning.
  if (v.is_kind(ObjectType::INSTANCE)) {
    Class_Generic cls = static_cast<object_value_instance*>(v.get())->effective_class_value();
    if (cls.empty() || (cls.object()->cast_mask() & internal::cast_bits::CLONEABLE) == 0)
      return Union<I_Cloneable, None>();
    return Union<I_Cloneable, None>(v);
  }
  // A box answers as its native type was registered: copyable or not.
  if (v.is_kind(ObjectType::BOXED))
    return internal::boxed_has_cast_bit(v, internal::cast_bits::CLONEABLE) ? Union<I_Cloneable, None>(v)
                                                                           : Union<I_Cloneable, None>();
  if (!internal::is_cloneable(v)) return Union<I_Cloneable, None>();
  return Union<I_Cloneable, None>(v);
}

namespace {

// A new container of the same kind holding the same items.
Any shallow_copy(Any const& v) {
  object_value* p = v.get();
  switch (p->type()) {
    case ObjectType::LIST:
      return static_cast<internal::object_value_list*>(p)->copy();
    case ObjectType::HASH_MAP:
      return static_cast<internal::object_value_hash_map*>(p)->copy();
    case ObjectType::HASH_SET:
      return static_cast<internal::object_value_hash_set*>(p)->copy();
    default:
      return static_cast<internal::object_value_tuple*>(p)->copy();
  }
}

// One copy of the value by its kind, shallow or deep. The handle's object is
// taken as it is: a computed value or a reference is no value to copy.
Any copy_by_kind(Any const& v, bool deep) {
  object_value* p = v.get();
  if (!p) return invalid_object();
  switch (p->type()) {
    case ObjectType::BOOLEAN:
    case ObjectType::BYTE_ARRAY:
    case ObjectType::FLOAT:
    case ObjectType::INTEGER:
    case ObjectType::STRING:
      return v;
    case ObjectType::CLASS:
      return deep ? Any(invalid_object()) : v;
    case ObjectType::CALLABLE: {
      internal::object_value_callable* copy = static_cast<internal::object_value_callable*>(p)->clone();
      return copy ? Any(internal::instance_ptr{copy}) : Any(invalid_object());
    }
    case ObjectType::LIST:
    case ObjectType::HASH_MAP:
    case ObjectType::HASH_SET:
      return deep ? internal::deep_clone(v) : shallow_copy(v);
    case ObjectType::TUPLE:
      // A variadic pack is its own copy, as the pack class's clone says.
      if (!deep && dynamic_cast<internal::object_value_ellipsis*>(p)) return v;
      return deep ? internal::deep_clone(v) : shallow_copy(v);
    case ObjectType::INSTANCE: {
      internal::raw_method which = deep ? internal::raw_method::DEEP_CLONE : internal::raw_method::CLONE;
      return internal::unwrap(internal::call_interface_member(v, which, deep ? "deepClone" : "clone", {}));
    }
    case ObjectType::BOXED: {
      internal::object_value_boxed_base* copy =
          static_cast<internal::object_value_boxed_base*>(p)->clone_box();
      if (copy) return Any(internal::instance_ptr{copy});
      return Error(
          String(deep ? "Unable to copy the object: {}." : "Unable to clone the object: {}.").arg(v));
    }
    default:
      return invalid_object();
  }
}

}  // namespace

I_Cloneable::Result I_Cloneable::clone() const {
  return copy_by_kind(*this, false);
}

I_Cloneable::Result I_Cloneable::copyFields(Any const& obj) {
  return share_fields(obj, false);
}
I_Cloneable::Result I_Cloneable::copyPersistentFields(Any const& obj) {
  return share_fields(obj, true);
}
I_Cloneable::Result I_Cloneable::cloneFields(Any const& obj) {
  return walk_fields(obj, false, false, k_not_cloneable);
}
I_Cloneable::Result I_Cloneable::clonePersistentFields(Any const& obj) {
  return walk_fields(obj, true, false, k_not_copyable);
}
I_Cloneable::Result I_Cloneable::deepCloneFields(Any const& obj) {
  return walk_fields(obj, false, true, k_not_copyable);
}
I_Cloneable::Result I_Cloneable::deepClonePersistentFields(Any const& obj) {
  return walk_fields(obj, true, true, k_not_copyable);
}

I_Cloneable::Result I_Cloneable::deepClone() const {
  return copy_by_kind(*this, true);
}

namespace internal {

void attach_interface(object_value_class* cls, Class_Generic const& iface) {
  if (!cls || iface.empty() || cls == iface.object() || cls->is_ancestor(iface.object())) return;
  cls->add_parent_unsafe(iface);
  iface.object()->add_child(cls);
  cls->update_from_parent(iface.object());
  // Classes already derived from `cls` take the new ancestors as well.
  small_vector<Any, 6> children = cls->children();
  for (Any const& child : children)
    if (!child.empty()) static_cast<object_value_class*>(child.get())->update_from_parent(cls);
}

Class_Generic instantiate_callable(Type const& result_type) {
  object_value_class::type_arguments arguments;
  arguments.push_back(result_type);
  Any made = unwrap(I_Callable_Generic::getClass().object()->instantiate(std::move(arguments)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}

bool builtin_interfaces_attached() noexcept {
  return g_attached.load(std::memory_order_acquire);
}

void ensure_builtin_interfaces() {
  if (g_attached.load(std::memory_order_acquire) || t_attaching) return;
  static std::mutex attach_lock;
  std::lock_guard<std::mutex> guard(attach_lock);
  if (g_attached.load(std::memory_order_relaxed)) return;
  struct attaching_scope {
    attaching_scope() noexcept { t_attaching = true; }
    ~attaching_scope() { t_attaching = false; }
    attaching_scope(attaching_scope const&) = delete;
    attaching_scope& operator=(attaching_scope const&) = delete;
  } scope;
  attach_all();
  g_attached.store(true, std::memory_order_release);
}

}  // namespace internal
}  // namespace quon
