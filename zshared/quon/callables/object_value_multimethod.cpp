#include "zshared/quon/callables/object_value_multimethod.h"

#include <algorithm>
#include <functional>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"

namespace quon::internal {

namespace {

bool is_bad_argument(Any const& result) {
  Error error = Error::cast(result);
  return error.hasError() && kind_of(error, builtin_class_handle(builtin::BAD_ARGUMENT));
}

// Whether the function can be called with `count` arguments.
bool takes(object_value_callable const& fn, std::size_t count) {
  int parameters = fn.parameter_count();
  if (parameters < 0 || fn.has_variadic_parameters()) return count >= fn.required_parameter_count();
  return count >= fn.required_parameter_count() && count <= static_cast<std::size_t>(parameters);
}

// Whether the declared parameter types accept the arguments.
bool accepts(object_value_callable const& fn, std::span<Any const> args) {
  std::vector<Type> types = fn.generate_signature(nullptr);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 >= types.size()) break;
    Type const& t = types[i + 1];
    if (t.empty() || t.isAny() || t.isUntyped() || t.isTypeVariable()) continue;
    if (!t.matches(args[i])) return false;
  }
  return true;
}

}  // namespace

object_value_multimethod::~object_value_multimethod() = default;

void object_value_multimethod::add_function(I_Callable_Generic const& function) {
  if (function.empty()) return;
  Any doc_value = doc();
  Any context = declaring_context();
  auto pass_down = [&](I_Callable_Generic const& g) {
    object_value_callable* fn = g.object();
    if (!fn) return;
    if (!doc_value.empty() && !doc_value.is_kind(ObjectType::NONE) &&
        (fn->doc().empty() || fn->doc().is_kind(ObjectType::NONE)))
      fn->set_doc(doc_value);
    if (!context.empty() && fn->declaring_context().empty()) fn->set_declaring_context(context);
  };
  auto append_unique = [this](I_Callable_Generic const& g) {
    bool known = std::any_of(m_functions.begin(), m_functions.end(),
                             [&](I_Callable_Generic const& f) { return f.same_object(g); });
    if (!known && g.get() != this) m_functions.push_back(g);
  };
  auto refresh_independence = [this] {
    bool all =
        !m_functions.empty() && std::all_of(m_functions.begin(), m_functions.end(),
                                            [](I_Callable_Generic const& f) { return f.isIndependent(); });
    set_independent(all);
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
    refresh_independence();
    second.unlock();
    first.unlock();
    return;
  }
  pass_down(function);
  m_lock.lock();
  append_unique(function);
  refresh_independence();
  m_lock.unlock();
}

std::vector<I_Callable_Generic> object_value_multimethod::functions() const {
  m_lock.lock();
  std::vector<I_Callable_Generic> copy = m_functions;
  m_lock.unlock();
  return copy;
}

std::size_t object_value_multimethod::size() const {
  m_lock.lock();
  std::size_t n = m_functions.size();
  m_lock.unlock();
  return n;
}

std::vector<I_Callable_Generic> object_value_multimethod::candidates(std::size_t count) const {
  std::vector<I_Callable_Generic> found;
  for (I_Callable_Generic const& f : functions())
    if (f.object() && takes(*f.object(), count)) found.push_back(f);
  return found;
}

std::vector<Type> object_value_multimethod::generate_signature(std::vector<String>* names) const {
  std::vector<Type> types{result_type()};
  std::vector<std::vector<Type>> per_position;
  for (I_Callable_Generic const& f : functions()) {
    if (!f.object()) continue;
    std::vector<Type> own = f.object()->generate_signature(nullptr);
    for (std::size_t p = 1; p < own.size(); ++p) {
      if (per_position.size() < p) per_position.resize(p);
      per_position[p - 1].push_back(own[p]);
    }
  }
  for (std::size_t p = 0; p < per_position.size(); ++p) {
    small_vector<Any, 6> parts;
    for (Type const& t : per_position[p]) parts.push_back(t);
    types.push_back(parts.size() == 1 ? per_position[p][0]
                                      : Type::unionOf(List_Generic::create(std::move(parts))));
    if (names) names->push_back(String(std::string_view("arg" + std::to_string(p + 1))));
  }
  return types;
}

bool object_value_multimethod::has_variadic_parameters() const {
  for (I_Callable_Generic const& f : functions())
    if (f.hasVariadicParameters()) return true;
  return false;
}

int object_value_multimethod::parameter_count() const {
  int most = 0;
  for (I_Callable_Generic const& f : functions()) {
    int n = f.parameterCount();
    if (n < 0) return -1;
    most = std::max(most, n);
  }
  return most;
}

Type object_value_multimethod::result_type() const {
  small_vector<Any, 6> parts;
  for (I_Callable_Generic const& f : functions()) parts.push_back(f.resultType());
  if (parts.empty()) return Any::getType();
  if (parts.size() == 1) return Type(parts[0]);
  return Type::unionOf(List_Generic::create(std::move(parts)));
}

void object_value_multimethod::set_doc(Any doc) {
  object_value_callable::set_doc(doc);
  for (I_Callable_Generic const& f : functions())
    if (f.object() && (f.object()->doc().empty() || f.object()->doc().is_kind(ObjectType::NONE)))
      f.object()->set_doc(doc);
}

void object_value_multimethod::set_declaring_context(Any context) {
  object_value_callable::set_declaring_context(context);
  for (I_Callable_Generic const& f : functions())
    if (f.object() && f.object()->declaring_context().empty()) f.object()->set_declaring_context(context);
}

object_value_callable* object_value_multimethod::clone() const {
  auto* copy = new object_value_multimethod();
  with_state_of_this(copy);
  std::vector<I_Callable_Generic> own = functions();
  copy->m_functions = std::move(own);
  copy->set_independent(is_independent());
  return copy;
}

Any object_value_multimethod::call_span(std::span<Any const> args) {
  std::vector<I_Callable_Generic> found = candidates(args.size());
  if (found.size() == 1) return found[0].call_n(args.data(), static_cast<unsigned>(args.size()));
  for (I_Callable_Generic const& f : found)
    if (args.empty() || accepts(*f.object(), args))
      return f.call_n(args.data(), static_cast<unsigned>(args.size()));
  for (I_Callable_Generic const& f : found) {
    Any result = f.call_n(args.data(), static_cast<unsigned>(args.size()));
    if (!is_bad_argument(result)) return result;
  }
  return Error(String("Unable to find matched overload for {} with {} argument(s).")
                   .arg(name(), static_cast<long long>(args.size())));
}

namespace {

// A function with its first argument fixed: what calling a method of one
// instance means.
class object_value_bound_instance : public object_value_callable {
 public:
  object_value_bound_instance(I_Callable_Generic function, Any instance) noexcept
      : m_function(std::move(function)), m_instance(std::move(instance)) {
    set_independent(true);
  }
  ~object_value_bound_instance() override = default;

  std::vector<Type> generate_signature(std::vector<String>* names) const override {
    std::vector<Type> types = m_function.object()->generate_signature(names);
    if (types.size() > 1) types.erase(types.begin() + 1);
    if (names && !names->empty()) names->erase(names->begin());
    return types;
  }
  bool has_variadic_parameters() const override { return m_function.object()->has_variadic_parameters(); }
  int parameter_count() const override { return std::max(0, m_function.object()->parameter_count() - 1); }
  Type result_type() const override { return m_function.object()->result_type(); }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_bound_instance(m_function, m_instance));
  }
  bool is_same(object_value_callable const& other) const override {
    auto const* o = dynamic_cast<object_value_bound_instance const*>(&other);
    return o && o->m_instance.same_object(m_instance) &&
           o->m_function.object()->is_same(*m_function.object());
  }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    std::vector<Any> all;
    all.reserve(args.size() + 1);
    all.push_back(m_instance);
    all.insert(all.end(), args.begin(), args.end());
    return m_function.object()->call_with(all.data(), static_cast<unsigned>(all.size()));
  }

 private:
  I_Callable_Generic m_function;
  Any m_instance;
};

}  // namespace

I_Callable_Generic bind_to_instance(I_Callable_Generic const& function, Any const& instance) {
  auto* bound = new object_value_bound_instance(function, instance);
  I_Callable_Generic made(Any(instance_ptr{bound}));
  bound->rename(function.object()->name());
  bound->set_independent(true);
  return made;
}

I_Callable_Generic object_value_multimethod::bind_instance(Any const& instance) const {
  std::vector<I_Callable_Generic> bound;
  for (I_Callable_Generic const& fn : functions()) bound.push_back(bind_to_instance(fn, instance));
  auto* set = new object_value_multimethod();
  I_Callable_Generic made(Any(instance_ptr{set}));
  with_state_of_this(set);
  set->set_signature_stored_unsafe(Any());
  set->m_functions = std::move(bound);
  set->set_independent(true);
  return made;
}

Union<I_Callable_Generic, None> object_value_multimethod::subset(bool independent) const {
  std::vector<I_Callable_Generic> chosen;
  for (I_Callable_Generic const& fn : functions())
    if (fn.isIndependent() == independent) chosen.push_back(fn);
  if (chosen.empty()) return Union<I_Callable_Generic, None>();
  auto* set = new object_value_multimethod();
  I_Callable_Generic made(Any(instance_ptr{set}));
  with_state_of_this(set);
  set->set_signature_stored_unsafe(Any());
  set->m_functions = std::move(chosen);
  set->set_independent(independent);
  return Union<I_Callable_Generic, None>(made);
}

Union<I_Callable_Generic, None> object_value_multimethod::dependent_functions() const {
  return subset(false);
}

Union<I_Callable_Generic, None> object_value_multimethod::independent_functions() const {
  return subset(true);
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
