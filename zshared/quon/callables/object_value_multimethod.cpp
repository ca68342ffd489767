#include "zshared/quon/callables/object_value_multimethod.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

bool is_bad_argument(Any const& result) {
  Error error = Error::cast(result);
  return error.hasError() && kind_of(error, builtin_class_handle(builtin::BAD_ARGUMENT));
}

bool is_absent(Any const& value) {
  return value.empty() || value.is_kind(ObjectType::NONE);
}

Type union_of(Type const& a, Type const& b) {
  small_vector<Any, 6> parts;
  parts.push_back(a);
  parts.push_back(b);
  return Type::unionOf(List_Generic::create(std::move(parts)));
}

// What a rebuild needs of one overload: its parameter names and types, how
// many of them a call must give, and whether its parameter count is unknown
// (then its list says nothing about the counts it takes).
struct overload_shape {
  std::vector<String> names;
  std::vector<Type> types;
  std::size_t required = 0;
  bool open_ended = false;
};

overload_shape shape_of(I_Callable_Generic const& f) {
  overload_shape shape;
  object_value_callable* fn = f.object();
  if (!fn) return shape;
  shape.open_ended = fn->parameter_count() < 0;
  try {
    Signature sig = fn->signature();
    for (Any const& p : sig.parameter_items()) {
      Parameter parameter(p);
      shape.names.push_back(parameter.name());
      shape.types.push_back(parameter.type());
    }
    shape.required = static_cast<std::size_t>(std::max(0, sig.requiredParameterCount()));
    return shape;
  } catch (...) {
    // A stored signature that disagrees with the overload's own types: the
    // set falls back to the types the overload generates, unnamed.
  }
  std::vector<Type> generated = fn->generate_signature(nullptr);
  shape.types.assign(generated.begin() + (generated.empty() ? 0 : 1), generated.end());
  shape.names.assign(shape.types.size(), String());
  shape.required = std::min<std::size_t>(fn->required_parameter_count(), shape.types.size());
  return shape;
}

// The type an argument at one position must match; empty when every value
// passes, so that the dispatch skips the test.
Type check_of(Type const& t) {
  if (t.empty() || t.isAny() || t.isUntyped() || t.isTypeVariable()) return Type();
  return t;
}

bool passes(std::vector<Type> const& checks, std::span<Any const> args) {
  for (std::size_t i = 0; i < checks.size() && i < args.size(); ++i)
    if (!checks[i].empty() && !checks[i].matches(args[i])) return false;
  return true;
}

}  // namespace

object_value_multimethod::object_value_multimethod(Union<Type, None> result_type) noexcept {
  if (!result_type.empty()) m_data.result_type = Type(static_cast<Any const&>(result_type));
}

object_value_multimethod::~object_value_multimethod() = default;

// ---- handing values down ------------------------------------------------------

void object_value_multimethod::update_child_defaults(Any const& function, std::vector<Any> const& defaults) {
  if (!function.is_kind(ObjectType::CALLABLE)) return;
  auto* fn = static_cast<object_value_callable*>(function.get());
  if (fn->defaults_count() == 0) fn->set_defaults(defaults);
}

void object_value_multimethod::update_child_doc(Any const& function, String const& doc) {
  if (function.is_kind(ObjectType::CALLABLE)) {
    auto* fn = static_cast<object_value_callable*>(function.get());
    if (is_absent(fn->doc())) fn->set_doc(doc);
    return;
  }
  // Another documented value takes the text through its own "doc" property.
  Union<I_HasDoc, None> documented = I_HasDoc::cast(function);
  if (documented.empty() || I_HasDoc(Any(documented)).doc().length() != 0) return;
  static meta_property_untyped const key("doc");
  Property property;
  if (Union<Property, None> own = function.get()->dynamic_property(key); !own.empty()) {
    property = Property(Any(own));
  } else if (Class_Generic cls = class_of(function); !cls.empty()) {
    if (Property const* found = cls.object()->find_property(key)) property = *found;
  }
  if (property.empty()) return;
  I_Callable_Generic setter = property.setter();
  if (setter.empty()) return;
  Any result = setter.isIndependent() ? setter(doc) : setter(function, doc);
  (void)result;  // a refusing setter leaves the overload as it was
}

void object_value_multimethod::update_child_declaring_context(Any const& function, Any const& context) {
  if (!function.is_kind(ObjectType::CALLABLE)) return;
  auto* fn = static_cast<object_value_callable*>(function.get());
  if (is_absent(fn->declaring_context())) fn->set_declaring_context(context);
}

void object_value_multimethod::update_child_signature(Any const& function, Any const& signature) {
  if (!function.is_kind(ObjectType::CALLABLE)) return;
  auto* fn = static_cast<object_value_callable*>(function.get());
  if (is_absent(fn->signature_stored())) fn->set_signature_stored_unsafe(signature);
}

// ---- adding -------------------------------------------------------------------

void object_value_multimethod::add_function(I_Callable_Generic const& function) {
  if (function.empty()) return;
  std::vector<Any> own_defaults;
  {
    data_lock_guard guard(data_spinlock());
    if (m_own_defaults) own_defaults = defaults_unsafe();
  }
  Any doc_value = doc();
  String doc_text = doc_value.is_kind(ObjectType::STRING) ? String(doc_value) : String();
  Any context = unwrap(declaring_context());
  Any stored = signature_stored();
  Any signature_text;
  if (stored.is_kind(ObjectType::STRING))
    signature_text = stored;
  else if (stored.is_kind(ObjectType::INSTANCE))
    signature_text = Signature(stored).toString();
  if (signature_text.is_kind(ObjectType::STRING) && String(signature_text).length() == 0)
    signature_text = Any();

  auto pass_down = [&](I_Callable_Generic const& g) {
    if (!own_defaults.empty()) update_child_defaults(g, own_defaults);
    if (doc_text.length() > 0) update_child_doc(g, doc_text);
    if (!is_absent(context)) update_child_declaring_context(g, context);
    if (!signature_text.empty()) update_child_signature(g, signature_text);
  };
  auto append_unique = [this](I_Callable_Generic const& g) {
    bool known = std::any_of(m_data.functions.begin(), m_data.functions.end(),
                             [&](I_Callable_Generic const& f) { return f.same_object(g); });
    if (!known && g.get() != this) m_data.functions.push_back(g);
  };
  auto refresh = [this] {
    std::vector<I_Callable_Generic> const& all = m_data.functions;
    set_independent(!all.empty() && std::all_of(all.begin(), all.end(), [](I_Callable_Generic const& f) {
      return f.isIndependent();
    }));
    m_data.valid = false;
    ++m_generation;
  };

  if (object_value_multimethod* other = as_overload_set(function)) {
    if (other == this) return;  // a set already holds its own overloads
    std::vector<I_Callable_Generic> incoming = other->functions();
    for (I_Callable_Generic const& g : incoming) pass_down(g);
    // Both locks in address order: a concurrent merge the other way round
    // waits instead of deadlocking.
    spinlock& first = std::less<>()(this, other) ? m_lock : other->m_lock;
    spinlock& second = std::less<>()(this, other) ? other->m_lock : m_lock;
    first.lock();
    second.lock();
    for (I_Callable_Generic const& g : incoming) append_unique(g);
    refresh();
    second.unlock();
    first.unlock();
    return;
  }
  pass_down(function);
  m_lock.lock();
  append_unique(function);
  refresh();
  m_lock.unlock();
}

std::vector<I_Callable_Generic> object_value_multimethod::functions() const {
  m_lock.lock();
  std::vector<I_Callable_Generic> copy = m_data.functions;
  m_lock.unlock();
  return copy;
}

std::size_t object_value_multimethod::size() const {
  m_lock.lock();
  std::size_t n = m_data.functions.size();
  m_lock.unlock();
  return n;
}

// ---- the dispatch data ----------------------------------------------------------

namespace {
// The set whose dispatch data this thread is building: an overload's
// signature that asks the same set meanwhile gets the data as it stands.
thread_local object_value_multimethod const* t_building = nullptr;
}  // namespace

void object_value_multimethod::ensure_data() const {
  if (t_building == this) return;
  struct building_scope {
    object_value_multimethod const* previous;
    explicit building_scope(object_value_multimethod const* set) noexcept : previous(t_building) {
      t_building = set;
    }
    ~building_scope() { t_building = previous; }
    building_scope(building_scope const&) = delete;
    building_scope& operator=(building_scope const&) = delete;
  } scope(this);
  for (;;) {
    multimethod_data built;
    uint64_t generation;
    m_lock.lock();
    if (m_data.valid) {
      m_lock.unlock();
      return;
    }
    built.functions = m_data.functions;
    generation = m_generation;
    m_lock.unlock();
    update_data(built);
    m_lock.lock();
    bool current = m_generation == generation;
    if (current && !m_data.valid) {
      built.result_type = m_data.result_type;
      m_data = std::move(built);
    }
    m_lock.unlock();
    if (current) return;
  }
}

void object_value_multimethod::update_data(multimethod_data& data) const {
  if (data.valid) return;
  data.candidates_by_count.clear();
  data.parameter_types.clear();
  data.names.clear();
  data.open_ended.clear();
  data.has_variadic = false;
  std::size_t shortest = std::numeric_limits<std::size_t>::max();
  for (I_Callable_Generic const& f : data.functions) {
    overload_shape shape = shape_of(f);
    if (f.object() && f.object()->has_variadic_parameters()) data.has_variadic = true;
    // A variadic overload is listed like any other: its variadic parameter is
    // one position, so it is a candidate only for counts within its list.
    if (shape.open_ended) data.open_ended.push_back(f);
    std::size_t len = shape.types.size();
    shortest = std::min(shortest, len);
    if (data.candidates_by_count.size() < len + 1) data.candidates_by_count.resize(len + 1);
    for (std::size_t p = 0; p < len; ++p) {
      if (p < data.parameter_types.size())
        data.parameter_types[p] = union_of(data.parameter_types[p], shape.types[p]);
      else
        data.parameter_types.push_back(shape.types[p]);
    }
    // A position this overload lacks is optional in the combined list.
    for (std::size_t p = len; p < data.parameter_types.size(); ++p)
      data.parameter_types[p] = union_of(data.parameter_types[p], None::getType());
    for (std::size_t n = std::min(shape.required, len); n <= len; ++n) {
      overload_candidate candidate{f, {}};
      for (std::size_t j = 0; j < n; ++j) candidate.checks.push_back(check_of(shape.types[j]));
      data.candidates_by_count[n].push_back(std::move(candidate));
    }
    if (data.names.size() < len) data.names.resize(len);
    for (std::size_t p = 0; p < len; ++p) {
      String name = shape.names[p];
      if (name.length() == 0) name = String(std::string_view("arg" + std::to_string(p + 1)));
      std::vector<String>& known = data.names[p];
      if (std::none_of(known.begin(), known.end(), [&](String const& k) { return k.u8() == name.u8(); }))
        known.push_back(std::move(name));
    }
  }
  if (!data.functions.empty()) {
    std::size_t optional =
        data.parameter_types.size() > shortest ? data.parameter_types.size() - shortest : 0;
    // The positions beyond the shortest overload may be left out: the set's
    // own defaults say so with empty values. These are derived, never handed
    // down to overloads.
    if (defaults_count() != optional) {
      const_cast<object_value_multimethod*>(this)->object_value_callable::set_defaults(
          std::vector<Any>(optional, Any()));
      data_lock_guard guard(data_spinlock());
      m_own_defaults = false;
    }
  }
  data.valid = true;
}

std::vector<Type> object_value_multimethod::generate_signature(std::vector<String>* names) const {
  std::vector<Type> types{result_type()};
  ensure_data();
  m_lock.lock();
  types.insert(types.end(), m_data.parameter_types.begin(), m_data.parameter_types.end());
  if (names) {
    for (std::vector<String> const& distinct : m_data.names) {
      std::string joined;
      for (String const& n : distinct) {
        if (!joined.empty()) joined += '_';
        joined += n.u8();
      }
      names->push_back(String(std::string_view(joined)));
    }
  }
  m_lock.unlock();
  return types;
}

bool object_value_multimethod::has_variadic_parameters() const {
  ensure_data();
  m_lock.lock();
  bool variadic = m_data.has_variadic;
  m_lock.unlock();
  return variadic;
}

int object_value_multimethod::parameter_count() const {
  ensure_data();
  m_lock.lock();
  int count = static_cast<int>(m_data.parameter_types.size());
  m_lock.unlock();
  return count;
}

// Once derived from the overloads the result type is kept: a later overload
// must conform to it rather than widen it.
Type object_value_multimethod::result_type() const {
  m_lock.lock();
  if (!m_data.result_type.empty()) {
    Type kept = m_data.result_type;
    m_lock.unlock();
    return kept;
  }
  std::vector<I_Callable_Generic> overloads = m_data.functions;
  m_lock.unlock();
  if (overloads.empty()) return Any::getType();
  small_vector<Any, 6> parts;
  for (I_Callable_Generic const& f : overloads) parts.push_back(f.resultType());
  Type made = parts.size() == 1 ? Type(parts[0]) : Type::unionOf(List_Generic::create(std::move(parts)));
  m_lock.lock();
  if (m_data.result_type.empty()) m_data.result_type = made;
  Type kept = m_data.result_type;
  m_lock.unlock();
  return kept;
}

// ---- setters that reach the overloads -------------------------------------------

void object_value_multimethod::set_defaults(std::vector<Any> defaults) {
  std::vector<Any> copy = defaults;
  object_value_callable::set_defaults(std::move(defaults));
  {
    data_lock_guard guard(data_spinlock());
    m_own_defaults = !copy.empty();
  }
  if (copy.empty()) return;
  for (I_Callable_Generic const& f : functions()) update_child_defaults(f, copy);
}

void object_value_multimethod::set_doc(Any doc) {
  object_value_callable::set_doc(doc);
  if (!doc.is_kind(ObjectType::STRING) || String(doc).length() == 0) return;
  for (I_Callable_Generic const& f : functions()) update_child_doc(f, String(doc));
}

void object_value_multimethod::set_declaring_context(Any context) {
  object_value_callable::set_declaring_context(context);
  Any resolved = unwrap(context);
  if (is_absent(resolved)) return;
  m_lock.lock();
  for (I_Callable_Generic const& f : m_data.functions) update_child_declaring_context(f, resolved);
  m_lock.unlock();
}

void object_value_multimethod::set_declaring_context_unsafe(Any context) {
  object_value_callable::set_declaring_context_unsafe(context);
  Any resolved = unwrap(context);
  if (is_absent(resolved)) return;
  m_lock.lock();
  for (I_Callable_Generic const& f : m_data.functions) update_child_declaring_context(f, resolved);
  m_lock.unlock();
}

void object_value_multimethod::set_signature_stored_unsafe(Any signature) {
  object_value_callable::set_signature_stored_unsafe(signature);
  if (is_absent(signature)) return;
  m_lock.lock();
  for (I_Callable_Generic const& f : m_data.functions) update_child_signature(f, signature);
  m_lock.unlock();
}

object_value_callable* object_value_multimethod::clone() const {
  auto* copy = new object_value_multimethod();
  with_state_of_this(copy);
  m_lock.lock();
  copy->m_data = m_data;
  m_lock.unlock();
  {
    data_lock_guard guard(data_spinlock());
    copy->m_own_defaults = m_own_defaults;
  }
  copy->set_independent(is_independent());
  return copy;
}

// ---- calls ----------------------------------------------------------------------

Any object_value_multimethod::call_span(std::span<Any const> args) {
  std::size_t n = args.size();
  if (n > 11) return error_arguments_count(static_cast<int>(n));
  I_Callable_Generic chosen;
  std::vector<overload_candidate> several;
  std::vector<I_Callable_Generic> fallbacks;
  ensure_data();
  m_lock.lock();
  std::vector<overload_candidate> const* listed =
      n < m_data.candidates_by_count.size() ? &m_data.candidates_by_count[n] : nullptr;
  if (listed && listed->size() == 1)
    chosen = listed->front().function;
  else if (listed && !listed->empty())
    several = *listed;
  // An overload whose parameter count is unknown stays reachable for the
  // counts that no listed overload takes.
  if (!listed || listed->empty()) {
    for (I_Callable_Generic const& f : m_data.open_ended)
      if (f.object() && n >= f.object()->required_parameter_count()) fallbacks.push_back(f);
  }
  m_lock.unlock();
  // The checks run outside the lock: a type's predicate is script code that
  // may call this very set.
  for (overload_candidate const& c : several) {
    if (n == 0 || passes(c.checks, args)) {
      chosen = c.function;
      break;
    }
  }
  if (chosen.empty())
    for (overload_candidate const& c : several) fallbacks.push_back(c.function);
  // The overloads run outside the lock: one may call this set again.
  if (!chosen.empty()) return chosen.call_n(args.data(), static_cast<unsigned>(n));
  for (I_Callable_Generic const& f : fallbacks) {
    Any result = f.call_n(args.data(), static_cast<unsigned>(n));
    if (!is_bad_argument(result)) return result;
  }
  return Error(String("Unable to find matched overload for {} with {} argument(s).")
                   .arg(name(), static_cast<long long>(n)));
}

I_Callable_Generic bind_to_instance(I_Callable_Generic const& function, Any const& instance) {
  small_vector<Any, 6> values;
  values.push_back(instance);
  return bind_positional(function, std::move(values), true);
}

I_Callable_Generic object_value_multimethod::derived_set(std::vector<I_Callable_Generic> functions,
                                                         bool independent) const {
  auto* set = new object_value_multimethod();
  I_Callable_Generic made(Any(instance_ptr{set}));
  with_state_of_this(set);
  // The base setter: the cleared signature must not be handed down.
  set->object_value_callable::set_signature_stored_unsafe(Any());
  set->m_data.functions = std::move(functions);
  set->m_data.valid = false;
  set->set_independent(independent);
  return made;
}

I_Callable_Generic object_value_multimethod::bind_instance(Any const& instance) const {
  std::vector<I_Callable_Generic> bound;
  for (I_Callable_Generic const& fn : functions()) bound.push_back(fn.bindInstance(instance));
  return derived_set(std::move(bound), true);
}

Union<I_Callable_Generic, None> object_value_multimethod::subset(bool independent) const {
  std::vector<I_Callable_Generic> chosen;
  for (I_Callable_Generic const& fn : functions())
    if (fn.isIndependent() == independent) chosen.push_back(fn);
  if (chosen.empty()) return Union<I_Callable_Generic, None>();
  return Union<I_Callable_Generic, None>(derived_set(std::move(chosen), independent));
}

Union<I_Callable_Generic, None> object_value_multimethod::dependent_functions() const {
  return subset(false);
}

Union<I_Callable_Generic, None> object_value_multimethod::independent_functions() const {
  return subset(true);
}

bool object_value_multimethod::has_dependent_functions() const {
  std::vector<I_Callable_Generic> all = functions();
  return std::any_of(all.begin(), all.end(), [](I_Callable_Generic const& f) { return !f.isIndependent(); });
}

bool object_value_multimethod::has_independent_functions() const {
  std::vector<I_Callable_Generic> all = functions();
  return std::any_of(all.begin(), all.end(), [](I_Callable_Generic const& f) { return f.isIndependent(); });
}

I_Callable_Generic make_overload_set(String const& name) {
  auto* set = new object_value_multimethod();
  I_Callable_Generic made(Any(instance_ptr{set}));
  set->rename(name);
  return made;
}

object_value_multimethod* as_overload_set(Any const& callable) noexcept {
  if (!callable.is_kind(ObjectType::CALLABLE)) return nullptr;
  auto* fn = static_cast<object_value_callable*>(callable.get());
  return fn->is_multimethod() ? static_cast<object_value_multimethod*>(fn) : nullptr;
}

}  // namespace quon::internal
