// Floats: the cast, the text form, the checked conversion from an integer,
// and the script class "Float" that the built-in class takes on first use.
// A Float converts to an Integer only when it is a number within the 64-bit
// range; NaN and the values beyond are the unsupported conversion.
#include <cmath>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/arithmetic.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

constexpr int k_max_cast_steps = 256;

enum class op { ADD, SUB, MUL, DIV };

Any float_arithmetic(Float const& self, Any const& other, op which) {
  double const x = self.value();
  operand_view view = view_of(other);
  double f = 0;
  switch (view.kind) {
    case operand_view::NONE:
      switch (which) {
        case op::ADD:
        case op::SUB:
          return self;
        case op::MUL:
          return None::value();
        case op::DIV:
          return float_nan();
      }
      break;
    case operand_view::INTEGER:
      f = static_cast<double>(view.integer);
      break;
    case operand_view::FLOAT:
      f = view.real;
      break;
    case operand_view::BOOLEAN:
      switch (which) {
        case op::ADD:
          return float_of(view.truth ? x + 1 : x);
        case op::SUB:
          return float_of(view.truth ? x - 1 : x);
        case op::MUL:
          return float_of(view.truth ? x : 0.0);
        case op::DIV:
          return view.truth ? Any(self) : float_nan();
      }
      break;
    default:
      return unsupported_argument(other);
  }
  switch (which) {
    case op::ADD:
      return float_of(x + f);
    case op::SUB:
      return float_of(x - f);
    case op::MUL:
      return float_of(x * f);
    case op::DIV:
      return f == 0 ? float_nan() : float_of(x / f);
  }
  return unsupported_argument(other);
}

Float float_self(Float self) {
  return self;
}
void float_init(Any) {}
Any float_add(Float self, Any other) {
  return float_arithmetic(self, other, op::ADD);
}
Any float_sub(Float self, Any other) {
  return float_arithmetic(self, other, op::SUB);
}
Any float_mul(Float self, Any other) {
  return float_arithmetic(self, other, op::MUL);
}
Any float_div(Float self, Any other) {
  return float_arithmetic(self, other, op::DIV);
}
bool float_is_same(Float self, Any other) {
  Any plain = unwrap(other);
  return plain.is_kind(ObjectType::FLOAT) && Float(plain).value() == self.value();
}
Any float_convert(Float self, Class_Generic cls) {
  object_value_class const* target = cls.object();
  double const x = self.value();
  if (target == builtin_class(builtin::BOOLEAN)) return Any(x != 0);
  if (target == builtin_class(builtin::INTEGER)) {
    // NaN and values beyond the 64-bit range have no integer; truncation
    // toward zero otherwise.
    if (std::isnan(x) || x < -9223372036854775808.0 || x >= 9223372036854775808.0)
      return unsupported_conversion();
    return Integer(static_cast<int64_t>(std::trunc(x)));
  }
  if (target == builtin_class(builtin::STRING)) return self.toString();
  return unsupported_conversion();
}
Any float_from(Any value) {
  return float_from_value(value);
}

void bind_float_members() {
  Class_Generic cls = builtin_class_handle(builtin::FLOAT);
  char const* self_doc = "Returns self (immutable).";
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
      class_entry(DefClassEntries::final),
      class_entry(DefClassEntries::example, {Any("C++"), Any("const Float f( 1.5 );\nconst Any a( 2.25 );")}),
      class_entry(DefClassEntries::annotations, {Any("@cppNativeName"), Any("double")}),
      class_entry(DefClassEntries::methods_override,
                  {I_Cloneable::getClass(), script_method("clone", &float_self, nullptr, self_doc),
                   script_method("deepClone", &float_self, nullptr, self_doc)}),
      class_entry(DefClassEntries::methods,
                  {script_method("__add__", &float_add), script_method("__div__", &float_div),
                   script_method("__init__", &float_init, "source ", nullptr, {}, true, {None::value()}),
                   script_method("__isSame__", &float_is_same), script_method("__mul__", &float_mul),
                   script_method("__sub__", &float_sub),
                   script_method("__tryConvertTo__", &float_convert, nullptr,
                                 "Converts to Boolean, Integer, or String.")}),
  });
  object_value_class* object = cls.object();
  object->set_initial_value_for_fields(I_Immutable(Any(0.0)));
  object->set_factory_unsafe(scalar_factory(Any(0.0), make_closure(&float_from, String())));
}

member_binding g_float_members{bind_float_members};

}  // namespace

namespace internal {
Any float_from_value(Any const& value) {
  Union<Float, None> found = Float::cast(value);
  if (!found.empty()) return found;
  if (std::optional<Any> converted = try_convert_to(value, Float::getClass())) return *converted;
  return Error(String("Invalid argument: {}").arg(value));
}
}  // namespace internal

String Float::toString() const {
  return String::fromFloat(value());
}

Union<Float, Computed<Float>, Error> Float::tryFromInteger(int64_t value) {
  using result = Union<Float, Computed<Float>, Error>;
  constexpr uint64_t two_53 = uint64_t(1) << 53;
  if (static_cast<uint64_t>(value) + two_53 > (uint64_t(1) << 54) - 1)
    return result(Error(String("Integer value is out of range for Float conversion.")));
  return result(Float(static_cast<double>(value)));
}

Union<Float, None> Float::cast(Any const& v) {
  Any current = v;
  for (int step = 0; step < k_max_cast_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::FLOAT:
        return Union<Float, None>(current);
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
  return Union<Float, None>();
}

Class_Generic const& Float::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::FLOAT));
  g_float_members.ensure();
  return cls;
}

}  // namespace quon
