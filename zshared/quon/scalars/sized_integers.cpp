#include "zshared/quon/scalars/sized_integers.h"

#include <limits>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

// The bounds travel in the predicate's data: `values` holds low and high,
// `mark` tells an unsigned range.
predicate_data sized_bounds_data(integer_bounds const& b) {
  predicate_data data;
  if (b.is_unsigned) {
    data.values.push_back(Any(static_cast<unsigned long long>(b.unsigned_low)));
    data.values.push_back(Any(static_cast<unsigned long long>(b.unsigned_high)));
  } else {
    data.values.push_back(Any(static_cast<long long>(b.low)));
    data.values.push_back(Any(static_cast<long long>(b.high)));
  }
  data.mark = b.is_unsigned ? 1 : 0;
  return data;
}

uint64_t sized_bits_of(Any const& integer) noexcept {
  return static_cast<object_value_integer const*>(integer.get())->bits();
}

integer_bounds sized_bounds_of(predicate_data const& data) noexcept {
  integer_bounds b;
  b.is_unsigned = data.mark != 0;
  if (data.values.size() < 2) return b;
  if (b.is_unsigned) {
    b.unsigned_low = sized_bits_of(data.values[0]);
    b.unsigned_high = sized_bits_of(data.values[1]);
  } else {
    b.low = static_cast<int64_t>(sized_bits_of(data.values[0]));
    b.high = static_cast<int64_t>(sized_bits_of(data.values[1]));
  }
  return b;
}

bool sized_test_range(predicate_data const& data, Any const& value) {
  return !cast_to_bounds(value, sized_bounds_of(data)).empty();
}

// The conformance test of a ranged type: another ranged type conforms when
// its range lies inside this one.
bool sized_test_conformance(predicate_data const& data, Any const& value) {
  if (!is_type_object(value)) return false;
  integer_bounds theirs;
  if (!ranged_type_bounds(Type(value), theirs)) return false;
  integer_bounds mine = sized_bounds_of(data);
  if (!theirs.is_unsigned && !mine.is_unsigned) return theirs.low >= mine.low && theirs.high <= mine.high;
  if (!theirs.is_unsigned)
    return theirs.low >= 0 && static_cast<uint64_t>(theirs.low) >= mine.unsigned_low &&
           static_cast<uint64_t>(theirs.high) <= mine.unsigned_high;
  if (!mine.is_unsigned)
    return theirs.unsigned_high <= uint64_t(INT64_MAX) &&
           static_cast<int64_t>(theirs.unsigned_low) >= mine.low &&
           static_cast<int64_t>(theirs.unsigned_high) <= mine.high;
  return theirs.unsigned_low >= mine.unsigned_low && theirs.unsigned_high <= mine.unsigned_high;
}

struct sized_description {
  char const* name;
  char const* doc;
  char const* native_name;
  integer_bounds bounds;
};

integer_bounds sized_signed_bounds(int64_t low, int64_t high) {
  integer_bounds b;
  b.low = low;
  b.high = high;
  return b;
}

integer_bounds sized_unsigned_bounds(uint64_t high) {
  integer_bounds b;
  b.unsigned_high = high;
  b.is_unsigned = true;
  return b;
}

// The range test: two range tests are the same when their bounds are, their
// names aside.
class object_value_range_predicate final : public object_value_type_predicate {
 public:
  explicit object_value_range_predicate(integer_bounds const& bounds)
      : object_value_type_predicate(sized_test_range, sized_bounds_data(bounds)), m_bounds(bounds) {}
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_range_predicate(m_bounds));
  }
  bool is_same(object_value_callable const& other) const override {
    auto const* theirs = dynamic_cast<object_value_range_predicate const*>(&other);
    if (!theirs || theirs->m_bounds.is_unsigned != m_bounds.is_unsigned) return false;
    integer_bounds const& b = theirs->m_bounds;
    return m_bounds.is_unsigned
               ? b.unsigned_low == m_bounds.unsigned_low && b.unsigned_high == m_bounds.unsigned_high
               : b.low == m_bounds.low && b.high == m_bounds.high;
  }

 private:
  integer_bounds m_bounds;
};

I_Callable<Boolean> make_range_predicate(integer_bounds const& bounds, String name) {
  auto* made = new object_value_range_predicate(bounds);
  I_Callable<Boolean> handle(I_Callable_Generic(Any(instance_ptr{made})));
  made->rename(std::move(name));
  return handle;
}

Any sized_bound_text(integer_bounds const& b, bool high) {
  if (b.is_unsigned) return Any(static_cast<unsigned long long>(high ? b.unsigned_high : b.unsigned_low));
  return Any(static_cast<long long>(high ? b.high : b.low));
}

// "[min:max]", the name of a run-time range and of its class.
String sized_range_name(integer_bounds const& b) {
  return String("[{}:{}]").arg(sized_bound_text(b, false), sized_bound_text(b, true));
}

// What calling a ranged type does: the argument itself when it is an integer
// in range, else an Error naming the bounds. Unlike the range test, an
// unsigned range refuses a negative integer instead of reading its bits.
Any sized_check_value(integer_bounds const& b, Any const& value) {
  Any low = sized_bound_text(b, false);
  Any high = sized_bound_text(b, true);
  Union<Integer, None> cast = Integer::cast(value);
  if (cast.empty())
    return Error(String("[RangedInteger<{},{}>::fromValue] Expected an Integer value.").arg(low, high));
  Any integer = static_cast<Any const&>(cast);
  auto const* number = static_cast<object_value_integer const*>(integer.get());
  uint64_t bits = number->bits();
  bool negative = number->fits_signed() && static_cast<int64_t>(bits) < 0;
  bool inside;
  if (b.is_unsigned)
    inside = !negative && bits >= b.unsigned_low && bits <= b.unsigned_high;
  else
    inside =
        number->fits_signed() && static_cast<int64_t>(bits) >= b.low && static_cast<int64_t>(bits) <= b.high;
  if (inside) return value;
  return Error(String("[RangedInteger<{},{}>::fromValue] Value {} is out of range.").arg(low, high, integer));
}

Type make_ranged_type(Class_Generic const& cls, Any const& name, integer_bounds const& b) {
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  String predicate_name = name.is_kind(ObjectType::STRING) ? String(name) : sized_range_name(b);
  Type made = make_type(make_range_predicate(b, predicate_name), std::move(parts), 0);
  set_type_slot(made, TYPE_CONFORMED_BY, make_predicate(sized_test_conformance, sized_bounds_data(b)));
  I_Callable_Generic check = make_closure_of<Any, Any>([b](Any value) { return sized_check_value(b, value); },
                                                       String("RangedInteger::fromValue"));
  made.get()->set_prototype(std::move(check));
  made.rename(String("RangedInteger<{},{}>").arg(sized_bound_text(b, false), sized_bound_text(b, true)));
  return made;
}

// Integer's subclass for the bounds; the validator gives it its ranged type
// once the engine has made it.
Class_Generic make_ranged_class(integer_bounds const& b) {
  String name = sized_range_name(b);
  I_Callable_Generic initialise = make_closure_of<Any, Class_Generic>(
      [b, name](Class_Generic cls) {
        cls.object()->set_typemask(make_ranged_type(cls, name, b));
        return None::value();
      },
      String("RangedInteger class initialiser"));
  small_vector<Any, 6> entries;
  entries.push_back(name);
  for (Any entry : {class_entry(DefClassEntries::extends, {Integer::getClass()}),
                    class_entry(DefClassEntries::doc, {Any("")}),
                    class_entry(DefClassEntries::validator, {std::move(initialise)})})
    entries.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defclass(List_Generic::create(std::move(entries)));
  if (defined.isError()) throw Error::cast(defined);
  return Class_Generic(defined);
}

Type make_sized_type(Class_Generic const& cls, sized_description const& d) {
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  I_Callable<Boolean> predicate = make_range_predicate(d.bounds, String(d.name));
  Type made = make_type(predicate, std::move(parts), Type::EXPLICIT_NAME, String(d.name));
  set_type_slot(made, TYPE_CONFORMED_BY, make_predicate(sized_test_conformance, sized_bounds_data(d.bounds)));
  made.setDoc(String(d.doc));
  made.setAnnotation(String("@cppNativeName"), Any(String(d.native_name)));
  return made;
}

// The class carries its type's doc, so that no class of the library goes
// undocumented.
Class_Generic make_sized_class(char const* name, char const* doc, I_Callable_Generic type_factory) {
  return define_builtin_class(
      {
          Any(name),
          class_entry(DefClassEntries::extends, {Integer::getClass()}),
          class_entry(DefClassEntries::module, {Any("quon")}),
          class_entry(DefClassEntries::doc, {Any(doc)}),
          class_entry(DefClassEntries::type_factory, {std::move(type_factory)}),
      },
      false);
}

}  // namespace

bool integer_in_bounds(Any const& integer, integer_bounds const& b) noexcept {
  auto const* number = static_cast<object_value_integer const*>(integer.get());
  uint64_t bits = number->bits();
  if (b.is_unsigned) return bits >= b.unsigned_low && bits <= b.unsigned_high;
  // The full signed range takes every integer, as the full unsigned one does.
  if (b.low == INT64_MIN && b.high == INT64_MAX) return true;
  // An unsigned value above INT64_MAX lies outside every signed range.
  if (!number->fits_signed()) return false;
  int64_t v = static_cast<int64_t>(bits);
  return v >= b.low && v <= b.high;
}

bool integer_value_in_bounds(Any const& integer, integer_bounds const& bounds, int64_t& value) noexcept {
  value = static_cast<int64_t>(static_cast<object_value_integer const*>(integer.get())->bits());
  return integer_in_bounds(integer, bounds);
}

Any cast_to_bounds(Any const& value, integer_bounds const& bounds) {
  Union<Integer, None> integer = Integer::cast(value);
  return !integer.empty() && integer_in_bounds(integer, bounds) ? Any(integer) : Any();
}

bool ranged_type_bounds(Type const& type, integer_bounds& bounds) {
  Any predicate = type_slot_value(type, TYPE_PREDICATE);
  if (!predicate.is_kind(ObjectType::CALLABLE)) return false;
  auto const* test = dynamic_cast<object_value_type_predicate const*>(
      static_cast<object_value_callable const*>(predicate.get()));
  if (!test || test->test_function() != &sized_test_range) return false;
  bounds = sized_bounds_of(test->data());
  return true;
}

int64_t ranged_integer_type_min(Type const& type) {
  integer_bounds b;
  if (!ranged_type_bounds(type, b)) return INT64_MIN;
  if (!b.is_unsigned) return b.low;
  return b.unsigned_low > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(b.unsigned_low);
}

int64_t ranged_integer_type_max(Type const& type) {
  integer_bounds b;
  if (!ranged_type_bounds(type, b)) return INT64_MAX;
  if (!b.is_unsigned) return b.high;
  return b.unsigned_high > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(b.unsigned_high);
}

Type create_ranged_integer_type(Class_Generic const& cls, Any const& name, long long min, long long max) {
  return make_ranged_type(cls, name, sized_signed_bounds(min, max));
}

Type create_unsigned_ranged_integer_type(Class_Generic const& cls, Any const& name, unsigned long long min,
                                         unsigned long long max) {
  integer_bounds b = sized_unsigned_bounds(max);
  b.unsigned_low = min;
  return make_ranged_type(cls, name, b);
}

Class_Generic create_ranged_integer_class(long long min, long long max) {
  return make_ranged_class(sized_signed_bounds(min, max));
}

Class_Generic create_unsigned_ranged_integer_class(unsigned long long min, unsigned long long max) {
  integer_bounds b = sized_unsigned_bounds(max);
  b.unsigned_low = min;
  return make_ranged_class(b);
}

}  // namespace internal

// Each class: its description, the cast over its bounds, a type built once
// and a class built once whose type factory hands out that type.
#define QUON_SIZED_INTEGER(X, DOC, NATIVE, BOUNDS)                                                   \
  namespace {                                                                                        \
  sized_description const& X##_description() {                                                       \
    static sized_description const d{#X, DOC, NATIVE, BOUNDS};                                       \
    return d;                                                                                        \
  }                                                                                                  \
  Type X##_type_factory() {                                                                          \
    return X::getType();                                                                             \
  }                                                                                                  \
  }                                                                                                  \
  Union<X, None> X::cast(Any const& value) {                                                         \
    return Union<X, None>(cast_to_bounds(value, X##_description().bounds));                          \
  }                                                                                                  \
  Type const& X::getType() {                                                                         \
    static Type const type = make_sized_type(getClass(), X##_description());                         \
    return type;                                                                                     \
  }                                                                                                  \
  Class_Generic const& X::getClass() {                                                               \
    thread_local bool building = false;                                                              \
    refuse_recursive_class_build(building, #X);                                                      \
    static Class_Generic const cls = [] {                                                            \
      class_init_guard guard(building);                                                              \
      return make_sized_class(#X, DOC, make_closure(&X##_type_factory, String(#X " type factory"))); \
    }();                                                                                             \
    return cls;                                                                                      \
  }

QUON_SIZED_INTEGER(Int8, "Signed 8-bit integer type.", "int8_t", sized_signed_bounds(-128, 127))
QUON_SIZED_INTEGER(Int16, "Signed 16-bit integer type.", "int16_t", sized_signed_bounds(-32768, 32767))
QUON_SIZED_INTEGER(Int32, "Signed 32-bit integer type.", "int32_t", sized_signed_bounds(INT32_MIN, INT32_MAX))
QUON_SIZED_INTEGER(Int64, "Signed 64-bit integer type.", "int64_t", sized_signed_bounds(INT64_MIN, INT64_MAX))
QUON_SIZED_INTEGER(UInt8, "Unsigned 8-bit integer type.", "uint8_t", sized_unsigned_bounds(UINT8_MAX))
QUON_SIZED_INTEGER(UInt16, "Unsigned 16-bit integer type.", "uint16_t", sized_unsigned_bounds(UINT16_MAX))
QUON_SIZED_INTEGER(UInt32, "Unsigned 32-bit integer type.", "uint32_t", sized_unsigned_bounds(UINT32_MAX))
QUON_SIZED_INTEGER(UInt64, "Unsigned 64-bit integer type.", "uint64_t", sized_unsigned_bounds(UINT64_MAX))

#undef QUON_SIZED_INTEGER

}  // namespace quon
