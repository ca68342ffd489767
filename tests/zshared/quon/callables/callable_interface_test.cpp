// The members of the callable interface "I_Callable<R>", reached through the
// class of the callable they are called on, its type factory and validator,
// and the interfaces of signals and of values made from code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

std::string message_text(Any const& value) {
  Error error = Error::cast(unwrap(value));
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

// The member of the value's class, bound to the value.
Any call_member(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method {}").arg(name));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

I_Callable_Generic first_argument_or_zero(int parameters, Type const& result) {
  auto* fn = new lambda_callable(parameters,
                                 [](std::span<Any const> args) { return args.empty() ? Any(0) : args[0]; });
  fn->set_result_type(result);
  return I_Callable_Generic(Any(instance_ptr{fn}));
}

// The integer a result holds; -1 for anything else.
int64_t integer_of(Any const& result) {
  Any plain = unwrap(result);
  return plain.is_kind(ObjectType::INTEGER) ? Integer(plain).value() : -1;
}

Any list_value(std::initializer_list<Any> items) {
  return list_of(items);
}

object_value_class* interface_object() {
  return I_Callable_Generic::getClass().object();
}

}  // namespace

// The interface's own description: what it declares, implements itself and
// leaves to the classes that implement it.
TEST(CallableInterfaceClass, DeclaresItsMembersFieldsAndParent) {
  Class_Generic const& cls = I_Callable_Generic::getClass();
  EXPECT_EQ(cls.name().u8(), "I_Callable");
  EXPECT_EQ(cls.doc().u8(), "Interface for invokable objects.");
  EXPECT_TRUE(cls.object()->is_abstract());
  EXPECT_TRUE(cls.object()->is_ancestor(I_HasAnnotations::getClass().object()));
  struct member {
    char const* name;
    bool abstract;
    char const* doc;
  };
  member const methods[] = {
      {"callWith", false, "Calls the object with anonymous arguments from a container."},
      {"callWithNamed", false, "Calls the object with named arguments from a container."},
      {"bindArguments", false, "Binds arguments to the function. Returns new function."},
      {"bindArgumentsFrom", false, "Binds arguments from a sequence to the function. Returns new function."},
      {"bindInstance", false,
       "Returns a callable with dependent functions bound to the instance. Independent functions are left "
       "intact."},
      {"bindNamedArgumentsFrom", false,
       "Binds named arguments from a map to the function. Returns new function."},
      {"bindResultType", false, "Binds arguments to the function. Returns new function."},
      {"annotationValue", false, nullptr},
      {"setAnnotation", false, nullptr},
      {"call", true, "Evaluates result using specified arguments."},
  };
  for (member const& m : methods) {
    SCOPED_TRACE(m.name);
    meta_method_untyped key(m.name);
    I_Callable_Generic const* found =
        m.abstract ? cls.object()->find_abstract_method(key) : cls.object()->find_method(key);
    ASSERT_NE(found, nullptr);
    if (m.doc) {
      EXPECT_EQ(I_HasDoc(*found).doc().u8(), m.doc);
    }
  }
  EXPECT_EQ(cls.object()->find_abstract_method(meta_method_untyped("call"))->importance(), 40);
  for (char const* p : {"declaringContext", "importance", "isIndependent", "annotations"}) {
    SCOPED_TRACE(p);
    EXPECT_NE(cls.object()->find_property(meta_property_untyped(p)), nullptr);
  }
  struct field_row {
    char const* name;
    bool persistent;
  };
  for (field_row const& f : {field_row{"_annotations", false}, field_row{"_declaring_context", false},
                             field_row{"_importance", true}, field_row{"_independent", true}}) {
    SCOPED_TRACE(f.name);
    meta_field_untyped key(f.name);
    EXPECT_GE(cls.object()->find_field(key), 0);
    EXPECT_EQ(cls.object()->fields_persistent().count(key) != 0, f.persistent);
  }
}

// bindArguments makes a new binding for any count, one value giving the
// single-value kind, and reports a missing callable as a count error.
TEST(CallableInterfaceMembers, BindArgumentsMakesANewBindingOfEachKind) {
  I_Callable_Generic f = first_argument_or_zero(2, Any::getType());
  struct row {
    char const* name;
    std::vector<Any> values;
    bool single;
  };
  for (row const& r :
       {row{"one", {Any(1)}, true}, row{"two", {Any(1), Any(2)}, false}, row{"none", {}, false}}) {
    SCOPED_TRACE(r.name);
    Any made = call_member(f, "bindArguments", r.values);
    ASSERT_TRUE(made.is_kind(ObjectType::CALLABLE)) << message_text(made);
    auto* binding = dynamic_cast<object_value_bind_args*>(made.get());
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->values().size(), r.values.size());
    small_vector<Any, 6> same;
    for (Any const& v : r.values) same.push_back(v);
    I_Callable_Generic expected = bind_positional(f, same, r.single);
    EXPECT_TRUE(binding->is_same(*expected.object()));
    EXPECT_FALSE(made.same_object(f));
  }
  // Even a constant gets a binding of its own here.
  I_Callable_Generic constant = CppCallable_Generic::fromValue(Any(7));
  Any bound = call_member(constant, "bindArguments", {Any(1)});
  EXPECT_FALSE(bound.same_object(constant));
  EXPECT_EQ(integer_of(I_Callable_Generic(bound)()), 7);
}

// The container arguments: a sequence or a map is taken, an Error passed in
// is the result, and anything else is refused naming the interface.
TEST(CallableInterfaceMembers, ContainerArgumentsAreCheckedBeforeTheCall) {
  I_Callable_Generic f = first_argument_or_zero(1, Any::getType());
  f.object()->set_signature(String("x"));
  HashMap_Generic named(Any(instance_ptr{object_value_hash_map::create(Any(), Any(), immutable_map())}));
  named.set(String("x"), Any(5));
  Error given(String("given"));
  struct row {
    char const* name;
    char const* member;
    Any argument;
    int answer;  // -1: an Error whose text starts with `message`
    char const* message;
  };
  row const rows[] = {
      {"sequence", "callWith", list_value({Any(3)}), 3, nullptr},
      {"map", "callWithNamed", named, 5, nullptr},
      {"integer as sequence", "callWith", Any(42), -1, "Expected argument of type 'I_Sequence<Any>'"},
      {"list as map", "callWithNamed", list_value({}), -1, "Expected argument of type 'I_Map<String, Any>'"},
      {"error as sequence", "callWith", given, -1, "given"},
      {"bound from a sequence", "bindArgumentsFrom", list_value({Any(9)}), 9, nullptr},
      {"bound by name", "bindNamedArgumentsFrom", named, 5, nullptr},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any result = call_member(f, r.member, {r.argument});
    if (std::string(r.member).rfind("bind", 0) == 0 && r.answer >= 0) {
      ASSERT_TRUE(result.is_kind(ObjectType::CALLABLE)) << message_text(result);
      result = I_Callable_Generic(result)();
    }
    if (r.answer >= 0) {
      EXPECT_EQ(integer_of(result), r.answer) << message_text(result);
    } else {
      EXPECT_EQ(message_text(result).rfind(r.message, 0), 0u) << message_text(result);
    }
  }
}

// A result type bound by the member is checked on every call.
TEST(CallableInterfaceMembers, BindResultTypeChecksTheResults) {
  I_Callable_Generic f = first_argument_or_zero(1, Any::getType());
  Any bound = call_member(f, "bindResultType", {Integer::getType()});
  ASSERT_TRUE(bound.is_kind(ObjectType::CALLABLE)) << message_text(bound);
  EXPECT_EQ(integer_of(I_Callable_Generic(bound)(Any(4))), 4);
  EXPECT_NE(message_text(I_Callable_Generic(bound)(String("x"))), "<no error>");
}

// The member closure over bindInstance is never the same as another.
TEST(CallableInterfaceMembers, MemberFunctionClosuresAreNeverTheSame) {
  I_Callable_Generic const* bind = interface_object()->find_method(meta_method_untyped("bindInstance"));
  ASSERT_NE(bind, nullptr);
  EXPECT_TRUE(bind->object()->is_method_pointer());
  EXPECT_FALSE(bind->object()->is_same(*bind->object()));
  I_Callable_Generic const* call_with = interface_object()->find_method(meta_method_untyped("callWith"));
  EXPECT_TRUE(call_with->object()->is_same(*call_with->object()));
}

// The annotations of a callable object, of a class and of an instance of a
// script class that implements the interface (kept in "_annotations").
TEST(CallableInterfaceMembers, AnnotationsLiveWhereTheValueKeepsThem) {
  Class_Generic implementing = define(
      {Any("AnnotatedCallable"), list_of({Any(1)}), list_of({Any(9), I_Callable<Integer>::getClass()})});
  ASSERT_FALSE(implementing.empty());
  Any instance(instance_ptr{object_value_instance::create(implementing)});
  struct row {
    char const* name;
    Any self;
  };
  for (row const& r : {row{"callable", first_argument_or_zero(0, Any::getType())},
                       row{"class", define({Any("AnnotatedClass")})}, row{"instance", instance}}) {
    SCOPED_TRACE(r.name);
    call_member(r.self, "setAnnotation", {String(""), Any(1)});
    EXPECT_FALSE(Boolean(unwrap(call_member(r.self, "hasAnnotation", {String("")}))).value());
    Any none = call_member(r.self, "setAnnotation", {String("a"), Any(1)});
    EXPECT_TRUE(none.empty() || none.is_kind(ObjectType::NONE)) << message_text(none);
    EXPECT_EQ(integer_of(call_member(r.self, "annotationValue", {String("a")})), 1);
    EXPECT_TRUE(Boolean(unwrap(call_member(r.self, "hasAnnotation", {String("a")}))).value());
    EXPECT_FALSE(Boolean(unwrap(call_member(r.self, "hasAnnotation", {String("b")}))).value());
    Any all = unwrap(Any(r.self.propertyValue(meta_property_untyped("annotations"))));
    ASSERT_TRUE(all.is_kind(ObjectType::HASH_MAP)) << message_text(all);
    EXPECT_EQ(HashMap_Generic(all).length(), 1u);
    call_member(r.self, "removeAnnotation", {String("a")});
    EXPECT_FALSE(Boolean(unwrap(call_member(r.self, "hasAnnotation", {String("a")}))).value());
  }
  Any stored = unwrap(Any(instance.fieldValue(meta_field_untyped("_annotations"))));
  ASSERT_TRUE(stored.is_kind(ObjectType::HASH_MAP));
  EXPECT_EQ(HashMap_Generic(stored).length(), 0u);
}

// I_Callable<X> as a type accepts the callables whose result conforms to X,
// and every instantiation carries the callable mark.
TEST(CallableInterfaceTypes, InstantiationsTestTheResultType) {
  Class_Generic const& integers = I_Callable<Integer>::getClass();
  EXPECT_NE(integers.object()->cast_mask() & cast_bits::CALLABLE, 0u);
  Type as_type(integers);
  struct row {
    char const* name;
    Any value;
    bool accepted;
  };
  row const rows[] = {
      {"integer result", first_argument_or_zero(0, Integer::getType()), true},
      {"string result", first_argument_or_zero(0, String::getType()), false},
      {"no callable", Any(3), false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(as_type.matches(r.value), r.accepted);
    EXPECT_EQ(I_Callable_Generic::getTypeInstance(Integer::getType(), integers).matches(r.value), r.accepted);
  }
  EXPECT_TRUE(I_Callable_Generic::getType().matches(first_argument_or_zero(0, String::getType())));
  EXPECT_TRUE(I_Callable_Generic::getTypeAny().matches(first_argument_or_zero(0, String::getType())));
  EXPECT_FALSE(I_Callable_Generic::getTypeNone().matches(Any(1)));
  EXPECT_TRUE(&I_Callable_Generic::classAny() == &I_Callable_Generic::classAny());
  EXPECT_TRUE(I_Callable_Generic::classAny().same_object(I_Callable<Any>::getClass()));
}

// ---- signals and values made from code

// The signal interface reaches the signal's own members by name; emit calls
// the signal.
TEST(SignalInterface, OperationsReachTheSignalsMembers) {
  Signal signal;
  EXPECT_TRUE(signal.getClass().object()->is_ancestor(I_Signal::getClass().object()));
  Union<I_Signal, None> face = I_Signal::cast(signal);
  ASSERT_FALSE(face.empty());
  I_Signal iface(static_cast<Any const&>(face));
  int calls = 0;
  I_Callable<None> slot(make_callable(0, [&calls](std::span<Any const>) {
    ++calls;
    return Any();
  }));
  Any connected = iface.connect(slot);
  EXPECT_TRUE(connected.empty() || connected.is_kind(ObjectType::NONE)) << message_text(connected);
  call_member(signal, "emit", {});
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(iface.disconnect(slot));
  EXPECT_FALSE(iface.disconnect(slot));
  iface.connect(slot);
  iface.disconnectAll();
  signal.emit({});
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(I_Signal::cast(Any(1)).empty());
  // A value without the members answers the method-not-found Error.
  Class_Generic other = define({Any("NotASignal")});
  Any plain(instance_ptr{object_value_instance::create(other)});
  EXPECT_NE(message_text(I_Signal(plain).connect(slot)).find("Method not found: connect"), std::string::npos);
  EXPECT_FALSE(I_Signal(plain).disconnect(slot));
}

// Native callables carry code in C++; other values answer by property.
TEST(HasCodeInterface, CallablesCarryCodeAndOtherValuesAnswerByProperty) {
  I_Callable_Generic f = first_argument_or_zero(0, Any::getType());
  CppCallable_Generic(static_cast<Any const&>(f)).setCode(String("return 0;"));
  Union<I_HasCode, None> face = I_HasCode::cast(f);
  ASSERT_FALSE(face.empty());
  EXPECT_EQ(I_HasCode(static_cast<Any const&>(face)).code().u8(), "return 0;");
  EXPECT_EQ(I_HasCode(static_cast<Any const&>(face)).languageName().u8(), "C++");
  EXPECT_TRUE(I_HasCode(static_cast<Any const&>(face)).language().is_kind(ObjectType::NONE));
  EXPECT_TRUE(I_HasCode::cast(Any(3)).empty());
  EXPECT_TRUE(CppCallable_Generic::getClass().object()->is_ancestor(I_HasCode::getClass().object()));
}
