// Signatures: their slots, the decisions made on them (required parameters,
// specialisation, matching a callable, binding to a class), and the helpers
// with which callables produce and check them.
#include "zshared/quon/members/signature.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

enum signature_slot : unsigned { PARAMS = 0, DEFS = 1, RET = 2, PARAM_TYPES = 3, HAS_VARIADIC = 4 };

object_value_instance* instance_of(Any const& s) {
  return s.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(s.get()) : nullptr;
}

Any slot(Any const& s, signature_slot which) {
  object_value_instance* i = instance_of(s);
  return i ? i->raw_field_unsafe(which) : Any();
}

small_vector<Any, 6> list_items(Any const& list) {
  if (!list.is_kind(ObjectType::LIST)) return {};
  return static_cast<object_value_list*>(list.get())->copy_items_unsafe();
}

// The items of an iterable value given to the constructors.
small_vector<Any, 6> items_of(Any const& value) {
  if (value.is_kind(ObjectType::LIST)) return list_items(value);
  if (value.is_kind(ObjectType::TUPLE))
    return static_cast<object_value_tuple*>(value.get())->copy_items_unsafe();
  return {};
}

Signature new_signature(Type result, small_vector<Any, 6>&& parameters, small_vector<Any, 6>&& defaults,
                        Any variadic) {
  object_value_instance* obj = object_value_instance::create(builtin_class(builtin::SIGNATURE));
  if (!obj) throw std::bad_alloc();
  Signature made{Any(instance_ptr{obj})};
  small_vector<Any, 6> types;
  types.reserve(parameters.size());
  for (Any const& p : parameters) types.push_back(Parameter(p).type());
  obj->set_raw_field_unsafe(PARAMS, List_Generic::create(std::move(parameters), Parameter::getType()));
  obj->set_raw_field_unsafe(DEFS, List_Generic::create(std::move(defaults)));
  obj->set_raw_field_unsafe(RET, std::move(result));
  obj->set_raw_field_unsafe(PARAM_TYPES, List_Generic::create(std::move(types), Type::getType()));
  if (!variadic.empty()) obj->set_raw_field_unsafe(HAS_VARIADIC, std::move(variadic));
  return made;
}

Any variadic_flag(small_vector<Any, 6> const& parameters) {
  bool any = std::any_of(parameters.begin(), parameters.end(),
                         [](Any const& p) { return Parameter(p).isEllipsis(); });
  return Any(any);
}

// The class of the type when it is an instantiation of Ellipsis.
object_value_class const* ellipsis_class_of(Type const& t) {
  if (t.empty()) return nullptr;
  Union<Class_Generic, None> cls = t.toClass();
  if (cls.empty()) return nullptr;
  object_value_class const* k = Class_Generic(cls).object();
  return k->parent_generic() == builtin_class(builtin::ELLIPSIS) ? k : nullptr;
}

// The item type of a variadic type: its first type argument, or the type
// itself.
Type element_of(Type const& t) {
  object_value_class const* k = ellipsis_class_of(t);
  if (k && k->parameter_values().size()) return k->parameter_values()[0];
  return t;
}

}  // namespace

Signature::Signature(Type result, small_vector<Any, 6> const& parameters,
                     small_vector<Any, 6> const& defaults)
    : Any(new_signature(std::move(result), small_vector<Any, 6>(parameters), small_vector<Any, 6>(defaults),
                        variadic_flag(parameters))) {}

Signature::Signature(Type result, Any const& parameters, Any const& defaults)
    : Signature(std::move(result), items_of(parameters), items_of(defaults)) {}

List<Parameter> Signature::parameters() const {
  return List_Generic::create(parameter_items(), Parameter::getType());
}

List<Type> Signature::parameterTypes() const {
  return List_Generic::create(parameter_type_items(), Type::getType());
}

List<Any> Signature::defaults() const {
  return List_Generic::create(default_items());
}

small_vector<Any, 6> Signature::parameter_items() const {
  return list_items(slot(*this, PARAMS));
}

small_vector<Any, 6> Signature::parameter_type_items() const {
  return list_items(slot(*this, PARAM_TYPES));
}

small_vector<Any, 6> Signature::default_items() const {
  return list_items(slot(*this, DEFS));
}

Type Signature::resultType() const {
  return Type(slot(*this, RET));
}

int Signature::parameterCount() const {
  Any params = slot(*this, PARAMS);
  return params.is_kind(ObjectType::LIST)
             ? static_cast<int>(static_cast<object_value_list*>(params.get())->length())
             : 0;
}

int Signature::requiredParameterCount() const {
  small_vector<Any, 6> params = parameter_items();
  int n = static_cast<int>(params.size());
  int d = static_cast<int>(default_items().size());
  int k = std::max(0, n - d);
  int required = 0;
  for (int i = 0; i < k; ++i) {
    Parameter p(params[static_cast<unsigned>(i)]);
    if (!p.isOptional() && !p.isEllipsis()) ++required;
  }
  return required;
}

bool Signature::hasVariadicParameters() const {
  Any flag = slot(*this, HAS_VARIADIC);
  if (!flag.empty()) return flag.get() == g_value_boolean_true;
  // Signatures read from a text or generated leave the flag unset: their
  // parameters tell.
  small_vector<Any, 6> parameters = parameter_items();
  return std::any_of(parameters.begin(), parameters.end(),
                     [](Any const& p) { return Parameter(p).isEllipsis(); });
}

// The copy shares the lists and keeps the variadic flag.
Signature Signature::clone() const {
  object_value_instance* obj = object_value_instance::create(builtin_class(builtin::SIGNATURE));
  if (!obj) throw std::bad_alloc();
  Signature made{Any(instance_ptr{obj})};
  for (signature_slot s : {PARAMS, DEFS, RET, PARAM_TYPES, HAS_VARIADIC})
    obj->set_raw_field_unsafe(s, slot(*this, s));
  return made;
}

// Parameters have no copy of their own: each is made anew with the same
// name, type, optional flag and documentation.
Union<Signature, Computed<Signature>, Error> Signature::deepClone() const {
  using result = Union<Signature, Computed<Signature>, Error>;
  small_vector<Any, 6> params;
  for (Any const& p : parameter_items()) {
    Parameter old(p);
    Parameter copy(old.name(), old.type());
    copy.setOptional(old.isOptional());
    copy.setDoc(old.doc());
    params.push_back(std::move(copy));
  }
  Any defaults = slot(*this, DEFS);
  Any copied_defaults = List_Generic::create({});
  if (defaults.is_kind(ObjectType::LIST)) {
    copied_defaults = static_cast<object_value_list*>(defaults.get())->deepcopy();
    if (is_error_result(copied_defaults)) return result(copied_defaults);
  }
  Signature made = clone();
  object_value_instance* obj = instance_of(made);
  obj->set_raw_field_unsafe(PARAMS, List_Generic::create(std::move(params), Parameter::getType()));
  obj->set_raw_field_unsafe(DEFS, std::move(copied_defaults));
  return result(made);
}

bool Signature::isSpecializes(Signature const& other) const {
  if (!resultType().conformsTo(other.resultType())) return false;
  small_vector<Any, 6> mine = parameter_type_items(), theirs = other.parameter_type_items();
  if (mine.size() != theirs.size()) return false;
  for (unsigned i = 0; i < mine.size(); ++i)
    if (!Type(mine[i]).conformsTo(Type(theirs[i]))) return false;
  return true;
}

bool Signature::matches(I_Callable_Generic const& func) const {
  object_value_callable* fn = func.object();
  if (!fn) {
    if (func.parameterCount() < 0) return true;
  } else {
    if (fn->parameter_count() < 0) return true;
    if (fn->is_multimethod()) return false;
  }
  if (!func.resultType().conformsTo(resultType())) return false;
  Signature theirs = func.signature();
  small_vector<Any, 6> s = parameter_type_items(), f = theirs.parameter_type_items();
  std::size_t ns = s.size(), nf = f.size(), df = theirs.default_items().size();
  auto conforms = [](Any const& a, Any const& b) { return Type(a).conformsTo(Type(b)); };
  if (ns > 0 && ellipsis_class_of(Type(s[ns - 1]))) {
    if (ns - 1 > nf) return false;
    for (std::size_t i = 0; i + 1 < ns; ++i)
      if (!conforms(s[i], f[i])) return false;
    Type last(s[ns - 1]), e = element_of(last);
    for (std::size_t j = ns - 1; j < nf; ++j)
      if (!e.conformsTo(Type(f[j])) && !last.conformsTo(Type(f[j]))) return false;
    return true;
  }
  if (nf > 0 && ellipsis_class_of(Type(f[nf - 1]))) {
    // Fixed parameters that the signature does not reach must have defaults.
    if (ns + 1 < nf) {
      if (nf - 1 - ns > df) return false;
      for (std::size_t i = 0; i < ns; ++i)
        if (!conforms(s[i], f[i])) return false;
      return true;
    }
    for (std::size_t i = 0; i + 1 < nf; ++i)
      if (!conforms(s[i], f[i])) return false;
    Type e = element_of(Type(f[nf - 1]));
    for (std::size_t j = nf - 1; j < ns; ++j)
      if (!Type(s[j]).conformsTo(e)) return false;
    return true;
  }
  // A callable with more defaults than parameters has every parameter
  // optional.
  std::size_t least = df >= nf ? 0 : nf - df;
  if (nf < ns || ns < least) return false;
  for (std::size_t i = 0; i < ns; ++i)
    if (!conforms(s[i], f[i])) return false;
  return true;
}

namespace {

struct binding {
  small_vector<Any, 6> names;  // Strings
  small_vector<Any, 6> types;
  Class_Generic cls;
  bool with_self;

  Type lookup(String const& name) const {
    for (unsigned i = 0; i < names.size(); ++i)
      if (String(names[i]).u16() == name.u16()) return Type(types[i]);
    return Type();
  }
};

Type substitute(Type const& t, binding const& b);

Any substitute_part(Any const& part, binding const& b) {
  if (Union<TypeVariable, None> var = TypeVariable::cast(part); !var.empty()) {
    String name = TypeVariable::adopt(var).name();
    Type mapped = b.lookup(name);
    if (!mapped.empty()) return mapped;
    if (name.u8() == "Self" && !b.with_self) return b.cls;
    return part;
  }
  if (part.is_kind(ObjectType::CLASS)) {
    object_value_class* k = Class_Generic(part).object();
    object_value_class* generic = k->parent_generic();
    if (!generic) return part;
    object_value_class::type_arguments arguments;
    for (Type const& a : k->parameter_values()) arguments.push_back(substitute(a, b));
    auto made = generic->instantiate(std::move(arguments));
    if (made.isError() || made.empty()) return part;
    return made;
  }
  if (is_type_object(part)) return substitute(Type(part), b);
  return part;
}

Type substitute(Type const& t, binding const& b) {
  if (t.empty() || t.isAny() || t.isUntyped()) return t;
  std::vector<Any> parts;
  for (Any const& p : t.part_items()) parts.push_back(substitute_part(p, b));
  if (t.isDifference()) {
    if (parts.size() != 2) return t;
    return type_from_part(parts[0]).difference(type_from_part(parts[1]));
  }
  if (t.isIntersection()) return type_intersection_unsafe(parts);
  return type_union_of_unsafe(parts);
}

}  // namespace

Signature Signature::bindInstance(Class_Generic const& cls, Class_Generic const& defining_class,
                                  bool with_self) const {
  object_value_class* owner = cls.object();
  if (!defining_class.empty() && owner->parent_generic() != defining_class.object()) {
    for (Any const& ancestor : owner->ancestors()) {
      auto* a = static_cast<object_value_class*>(ancestor.get());
      if (a->parent_generic() == defining_class.object()) {
        owner = a;
        break;
      }
    }
    if (owner->parent_generic() != defining_class.object()) owner = cls.object();
  }
  binding b{{}, {}, cls, with_self};
  if (object_value_class* g = owner->parent_generic(); g && g->parameter_count() != 0) {
    auto const& values = owner->parameter_values();
    auto const& names = g->parameter_names();
    std::size_t n = std::min<std::size_t>(values.size(), names.size());
    for (std::size_t i = 0; i < n; ++i) {
      b.names.push_back(names[i]);
      b.types.push_back(values[static_cast<unsigned>(i)]);
    }
  }
  small_vector<Any, 6> params;
  for (Any const& p : parameter_items()) {
    Parameter old(p);
    Parameter made(old.name(), substitute(old.type(), b));
    made.setOptional(old.isOptional());
    params.push_back(std::move(made));
  }
  return Signature(substitute(resultType(), b), params, default_items());
}

Union<Signature, None> Signature::cast(Any const& value) {
  return Union<Signature, None>(cast_to_class(value, builtin_class(builtin::SIGNATURE)));
}

Type const& Signature::getType() {
  static Type const t(builtin_class_handle(builtin::SIGNATURE));
  return t;
}

Class_Generic const& Signature::getClass() {
  static Class_Generic const cls = builtin_class_handle(builtin::SIGNATURE);
  return cls;
}

namespace internal {

void signature_set_defaults(Signature const& signature, small_vector<Any, 6>&& defaults) {
  if (object_value_instance* obj = instance_of(signature))
    obj->set_raw_field_unsafe(DEFS, List_Generic::create(std::move(defaults)));
}

void signature_clear_parameter_types(Signature const& signature, bool with_variadic_flag) {
  object_value_instance* obj = instance_of(signature);
  if (!obj) return;
  obj->set_raw_field_unsafe(PARAM_TYPES, Any());
  if (with_variadic_flag) obj->set_raw_field_unsafe(HAS_VARIADIC, Any());
}

Signature make_signature_unchecked(Type result, small_vector<Any, 6>&& parameters,
                                   small_vector<Any, 6>&& defaults) {
  return new_signature(std::move(result), std::move(parameters), std::move(defaults), Any());
}

// ---- what callables need of signatures ---------------------------------------------

bool is_boxed_class(object_value_class const* cls) noexcept {
  object_value_class const* boxed = builtin_class(builtin::BOXED);
  return cls && (cls == boxed || cls->is_ancestor(boxed));
}

bool is_boxed_type(Type const& t) {
  small_vector<Any, 6> parts = t.part_items();
  if (t.isDifference() && parts.size() == 2) return is_boxed_type(type_from_part(parts[0]));
  object_value_class const* none = builtin_class(builtin::NONE);
  bool some = false;
  for (Any const& p : parts) {
    if (p.is_kind(ObjectType::CLASS) && p.get() == none) continue;
    if (!p.is_kind(ObjectType::CLASS)) return false;
    if (!(static_cast<object_value_class*>(p.get())->cast_mask() & cast_bits::BOXED)) return false;
    some = true;
  }
  return some;
}

bool has_type_variables(Type const& t) {
  if (t.empty()) return false;
  if (t.isTypeVariable()) return true;
  for (Any const& p : t.part_items()) {
    if (is_type_variable_object(p)) return true;
    if (p.is_kind(ObjectType::CLASS)) {
      for (Type const& a : static_cast<object_value_class*>(p.get())->parameter_values())
        if (has_type_variables(a)) return true;
    } else if (is_type_object(p) && has_type_variables(Type(p))) {
      return true;
    }
  }
  return false;
}

Type unwrapped_type(Type const& t) {
  object_value_class const* none = builtin_class(builtin::NONE);
  object_value_class const* undefined = builtin_class(builtin::UNDEFINED);
  object_value_class const* computed = builtin_class(builtin::COMPUTED);
  small_vector<Any, 6> parts = t.part_items();
  std::vector<Any> kept;
  bool changed = false;
  for (Any const& p : parts) {
    if (p.get() == none || p.get() == undefined) {
      changed = true;
      continue;
    }
    if (p.is_kind(ObjectType::CLASS)) {
      auto const* k = static_cast<object_value_class const*>(p.get());
      if (k->parent_generic() == computed && k->parameter_values().size()) {
        kept.push_back(k->parameter_values()[0]);
        changed = true;
        continue;
      }
    }
    kept.push_back(p);
  }
  if (!changed) return t;
  return t.isIntersection() ? type_intersection_unsafe(kept) : type_union_of_unsafe(kept);
}

std::string parameter_base_name(Type const& t) {
  Union<Class_Generic, None> cls = unwrapped_type(t).toClass();
  if (cls.empty()) return "arg";
  object_value_class const* k = Class_Generic(cls).object();
  object_value_class const* classes = builtin_class(builtin::CLASS);
  if (k == classes || k->is_ancestor(classes)) return "c";
  if (is_boxed_class(k)) return "boxed";
  if (k == builtin_class(builtin::INTEGER)) return "n";
  if (k == builtin_class(builtin::FLOAT)) return "f";
  if (k == builtin_class(builtin::BOOLEAN)) return "b";
  if (k == builtin_class(builtin::STRING)) return "s";
  std::string name(k->name().u8());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void check_signature(object_value_callable const& callable, Signature const& signature,
                     std::vector<Type> const& generated) {
  Union<Class_Generic, None> cls = Class_Generic::cast(callable.declaring_context());
  String name = callable.name();
  auto fail = [&](char const* with_class, char const* without_class, Any const& a, Any const& b) {
    if (!cls.empty()) throw Error(String(with_class).arg(Class_Generic(cls).name(), name, a, b));
    throw Error(String(without_class).arg(name, a, b));
  };
  Type declared = signature.resultType();
  Type made = generated[0];
  bool result_agrees = has_type_variables(declared) || made.conformsTo(declared) ||
                       (is_boxed_type(declared) && is_boxed_type(made));
  if (!result_agrees)
    fail("[{}::{}]: Return type mismatch: {} and {}.", "{}: Return type mismatch: {} and {}.", display(made),
         display(declared));
  small_vector<Any, 6> params = signature.parameter_items();
  std::size_t s = params.size(), n = generated.size() - 1;
  if (s != n) {
    std::string detail = s > n ? "missing parameters: " : "extra parameters: ";
    bool first = true;
    auto add = [&](Type const& t) {
      if (!first) detail += ", ";
      first = false;
      detail += t.name().u8();
    };
    if (s > n)
      for (std::size_t i = n; i < s; ++i) add(Parameter(params[static_cast<unsigned>(i)]).type());
    else
      for (std::size_t i = s + 1; i <= n; ++i) add(generated[i]);
    String text{std::string_view(detail)};
    if (!cls.empty())
      throw Error(
          String("[{}::{}]: Parameter count mismatch: {}.").arg(Class_Generic(cls).name(), name, text));
    throw Error(String("{}: Parameter count mismatch: {}.").arg(name, text));
  }
  for (std::size_t d = 0; d < n; ++d) {
    Type q = Parameter(params[static_cast<unsigned>(d)]).type();
    if (has_type_variables(q)) continue;
    Type g = generated[d + 1];
    if (q.conformsTo(g) || g.conformsTo(q) || (is_boxed_type(q) && is_boxed_type(g))) continue;
    fail("[{}::{}]: Parameter type mismatch: {} and {}.", "{}: Parameter type mismatch: {} and {}.", q.name(),
         g.name());
  }
}

namespace {

// A class's qualified name: builtin classes live in the module "quon".
std::string qualified_class_name(object_value_class const* cls) {
  std::string name(cls->name().u8());
  for (std::size_t i = 0; i < builtin_count; ++i)
    if (builtin_class(builtin(i)) == cls) return "quon." + name;
  Any context = cls->declaring_context();
  if (context.is_kind(ObjectType::CLASS))
    return qualified_class_name(static_cast<object_value_class*>(context.get())) + "." + name;
  return name;
}

}  // namespace

String qualname(Type const& t) {
  if (t.isAny()) return String("quon.Any");
  if (t.isUntyped()) return String("quon.Untyped");
  if (t.hasExplicitName()) return t.name();
  uint32_t f = t.flags();
  char const* separator = (f & Type::INTERSECTION) ? " & " : ((f & Type::DIFFERENCE) ? " - " : " | ");
  std::string text;
  for (Any const& p : t.part_items()) {
    if (!text.empty()) text += separator;
    if (p.is_kind(ObjectType::CLASS))
      text += qualified_class_name(static_cast<object_value_class*>(p.get()));
    else if (is_type_object(p))
      text += qualname(Type(p)).u8();
    else if (is_type_variable_object(p))
      text += TypeVariable::adopt(p).name().u8();
    else if (is_type_value_object(p))
      text += display(TypeValue::adopt(p).value()).u8();
    else
      text += "{function}";
  }
  if (text.empty()) return t.name();
  return String(std::string_view(text));
}

}  // namespace internal
}  // namespace quon
