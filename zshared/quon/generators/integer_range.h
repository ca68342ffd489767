// Ranges: the immutable arithmetic sequence of 64-bit integers start,
// start + step, ... up to but not including stop (a negative step counts
// down). A range is an instance of the class "Range" (module "quon") with
// three fields, "_start", "_stop" and "_step" (slots 0 to 2, Integers; a
// field without an integer reads as 0, 0 and 1); its items are never
// stored: length, indexing and membership are computed. The step is never
// 0: the native constructors make it 1, the script constructor refuses it.
// The arithmetic is exact over the whole 64-bit range; a range of more than
// 2147483647 items reports that many, and its items beyond are not reached
// by index.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"

namespace quon {

class Range : public I_Sequence<Integer>, public I_Cloneable, public I_Immutable {
 public:
  // The shared empty range (0, 0, 1).
  Range();
  // (0, stop, 1).
  explicit Range(long long stop);
  Range(long long start, long long stop, long long step);
  Range(Range const& o) noexcept
      : Any(static_cast<Any const&>(o)), I_Sequence<Integer>(), I_Cloneable(), I_Immutable() {}
  Range(Range&& o) noexcept
      : Any(std::move(static_cast<Any&>(o))), I_Sequence<Integer>(), I_Cloneable(), I_Immutable() {}
  Range& operator=(Range const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  Range& operator=(Range&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  // Adopts a value known to be a range.
  explicit Range(Any const& value) noexcept : Any(value) {}

  long long start() const;
  long long stop() const;
  long long step() const;
  int length() const;
  bool isEmpty() const { return length() == 0; }
  // The item at the index (counted from the end when negative); the Integer
  // 0 (atOr: `def`) when there is none.
  Integer at(int index) const;
  Integer atOr(int index, Integer def) const;
  // An empty Integer counts as 0.
  bool contains(Integer value) const;
  // "range(start, stop)", with ", step" before the ")" when it is not 1.
  String toISOString() const;

  // The names of the script members and of the fields.
  static meta_method<String> const $toISOString;
  static meta_property<Integer> const $$start;
  static meta_property<Integer> const $$stop;
  static meta_property<Integer> const $$step;
  static meta_field<Integer> const $_start;
  static meta_field<Integer> const $_stop;
  static meta_field<Integer> const $_step;

  static Union<Range, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

}  // namespace quon
