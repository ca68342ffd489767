// Raw pointers, the integers that carry a native address, and the class of
// the no-object value.
#include "zshared/quon/scalars/raw_pointer.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

namespace {

std::string message_of(Any const& value) {
  Error error = Error::cast(unwrap(value));
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

Any computed_of(Any value) {
  return Computed_Generic::make(Computed_Generic::Policy::LAZY, make_constant_callable(std::move(value)));
}

uint64_t bits_of(Any const& value) {
  return static_cast<object_value_integer*>(value.get())->bits();
}

}  // namespace

TEST(RawPointer, CarriesTheAddressAsItsIntegerValue) {
  int target = 0;
  RawPointer null_pointer;
  RawPointer pointer(&target);
  EXPECT_EQ(null_pointer.address(), nullptr);
  EXPECT_EQ(null_pointer.value(), 0);
  EXPECT_EQ(pointer.address(), &target);
  EXPECT_EQ(bits_of(pointer), reinterpret_cast<uintptr_t>(&target));
  EXPECT_EQ(RawPointer(&target).value(), pointer.value());
  EXPECT_TRUE(class_of(pointer).same_object(RawPointer::getClass()));
  EXPECT_TRUE(RawPointer::getClass().object()->is_ancestor(Integer::getClass().object()));
  EXPECT_EQ(
      std::string(String(unwrap(RawPointer::getClass().annotationValue(String("@cppNativeName")))).u8()),
      "void*");
  EXPECT_EQ(RawPointer::getClass().doc().u8(), "Opaque non-owning native pointer.");
}

TEST(RawPointer, CastsAndTypesTellPointersFromPlainIntegers) {
  RawPointer pointer(reinterpret_cast<void*>(uintptr_t(4096)));
  struct row {
    char const* name;
    Any value;
    bool pointer;
    bool integer;
  };
  row const rows[] = {
      {"pointer", pointer, true, true},
      {"computed pointer", computed_of(pointer), true, true},
      {"plain integer", Any(4096), false, true},
      {"string", String("4096"), false, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!RawPointer::cast(r.value).empty(), r.pointer);
    EXPECT_EQ(RawPointer::getType().matches(r.value), r.pointer);
    EXPECT_EQ(Integer::getType().matches(r.value), r.integer);
  }
  EXPECT_TRUE(static_cast<Any const&>(RawPointer::cast(pointer)).same_object(pointer));
}

// Calling the class: an address gives a new pointer, a pointer itself, None
// or nothing the null pointer, anything else the argument's Error.
TEST(RawPointer, TheClassMakesPointersFromAddresses) {
  Class_Generic const& cls = RawPointer::getClass();
  RawPointer given(reinterpret_cast<void*>(uintptr_t(77)));
  struct row {
    char const* name;
    Any made;
    int64_t address;  // -1: an Error
  };
  row const rows[] = {
      {"integer", cls(Any(4096)), 4096}, {"none", cls(None::value()), 0},  {"nothing", cls(), 0},
      {"pointer", cls(given), 77},       {"string", cls(String("x")), -1},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any made = unwrap(r.made);
    if (r.address < 0) {
      EXPECT_NE(message_of(made).find("Expected argument of type 'Integer'"), std::string::npos)
          << message_of(made);
      continue;
    }
    ASSERT_FALSE(RawPointer::cast(made).empty()) << message_of(made);
    EXPECT_EQ(RawPointer(made).value(), r.address);
  }
  EXPECT_TRUE(unwrap(cls(given)).same_object(given));
}

TEST(NoneClass, CallingItGivesNoneAndItsTypeAcceptsOnlyNone) {
  Class_Generic const& cls = None::getClass();
  EXPECT_EQ(cls.name().u8(), "None");
  EXPECT_EQ(cls.doc().u8(), "No object.");
  EXPECT_TRUE(unwrap(cls()).is_kind(ObjectType::NONE));
  EXPECT_TRUE(class_of(None::value()).same_object(cls));
  struct row {
    char const* name;
    Any value;
    bool accepted;
  };
  for (row const& r : {row{"none", None::value(), true},
                       row{"computed none", computed_of(None::value()), true}, row{"zero", Any(0), false},
                       row{"empty string", String(""), false}, row{"undefined", Undefined(), false}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(None::getType().matches(r.value), r.accepted);
    Any cast = None::cast(r.value);
    EXPECT_EQ(!cast.empty(), r.accepted);
    EXPECT_EQ(cast.is_kind(ObjectType::NONE), r.accepted);
  }
}
