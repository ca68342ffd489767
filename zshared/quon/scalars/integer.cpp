// Integers: the cast, the text form, and the script class "Integer" that the
// built-in class takes on first use (conversions, the four operators,
// identity comparison, and the factory that calling the class runs).
// Integer operands are combined exactly, wrapping modulo 2^64; a quotient
// that is not whole is a Float.
#include <cmath>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/arithmetic.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/text/number_text.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

constexpr int k_max_cast_steps = 256;

int64_t wrapping_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapping_sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrapping_mul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// v / i for integers: NaN by 0, the whole quotient as an Integer, otherwise
// the quotient as a Float. INT64_MIN / -1 wraps like the other operators.
Any integer_quotient(int64_t v, int64_t i) {
  if (i == 0) return float_nan();
  if (i == -1) return Integer(wrapping_sub(0, v));
  if (v % i == 0) return Integer(v / i);
  return float_of(static_cast<double>(v) / static_cast<double>(i));
}

enum class op { ADD, SUB, MUL, DIV };

Any integer_arithmetic(Integer const& self, Any const& other, op which) {
  int64_t const v = self.value();
  operand_view view = view_of(other);
  switch (view.kind) {
    case operand_view::NONE:
      switch (which) {
        case op::ADD:
          return self;
        case op::DIV:
          return float_nan();
        default:
          return None::value();
      }
    case operand_view::INTEGER:
      switch (which) {
        case op::ADD:
          return Integer(wrapping_add(v, view.integer));
        case op::SUB:
          return Integer(wrapping_sub(v, view.integer));
        case op::MUL:
          return Integer(wrapping_mul(v, view.integer));
        case op::DIV:
          return integer_quotient(v, view.integer);
      }
      break;
    case operand_view::FLOAT: {
      double const f = view.real;
      double const x = static_cast<double>(v);
      std::optional<int64_t> whole = integral_in_range(f);
      if (whole) {
        switch (which) {
          case op::ADD:
            return Integer(wrapping_add(v, *whole));
          case op::SUB:
            return Integer(wrapping_sub(v, *whole));
          case op::MUL:
            return Integer(wrapping_mul(v, *whole));
          case op::DIV: {
            if (f == 0) return float_nan();
            double q = x / f;
            if (std::optional<int64_t> whole_q = integral_in_range(q)) return Integer(*whole_q);
            return float_of(q);
          }
        }
      }
      switch (which) {
        case op::ADD:
          return float_of(x + f);
        case op::SUB:
          return float_of(x - f);
        case op::MUL:
          return float_of(x * f);
        case op::DIV:
          return float_of(x / f);
      }
      break;
    }
    case operand_view::BOOLEAN:
      switch (which) {
        case op::ADD:
          return Integer(view.truth ? wrapping_add(v, 1) : v);
        case op::SUB:
          return Integer(view.truth ? wrapping_sub(v, 1) : v);
        case op::MUL:
          return Integer(view.truth ? v : 0);
        case op::DIV:
          return view.truth ? Any(self) : float_nan();
      }
      break;
    default:
      break;
  }
  return unsupported_argument(other);
}

Integer integer_self(Integer self) {
  return self;
}
void integer_init(Any) {}
Any integer_add(Integer self, Any other) {
  return integer_arithmetic(self, other, op::ADD);
}
Any integer_sub(Integer self, Any other) {
  return integer_arithmetic(self, other, op::SUB);
}
Any integer_mul(Integer self, Any other) {
  return integer_arithmetic(self, other, op::MUL);
}
Any integer_div(Integer self, Any other) {
  return integer_arithmetic(self, other, op::DIV);
}
bool integer_is_same(Integer self, Any other) {
  Any plain = unwrap(other);
  return plain.is_kind(ObjectType::INTEGER) && Integer(plain).value() == self.value();
}
Any integer_convert(Integer self, Class_Generic cls) {
  object_value_class const* target = cls.object();
  if (target == builtin_class(builtin::BOOLEAN)) return Any(self.value() != 0);
  if (target == builtin_class(builtin::FLOAT)) return float_of(static_cast<double>(self.value()));
  if (target == builtin_class(builtin::STRING)) return self.toString();
  return unsupported_conversion();
}
Any integer_try_from(Any source, Class_Generic cls) {
  Any plain = unwrap(source);
  if (!plain.is_kind(ObjectType::STRING) || String(plain).length() == 0) return None::value();
  std::optional<int64_t> parsed = integer_in_text(String(plain).u16());
  if (!parsed) return None::value();
  Integer made(*parsed);
  return Type(cls).matches(made) ? Any(made) : Any(None::value());
}
Any integer_from(Any value) {
  return integer_from_value(value);
}

void bind_integer_members() {
  Class_Generic cls = builtin_class_handle(builtin::INTEGER);
  char const* self_doc = "Returns self (immutable).";
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
      class_entry(DefClassEntries::example,
                  {Any("C++"), Any("const Integer i( 123 ); const String s = i.toString();")}),
      class_entry(DefClassEntries::annotations, {Any("@cppNativeName"), Any("int64_t")}),
      class_entry(DefClassEntries::methods_override,
                  {I_Cloneable::getClass(), script_method("clone", &integer_self, nullptr, self_doc),
                   script_method("deepClone", &integer_self, nullptr, self_doc)}),
      class_entry(DefClassEntries::methods,
                  {script_method("__add__", &integer_add), script_method("__div__", &integer_div),
                   script_method("__init__", &integer_init, "source", nullptr, {}, true),
                   script_method("__isSame__", &integer_is_same), script_method("__mul__", &integer_mul),
                   script_method("__sub__", &integer_sub),
                   script_method("__tryConvertTo__", &integer_convert, nullptr,
                                 "Converts to Boolean, Float, or String."),
                   script_method("__tryFrom__", &integer_try_from, nullptr, nullptr, {}, true)}),
  });
  object_value_class* object = cls.object();
  object->set_initial_value_for_fields(I_Immutable(Any(0)));
  object->set_factory_unsafe(scalar_factory(Any(0), make_closure(&integer_from, String())));
}

member_binding g_integer_members{bind_integer_members};

}  // namespace

namespace internal {

Any integer_from_value(Any const& value) {
  Union<Integer, None> found = Integer::cast(value);
  if (!found.empty()) return found;
  if (std::optional<Any> converted = try_convert_to(value, Integer::getClass())) return *converted;
  return Error(String("Invalid argument: {}").arg(value));
}

I_Callable<Any> scalar_factory(Any nothing_given, I_Callable_Generic converter) {
  auto* set = new object_value_multimethod();
  I_Callable_Generic made(Any(instance_ptr{set}));
  set->add_function(make_constant_callable(std::move(nothing_given)));
  converter.setIndependent(true);
  set->add_function(converter);
  set->set_independent(true);
  return I_Callable<Any>(made);
}

}  // namespace internal

String Integer::toString() const {
  return String::fromInteger(value(), 10);
}

Union<Integer, None> Integer::cast(Any const& v) {
  Any current = v;
  for (int step = 0; step < k_max_cast_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::INTEGER:
        return Union<Integer, None>(current);
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        current = unwrap(std::move(current));
        continue;
      default:
        break;
    }
    if (!p->has_prototype()) break;
    current = p->prototype();
  }
  return Union<Integer, None>();
}

Class_Generic const& Integer::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::INTEGER));
  g_integer_members.ensure();
  return cls;
}

}  // namespace quon
