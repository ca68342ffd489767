// Calendar dates: a year, a month and a day, immutable, without time of day
// or zone. A Date is an instance of the class "Date" (module "quon") whose one
// field "_packed" holds the three parts in one integer:
//
//   bits 0-31   year, signed 32-bit (proleptic Gregorian)
//   bits 32-39  month, 1 = January
//   bits 40-47  day of the month
//   bits 48-63  zero
//
// A field that is empty or holds no integer reads as 0, 0, 0. The native
// constructors store what they are given; the script constructor checks.
#pragma once

#include <chrono>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"

namespace quon {

class Date : public I_Cloneable, public I_Immutable {
 public:
  // The shared default date, 1970-01-01.
  Date();
  Date(int year, unsigned char month, unsigned char day);
  // The standard date's fields as they are, valid or not.
  Date(std::chrono::year_month_day date);
  Date(Date const& o) noexcept : Any(static_cast<Any const&>(o)), I_Cloneable(), I_Immutable() {}
  Date(Date&& o) noexcept : Any(std::move(static_cast<Any&>(o))), I_Cloneable(), I_Immutable() {}
  Date& operator=(Date const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  Date& operator=(Date&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  // Adopts a value known to be a date.
  explicit Date(Any const& value) noexcept : Any(value) {}

  int year() const;
  unsigned char month() const;
  unsigned char day() const;
  // "YYYY-MM-DD", the year left-filled with "0" to four digits.
  String toISOString() const;
  operator std::chrono::year_month_day() const;
  // Today in UTC; the local zone plays no part.
  static Date currentDate();

  // The value as a date (an instance of "Date" or of a class derived from
  // it), else None.
  static Union<Date, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();

  // The names of the script members and of the field.
  static meta_method<String> const $toISOString;
  static meta_property<Integer> const $$year;
  static meta_property<Integer> const $$month;
  static meta_property<Integer> const $$day;
  static meta_field<Integer> const $_packed;

  // The packed field for the parts, and the parts of a packed field.
  static int64_t pack(int year, unsigned char month, unsigned char day) noexcept;
};

}  // namespace quon
