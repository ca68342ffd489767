#include "zshared/quon/generators/integer_range.h"

#include <climits>
#include <string>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/dates/value_class.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::DefClassEntries;
using internal::description_entry;

struct range_parts {
  int64_t start = 0;
  int64_t stop = 0;
  int64_t step = 1;
};

int64_t integer_field(Any const& range, unsigned slot, int64_t fallback) {
  Any v = internal::value_slot(range, slot);
  return v.is_kind(internal::ObjectType::INTEGER) ? Integer(v).value() : fallback;
}

range_parts parts_of(Any const& range) {
  return {integer_field(range, 0, 0), integer_field(range, 1, 0), integer_field(range, 2, 1)};
}

// The distance between two values and the step's magnitude are taken as
// unsigned numbers: both are exact even where the signed difference of the
// ends, or the negation of the most negative step, would overflow.
uint64_t magnitude(int64_t step) {
  return step < 0 ? 0 - static_cast<uint64_t>(step) : static_cast<uint64_t>(step);
}

uint64_t item_count(range_parts const& r) {
  if (r.step > 0) {
    if (r.stop <= r.start) return 0;
    return (static_cast<uint64_t>(r.stop) - static_cast<uint64_t>(r.start) - 1) / magnitude(r.step) + 1;
  }
  if (r.start <= r.stop) return 0;
  return (static_cast<uint64_t>(r.start) - static_cast<uint64_t>(r.stop) - 1) / magnitude(r.step) + 1;
}

int length_of(range_parts const& r) {
  uint64_t count = item_count(r);
  return count > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// The item at the index, or false when there is none. The item lies
// between the ends, so the unsigned sum wraps back to its exact value.
bool item_at(range_parts const& r, int index, int64_t& item) {
  int64_t i = index;
  int64_t n = length_of(r);
  if (i < 0) i += n;
  if (i < 0 || i >= n) return false;
  item = static_cast<int64_t>(static_cast<uint64_t>(r.start) +
                              static_cast<uint64_t>(i) * static_cast<uint64_t>(r.step));
  return true;
}

bool holds(range_parts const& r, int64_t v) {
  if (r.step > 0) {
    if (v < r.start || v >= r.stop) return false;
    return (static_cast<uint64_t>(v) - static_cast<uint64_t>(r.start)) % magnitude(r.step) == 0;
  }
  if (v > r.start || v <= r.stop) return false;
  return (static_cast<uint64_t>(r.start) - static_cast<uint64_t>(v)) % magnitude(r.step) == 0;
}

String range_text(range_parts const& r) {
  std::string text = "range(" + std::to_string(r.start) + ", " + std::to_string(r.stop);
  if (r.step != 1) text += ", " + std::to_string(r.step);
  text += ')';
  return String(std::string_view(text));
}

Any make_range(int64_t start, int64_t stop, int64_t step) {
  return internal::make_value_instance(Range::getClass(), {Any(start), Any(stop), Any(step == 0 ? 1 : step)});
}

Any r_init(int64_t start, int64_t stop, int64_t step) {
  if (step == 0) return Error(String("Range step cannot be zero."));
  return make_range(start, stop, step);
}
Range r_self(Range self) {
  return self;
}
bool r_contains(Range self, Integer value) {
  return self.contains(value);
}
Integer r_at_or(Range self, int index, Integer def) {
  return self.atOr(index, def);
}
Integer r_at(Range self, int index) {
  return self.at(index);
}
int r_len(Range self) {
  return self.length();
}
String r_text(Range self) {
  return self.toISOString();
}
int64_t r_start(Range self) {
  return self.start();
}
int64_t r_stop(Range self) {
  return self.stop();
}
int64_t r_step(Range self) {
  return self.step();
}

int r_compare(Range self, Any other) {
  Union<Range, None> cast = Range::cast(other);
  if (cast.empty()) return internal::identity_order(self, other);
  range_parts a = parts_of(self);
  range_parts b = parts_of(cast);
  int64_t const pairs[][2] = {{a.start, b.start}, {a.stop, b.stop}, {a.step, b.step}};
  for (auto const& pair : pairs)
    if (pair[0] != pair[1]) return pair[0] < pair[1] ? -1 : 1;
  return 0;
}

Any range_validator(std::span<Any const> args) {
  return internal::mark_cast_bit(args, internal::cast_bits::RANGE);
}

}  // namespace

meta_method<String> const Range::$toISOString("toISOString");
meta_property<Integer> const Range::$$start("start");
meta_property<Integer> const Range::$$stop("stop");
meta_property<Integer> const Range::$$step("step");
meta_field<Integer> const Range::$_start("_start");
meta_field<Integer> const Range::$_stop("_stop");
meta_field<Integer> const Range::$_step("_step");

Range::Range()
    : Any([] {
        static Any const shared = make_range(0, 0, 1);
        return shared;
      }()) {}

Range::Range(long long stop) : Any(make_range(0, stop, 1)) {}

Range::Range(long long start, long long stop, long long step) : Any(make_range(start, stop, step)) {}

long long Range::start() const {
  return parts_of(*this).start;
}
long long Range::stop() const {
  return parts_of(*this).stop;
}
long long Range::step() const {
  return parts_of(*this).step;
}
int Range::length() const {
  return length_of(parts_of(*this));
}

Integer Range::at(int index) const {
  int64_t item = 0;
  return item_at(parts_of(*this), index, item) ? Integer(static_cast<long long>(item)) : Integer(0);
}

Integer Range::atOr(int index, Integer def) const {
  int64_t item = 0;
  return item_at(parts_of(*this), index, item) ? Integer(static_cast<long long>(item)) : def;
}

bool Range::contains(Integer value) const {
  return holds(parts_of(*this), value.value());
}

String Range::toISOString() const {
  return range_text(parts_of(*this));
}

Union<Range, None> Range::cast(Any const& value) {
  return Union<Range, None>(internal::cast_by_bit(value, internal::cast_bits::RANGE));
}

Class_Generic const& Range::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Range");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    using internal::script_method;
    using internal::script_property;
    char const* self_doc = "Returns self (immutable).";
    Class_Generic integers =
        internal::instantiate_interface(I_Sequence_Generic::getClass(), {Integer::getType()});
    I_Callable_Generic init =
        script_method("__init__", &r_init, "start, stop, step", nullptr, {}, true, {Any(0), Any(0), Any(1)});
    return internal::define_value_class({
        Any("Range"),
        description_entry(DefClassEntries::extends,
                          {I_Cloneable::getClass(), I_Immutable::getClass(), integers}),
        description_entry(DefClassEntries::validator,
                          {internal::make_native_function("Range validator", range_validator, "cls")}),
        description_entry(DefClassEntries::final),
        description_entry(DefClassEntries::module, {Any("quon")}),
        description_entry(DefClassEntries::doc,
                          {Any("An immutable sequence of integers defined by start, stop and step.")}),
        description_entry(DefClassEntries::example, {Any("C++"), Any("const Range r( 0, 10, 2 );")}),
        description_entry(DefClassEntries::example, {Any("JavaScript"), Any("quon.Range( 0, 10, 2 )")}),
        description_entry(DefClassEntries::methods_override,
                          {I_Cloneable::getClass(), script_method("clone", &r_self, nullptr, self_doc),
                           script_method("deepClone", &r_self, nullptr, self_doc)}),
        description_entry(
            DefClassEntries::methods_override,
            {integers,
             script_method("contains", &r_contains, nullptr, "Returns TRUE if the range contains the value."),
             script_method("atOr", &r_at_or, nullptr, "Returns element by index or default value."),
             script_method("at", &r_at, nullptr, "Returns element by index.")}),
        description_entry(
            DefClassEntries::properties_override,
            {integers, script_property<Integer>("__len__", &r_len, "Count of elements in the range.")}),
        description_entry(
            DefClassEntries::methods,
            {script_method("__compare__", &r_compare), script_method("__display__", &r_text), init,
             script_method("toISOString", &r_text, nullptr, "Returns string representation of the range.")}),
        description_entry(
            DefClassEntries::properties,
            {script_property<Integer>("stop", &r_stop, "The stop of the range (exclusive)."),
             script_property<Integer>("step", &r_step, "The step between elements."),
             script_property<Integer>("start", &r_start, "The start of the range (inclusive).")}),
        description_entry(DefClassEntries::fields, {internal::value_field("_start", 0, &Integer::getType),
                                                    internal::value_field("_stop", 1, &Integer::getType),
                                                    internal::value_field("_step", 2, &Integer::getType)}),
    });
  }();
  return cls;
}

Type const& Range::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
