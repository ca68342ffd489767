#include "zshared/quon/callables/object_value_callable.h"

#include <algorithm>
#include <string>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

namespace {

// The value swapped out of a field, released after the lock.
template <class T>
void exchange_locked(object_value const& self, T& field, T& value) {
  self.lock_data();
  std::swap(field, value);
  self.unlock_data();
}

String string_or_empty(Any const& value) {
  return value.is_kind(ObjectType::STRING) ? String(value) : String();
}

}  // namespace

object_value_callable::~object_value_callable() {
  delete m_annotations;
}

// ---- plain data -------------------------------------------------------------

void object_value_callable::set_defaults(std::vector<Any> defaults) {
  Any stored;
  small_vector<Any, 6> copies;
  for (Any const& d : defaults) copies.push_back(d);
  lock_data();
  std::swap(m_defaults, defaults);
  stored = m_signature;
  unlock_data();
  if (stored.is_kind(ObjectType::INSTANCE)) signature_set_defaults(Signature(stored), std::move(copies));
}

void object_value_callable::set_defaults_raw(std::vector<Any> defaults) {
  exchange_locked(*this, m_defaults, defaults);
}

std::vector<Any> object_value_callable::defaults() const {
  data_lock_guard guard(data_spinlock());
  return m_defaults;
}

unsigned object_value_callable::defaults_count() const {
  data_lock_guard guard(data_spinlock());
  return static_cast<unsigned>(m_defaults.size());
}

Any object_value_callable::declaring_context() const {
  Any held;
  {
    data_lock_guard guard(data_spinlock());
    held = m_declaring_context;
  }
  return unwrap(std::move(held));
}

namespace {
// A weak reference to the context; an empty context gives nothing.
Any weakly(Any const& context) {
  if (context.empty() || context.is_kind(ObjectType::NONE)) return Any();
  auto* weak = new object_value_weak_ref(context);
  if (!weak) throw std::bad_alloc();
  return Any(instance_ptr{weak});
}
}  // namespace

void object_value_callable::set_declaring_context(Any context) {
  Any made = weakly(context);
  exchange_locked(*this, m_declaring_context, made);
}

void object_value_callable::set_declaring_context_unsafe(Any context) {
  Any made = weakly(context);
  std::swap(m_declaring_context, made);
}

Any object_value_callable::doc() const {
  data_lock_guard guard(data_spinlock());
  return m_doc.is_kind(ObjectType::NONE) ? Any() : m_doc;
}

void object_value_callable::set_doc(Any doc) {
  exchange_locked(*this, m_doc, doc);
}

String object_value_callable::name() const {
  Any n;
  {
    data_lock_guard guard(data_spinlock());
    n = m_name;
  }
  return string_or_empty(n);
}

void object_value_callable::rename(String name) {
  Any value = std::move(name);
  exchange_locked(*this, m_name, value);
}

Any object_value_callable::code() const {
  data_lock_guard guard(data_spinlock());
  return m_code.is_kind(ObjectType::NONE) ? Any() : m_code;
}

void object_value_callable::set_code(String code) {
  Any value = std::move(code);
  exchange_locked(*this, m_code, value);
}

unsigned object_value_callable::required_parameter_count() const {
  int p = parameter_count();
  if (p < 0) return 0;
  int d = static_cast<int>(defaults_count());
  return p > d ? static_cast<unsigned>(p - d) : 0u;
}

// ---- annotations ------------------------------------------------------------

HashMap<String, Any> object_value_callable::annotations() const {
  immutable_map entries;
  {
    data_lock_guard guard(data_spinlock());
    if (m_annotations)
      for (auto const& [key, value] : *m_annotations) entries.try_emplace(key, value);
  }
  auto* map = object_value_hash_map::create(Any(String::getType()), Any(), std::move(entries));
  if (!map) throw std::bad_alloc();
  return HashMap<String, Any>(HashMap_Generic(Any(instance_ptr{map})));
}

Union<Any, None> object_value_callable::annotation_value(String const& name) const {
  data_lock_guard guard(data_spinlock());
  if (!m_annotations) return Union<Any, None>();
  auto it = m_annotations->find(name);
  if (it == m_annotations->end()) return Union<Any, None>();
  return Union<Any, None>(it->second.empty() ? Any(None::value()) : it->second);
}

bool object_value_callable::has_annotation(String const& name) const {
  data_lock_guard guard(data_spinlock());
  return m_annotations && m_annotations->count(name) != 0;
}

void object_value_callable::set_annotation(String name, Any value) {
  Any old;
  data_lock_guard guard(data_spinlock());
  if (!m_annotations) {
    m_annotations = new (std::nothrow) annotation_map(8);
    if (!m_annotations) throw std::bad_alloc();
    m_annotations->max_load_factor(1.0f);
  }
  auto [it, inserted] = m_annotations->try_emplace(std::move(name), Any());
  (void)inserted;
  old = std::exchange(it->second, std::move(value));  // released after the guard
}

void object_value_callable::set_annotations(HashMap<String, Any> const& map) {
  annotation_map* fresh = new (std::nothrow) annotation_map(8);
  if (!fresh) throw std::bad_alloc();
  fresh->max_load_factor(1.0f);
  immutable_map pairs = map.object()->copy_pairs_unsafe();
  for (auto const& entry : pairs) fresh->try_emplace(String(entry.first), entry.second);
  lock_data();
  std::swap(m_annotations, fresh);
  unlock_data();
  delete fresh;
}

void object_value_callable::remove_annotation(String const& name) {
  Any old;
  lock_data();
  if (m_annotations) {
    auto it = m_annotations->find(name);
    if (it != m_annotations->end()) {
      old = std::move(it->second);
      m_annotations->erase(it);
    }
  }
  unlock_data();
}

void object_value_callable::reset_annotations() {
  annotation_map* gone = nullptr;
  lock_data();
  std::swap(gone, m_annotations);
  unlock_data();
  delete gone;
}

// ---- the stored signature ---------------------------------------------------

void object_value_callable::set_signature_stored_unsafe(Any signature) {
  exchange_locked(*this, m_signature, signature);
}

Any object_value_callable::signature_stored() const {
  data_lock_guard guard(data_spinlock());
  return m_signature;
}

void object_value_callable::set_signature(Signature const& signature) {
  std::vector<Any> current = defaults();
  Any stored = signature;
  if (!current.empty()) {
    Signature copy = signature.clone();
    small_vector<Any, 6> values;
    for (Any const& d : current) values.push_back(d);
    signature_set_defaults(copy, std::move(values));
    stored = copy;
  }
  exchange_locked(*this, m_signature, stored);
}

void object_value_callable::set_signature(String text) {
  Any stored = std::move(text);
  exchange_locked(*this, m_signature, stored);
}

int object_value_callable::parameter_count_from_signature() const {
  Any stored = signature_stored();
  if (stored.empty() || stored.is_kind(ObjectType::NONE)) return -1;
  if (stored.is_kind(ObjectType::INSTANCE)) return Signature(stored).parameterCount();
  if (stored.is_kind(ObjectType::CALLABLE)) {
    Any made = I_Callable_Generic(stored)();
    auto cast = Signature::cast(made);
    return cast.empty() ? -1 : Signature(cast).parameterCount();
  }
  if (!stored.is_kind(ObjectType::STRING)) return -1;
  std::u16string_view text = String(stored).u16();
  std::size_t open = text.find(u'(');
  std::size_t close = text.rfind(u')');
  if (open == std::u16string_view::npos || close == std::u16string_view::npos || open >= close) return -1;
  std::u16string_view inner = text.substr(open + 1, close - open - 1);
  bool blank = std::all_of(inner.begin(), inner.end(), [](char16_t c) { return is_white_space(c); });
  if (blank) return 0;
  int count = 1, depth = 0;
  bool quoted = false;
  for (char16_t c : inner) {
    if (c == u'\'') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == u'<') ++depth;
      if (c == u'>') --depth;
      if (c == u',' && depth == 0) ++count;
    }
  }
  return count;
}

Signature object_value_callable::signature() const {
  Any stored = signature_stored();
  if (stored.is_kind(ObjectType::INSTANCE)) return Signature(stored);
  if (stored.empty() || stored.is_kind(ObjectType::NONE)) return generated_signature();
  std::vector<Type> generated = generate_signature(nullptr);
  Signature made;
  if (stored.is_kind(ObjectType::CALLABLE)) {
    Any produced = I_Callable_Generic(stored)();
    auto cast = Signature::cast(produced);
    if (!cast.empty()) made = Signature(cast);
  } else if (stored.is_kind(ObjectType::STRING)) {
    small_vector<Type, 2> known;
    for (Type const& t : generated) known.push_back(t);
    Any parsed = signature_from_text(String(stored), &known);
    if (!parsed.empty() && !is_error_result(parsed)) made = Signature(parsed);
  }
  if (made.empty()) return generated_signature();
  // Checked before it is stored: a signature that disagrees with the
  // function's types is refused on every request, never kept.
  if (check_generated_signature() && !generated.empty()) check_signature(*this, made, generated);
  std::vector<Any> current;
  {
    Any replaced;
    lock_data();
    replaced = std::exchange(const_cast<object_value_callable*>(this)->m_signature, made);
    current = m_defaults;
    unlock_data();
  }
  if (!current.empty()) {
    small_vector<Any, 6> values;
    for (Any const& d : current) values.push_back(d);
    signature_set_defaults(made, std::move(values));
  }
  return made;
}

Signature object_value_callable::generated_signature() const {
  std::vector<String> names;
  std::vector<Type> types = generate_signature(&names);
  small_vector<Any, 6> parameters;
  std::unordered_map<std::string, int> counters;
  std::size_t n = types.empty() ? 0 : types.size() - 1;
  bool self_first = names.empty() && !is_independent() && !Class_Generic::cast(declaring_context()).empty();
  for (std::size_t i = 1; i <= n; ++i) {
    if (i == 1 && self_first) {
      parameters.push_back(Parameter(String("self"), types[1]));
      continue;
    }
    String name = i - 1 < names.size() ? names[i - 1] : String();
    if (name.length() == 0) {
      std::string base = parameter_base_name(types[i]);
      if (n >= 2) base += std::to_string(++counters[base]);
      name = String(std::string_view(base));
    }
    parameters.push_back(Parameter(std::move(name), types[i]));
  }
  small_vector<Any, 6> values;
  for (Any const& d : defaults()) values.push_back(d);
  Type result = types.empty() ? None::getType() : types[0];
  return make_signature_unchecked(std::move(result), std::move(parameters), std::move(values));
}

// ---- calls ------------------------------------------------------------------

Any object_value_callable::error_arguments_count(int count) const {
  try {
    String text = signature().toString(Signature::WITH_DEFAULTS);
    return Error(String("Unable to call function '{}{}' with {} arguments").arg(name(), text, count));
  } catch (...) {
    // Whatever fails while the message is made, the answer is an error: the
    // shared "Allocation failed" one.
    return BadAlloc();
  }
}

Any object_value_callable::call_span(std::span<Any const> args) {
  int k = static_cast<int>(args.size());
  if (k >= 12) return error_arguments_count(k);
  int p = parameter_count();
  std::vector<Any> fill;
  int refused = -1;  // the count the error names, when the call is refused
  {
    data_lock_guard guard(data_spinlock());
    int d = static_cast<int>(m_defaults.size());
    if (d == 0 || p <= k || p - k > d)
      refused = k;
    else if (p > 12)
      refused = p <= k + 12 ? p : k;
    else
      fill.assign(m_defaults.end() - (p - k), m_defaults.end());
  }
  // The error renders the signature, which takes the lock again.
  if (refused >= 0) return error_arguments_count(refused);
  Any all[12];
  for (int i = 0; i < k; ++i) all[i] = args[i];
  for (int i = k; i < p; ++i) all[i] = std::move(fill[i - k]);
  return call_with(all, static_cast<unsigned>(p));
}

Any object_value_callable::call_with(Any const* a, unsigned n) {
  switch (n) {
    case 0:
      return call();
    case 1:
      return call(a[0]);
    case 2:
      return call(a[0], a[1]);
    case 3:
      return call(a[0], a[1], a[2]);
    case 4:
      return call(a[0], a[1], a[2], a[3]);
    case 5:
      return call(a[0], a[1], a[2], a[3], a[4]);
    case 6:
      return call(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case 9:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    case 10:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    case 11:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
    case 12:
      return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
    default:
      return error_arguments_count(static_cast<int>(n));
  }
}

using A = Any const&;
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h, A i, A j, A k, A l) {
  Any const args[] = {a, b, c, d, e, f, g, h, i, j, k, l};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h, A i, A j, A k) {
  Any const args[] = {a, b, c, d, e, f, g, h, i, j, k};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h, A i, A j) {
  Any const args[] = {a, b, c, d, e, f, g, h, i, j};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h, A i) {
  Any const args[] = {a, b, c, d, e, f, g, h, i};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g, A h) {
  Any const args[] = {a, b, c, d, e, f, g, h};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e, A f, A g) {
  Any const args[] = {a, b, c, d, e, f, g};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e, A f) {
  Any const args[] = {a, b, c, d, e, f};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d, A e) {
  Any const args[] = {a, b, c, d, e};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c, A d) {
  Any const args[] = {a, b, c, d};
  return call_span(args);
}
Any object_value_callable::call(A a, A b, A c) {
  Any const args[] = {a, b, c};
  return call_span(args);
}
Any object_value_callable::call(A a, A b) {
  Any const args[] = {a, b};
  return call_span(args);
}
Any object_value_callable::call(A a) {
  Any const args[] = {a};
  return call_span(args);
}
Any object_value_callable::call() {
  return call_span({});
}

// ---- copies -----------------------------------------------------------------

void object_value_callable::copy_from_unsafe(object_value_callable const& source) {
  data_lock_guard guard(source.data_spinlock());
  if (source.m_annotations) {
    if (!m_annotations) {
      m_annotations = new (std::nothrow) annotation_map(8);
      if (!m_annotations) throw std::bad_alloc();
    }
    *m_annotations = *source.m_annotations;
  }
  m_code = source.m_code;
  if (&source != this) m_defaults = source.m_defaults;
  m_doc = source.m_doc;
  m_independent = source.m_independent;
  m_name = source.m_name;
  m_signature = source.m_signature;
}

// ---- fixed shapes -----------------------------------------------------------

std::vector<Type> object_value_callable_fixed::generate_signature(std::vector<String>*) const {
  return {result_type()};
}

Type object_value_callable_fixed::result_type() const {
  return Any::getType();
}

std::vector<Type> object_value_callable_constant::generate_signature(std::vector<String>*) const {
  std::vector<Type> types{result_type()};
  Union<Class_Generic, None> declaring = Class_Generic::cast(declaring_context());
  if (!declaring.empty()) types.push_back(Type(Class_Generic(declaring)));
  return types;
}

int object_value_callable_constant::parameter_count() const {
  return Class_Generic::cast(declaring_context()).empty() ? 0 : 1;
}

Type object_value_callable_constant::result_type() const {
  {
    data_lock_guard guard(data_spinlock());
    if (!m_result_type.empty()) return Type(m_result_type);
  }
  Type made = type_of_value(m_value);
  data_lock_guard guard(data_spinlock());
  if (m_result_type.empty()) m_result_type = made;
  return Type(m_result_type);
}

namespace {
bool is_scalar(Any const& value) {
  switch (value.empty() ? ObjectType::UNDEFINED : value.get()->type()) {
    case ObjectType::BOOLEAN:
    case ObjectType::FLOAT:
    case ObjectType::INTEGER:
    case ObjectType::NONE:
    case ObjectType::STRING:
    case ObjectType::BYTE_ARRAY:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool object_value_callable_constant::is_same(object_value_callable const& other) const {
  auto const* c = dynamic_cast<object_value_callable_constant const*>(&other);
  if (!c) return false;
  if (c->m_value.same_object(m_value)) return true;
  return is_scalar(m_value) && is_scalar(c->m_value) && m_value.get()->type() == c->m_value.get()->type() &&
         compare_objects_value(m_value, c->m_value) == 0;
}

I_Callable_Generic make_constant_callable(Any value) {
  auto* c = new object_value_callable_constant(std::move(value));
  if (!c) throw std::bad_alloc();
  return I_Callable_Generic(Any(instance_ptr{c}));
}

}  // namespace quon::internal
