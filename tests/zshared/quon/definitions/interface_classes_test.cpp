#include "zshared/quon/definitions/interface_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/runtime/warnings.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

enum class iface { immutable, runtime_only, has_name, has_doc, has_annotations, cloneable, callable };

Class_Generic const& class_of_interface(iface which) {
  switch (which) {
    case iface::immutable:
      return I_Immutable::getClass();
    case iface::runtime_only:
      return I_RuntimeOnly::getClass();
    case iface::has_name:
      return I_HasName::getClass();
    case iface::has_doc:
      return I_HasDoc::getClass();
    case iface::has_annotations:
      return I_HasAnnotations::getClass();
    case iface::callable:
      return I_Callable_Generic::getClass();
    case iface::cloneable:
      break;
  }
  return I_Cloneable::getClass();
}

constexpr iface all_interfaces[] = {iface::immutable, iface::has_name,        iface::runtime_only,
                                    iface::has_doc,   iface::has_annotations, iface::cloneable,
                                    iface::callable};

struct parents_row {
  char const* name;
  std::function<Class_Generic()> cls;
  std::vector<iface> interfaces;
};

Class_Generic builtin_of(builtin which) {
  return builtin_class_handle(which);
}

class InterfaceParents : public ::testing::TestWithParam<parents_row> {};

// Each class derives from exactly the interfaces it lists, no more.
TEST_P(InterfaceParents, DerivesFromTheListedInterfacesOnly) {
  parents_row const& row = GetParam();
  Class_Generic cls = row.cls();
  ASSERT_FALSE(cls.empty());
  for (iface which : all_interfaces) {
    Class_Generic const& interface_class = class_of_interface(which);
    bool listed = std::find(row.interfaces.begin(), row.interfaces.end(), which) != row.interfaces.end();
    SCOPED_TRACE(std::string(interface_class.name().u8()));
    EXPECT_EQ(cls.object()->is_ancestor(interface_class.object()), listed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BuiltinClasses, InterfaceParents,
    ::testing::Values(
        parents_row{
            "Class",
            [] { return builtin_of(builtin::CLASS); },
            // The callable interface brings the annotated one.
            {iface::has_doc, iface::has_name, iface::callable, iface::immutable, iface::has_annotations}},
        parents_row{
            "Type",
            [] { return builtin_of(builtin::TYPE); },
            {iface::has_annotations, iface::has_doc, iface::has_name, iface::immutable, iface::runtime_only}},
        parents_row{"TypeVariable", [] { return builtin_of(builtin::TYPE_VARIABLE); }, {iface::has_name}},
        parents_row{"Undefined", [] { return builtin_of(builtin::UNDEFINED); }, {iface::immutable}},
        parents_row{
            "Error", [] { return builtin_of(builtin::ERROR); }, {iface::immutable, iface::runtime_only}},
        parents_row{"BadArgumentThroughError",
                    [] { return builtin_of(builtin::BAD_ARGUMENT); },
                    {iface::immutable, iface::runtime_only}},
        parents_row{"Property",
                    [] { return builtin_of(builtin::PROPERTY); },
                    {iface::runtime_only, iface::cloneable, iface::has_annotations, iface::has_doc}},
        parents_row{"Field",
                    [] { return builtin_of(builtin::FIELD); },
                    {iface::has_annotations, iface::has_doc, iface::runtime_only}},
        parents_row{"Parameter",
                    [] { return builtin_of(builtin::PARAMETER); },
                    {iface::has_doc, iface::has_name, iface::runtime_only}},
        parents_row{"Signature",
                    [] { return builtin_of(builtin::SIGNATURE); },
                    {iface::cloneable, iface::immutable, iface::runtime_only}},
        parents_row{"Ellipsis", [] { return builtin_of(builtin::ELLIPSIS); }, {iface::cloneable}},
        parents_row{"Module",
                    [] { return Module::getClass(); },
                    {iface::has_doc, iface::has_annotations, iface::has_name, iface::runtime_only}},
        parents_row{"Integer", [] { return Integer::getClass(); }, {iface::cloneable, iface::immutable}},
        parents_row{"Float", [] { return Float::getClass(); }, {iface::cloneable, iface::immutable}},
        parents_row{"Boolean", [] { return Boolean::getClass(); }, {iface::immutable}}),
    [](::testing::TestParamInfo<parents_row> const& row) { return std::string(row.param.name); });

// The interface parents come before the class's own children, so a class
// defined later from a built-in one inherits them.
TEST(InterfaceParentsTest, ReachClassesDerivedLater) {
  Class_Generic derived = define({Any("LaterError"), list_of({Any(9), builtin_of(builtin::ERROR)})});
  ASSERT_FALSE(derived.empty());
  EXPECT_TRUE(derived.object()->is_ancestor(I_RuntimeOnly::getClass().object()));
  EXPECT_TRUE(derived.object()->is_ancestor(I_Immutable::getClass().object()));
}

// The interfaces declare what their implementers must give: an abstract
// property or abstract methods, which make the interface itself abstract.
TEST(InterfaceClassesTest, DeclareAbstractMembers) {
  struct row {
    iface which;
    std::vector<char const*> properties;
    std::vector<char const*> methods;
  };
  row const rows[] = {
      {iface::has_name, {"name"}, {}},
      {iface::has_doc, {"doc"}, {}},
      {iface::has_annotations,
       {"annotations"},
       {"setAnnotation", "removeAnnotation", "hasAnnotation", "annotationValue"}},
      // The callable interface implements the rest itself.
      {iface::callable,
       {"hasVariadicParameters", "parameterCount", "requiredParameterCount", "resultType", "signature"},
       {"call"}},
  };
  for (row const& r : rows) {
    Class_Generic const& cls = class_of_interface(r.which);
    SCOPED_TRACE(std::string(cls.name().u8()));
    EXPECT_TRUE(cls.object()->is_abstract());
    for (char const* p : r.properties)
      EXPECT_NE(cls.object()->find_abstract_property(meta_property_untyped(p)), nullptr) << p;
    for (char const* m : r.methods)
      EXPECT_NE(cls.object()->find_abstract_method(meta_method_untyped(m)), nullptr) << m;
  }
  EXPECT_FALSE(I_Cloneable::getClass().object()->is_abstract());
}

// ---- casts

Any named_function(char const* name, char const* doc) {
  I_Callable_Generic fn = named(name);
  fn.object()->set_doc(String(doc));
  return fn;
}

Any instance_of(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

Class_Generic documented_class() {
  static Class_Generic const cls = define({Any("Documented"), list_of({Any(4), Any("A documented class.")})});
  return cls;
}

Any with_prototype(Any prototype) {
  Any plain = instance_of(define({Any("Plain")}));
  plain.get()->set_prototype(std::move(prototype));
  return plain;
}

struct cast_row {
  char const* name;
  std::function<Any()> value;
  bool has_name;
  char const* expected_name;
  bool has_doc;
  char const* expected_doc;
};

class InterfaceCasts : public ::testing::TestWithParam<cast_row> {};

TEST_P(InterfaceCasts, NameAndDocOfTheValue) {
  cast_row const& row = GetParam();
  Any value = row.value();
  Union<I_HasName, None> named_view = I_HasName::cast(value);
  ASSERT_EQ(!named_view.empty(), row.has_name);
  if (row.has_name) {
    EXPECT_EQ(I_HasName(Any(named_view)).name().u8(), row.expected_name);
  }
  Union<I_HasDoc, None> doc_view = I_HasDoc::cast(value);
  ASSERT_EQ(!doc_view.empty(), row.has_doc);
  if (row.has_doc) {
    EXPECT_EQ(I_HasDoc(Any(doc_view)).doc().u8(), row.expected_doc);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, InterfaceCasts,
    ::testing::Values(
        cast_row{"Class", [] { return documented_class(); }, true, "Documented", true, "A documented class."},
        cast_row{"Callable", [] { return named_function("fn", "Does it."); }, true, "fn", true, "Does it."},
        cast_row{"Integer", [] { return Any(5); }, false, "", false, ""},
        cast_row{"NoneValue", [] { return Any(None::value()); }, false, "", false, ""},
        cast_row{"PlainInstance", [] { return instance_of(define({Any("Bare")})); }, false, "", false, ""},
        cast_row{"TypeVariable", [] { return Any(TypeVariable(String("T"))); }, true, "T", false, ""},
        cast_row{"WeakRefToClass",
                 [] { return Any(instance_ptr{new object_value_weak_ref(documented_class())}); }, true,
                 "Documented", true, "A documented class."},
        cast_row{"PrototypeIsClass", [] { return with_prototype(documented_class()); }, true, "Documented",
                 true, "A documented class."},
        cast_row{"DynamicProperties",
                 [] {
                   Any plain = instance_of(define({Any("Carrier")}));
                   plain.get()->insert_property_value_unsafe(meta_property_untyped("name"),
                                                             String("carried"));
                   plain.get()->insert_property_value_unsafe(meta_property_untyped("doc"), String("said"));
                   return plain;
                 },
                 true, "carried", true, "said"}),
    [](::testing::TestParamInfo<cast_row> const& row) { return std::string(row.param.name); });

TEST(InterfaceCastsTest, AnnotationsReachTheClassThroughTheInterface) {
  Class_Generic cls = define({Any("Annotated")});
  Union<I_HasAnnotations, None> view = I_HasAnnotations::cast(cls);
  ASSERT_FALSE(view.empty());
  I_HasAnnotations(Any(view)).setAnnotation(String("k"), Any(7));
  EXPECT_TRUE(cls.object()->has_annotation(String("k")));
  EXPECT_TRUE(I_HasAnnotations::cast(Any(3)).empty());
}

// ---- cloning

Class_Generic cloning_holder_class() {
  static Class_Generic const cls = define({Any("Holder"), list_of({Any(9), I_Cloneable::getClass()}),
                                           list_of({Any(10), Any("items"), Any("n")})});
  return cls;
}

TEST(CloneableTest, FieldCopySharesAndDeepCopyCopiesTheFieldValues) {
  Any items = list_of({Any(1), Any(2)});
  Any holder = instance_of(cloning_holder_class());
  auto* raw = static_cast<object_value_instance*>(holder.get());
  raw->set_raw_field_unsafe(0, items);
  raw->set_raw_field_unsafe(1, Any(4));
  Union<I_Cloneable, None> view = I_Cloneable::cast(holder);
  ASSERT_FALSE(view.empty());
  I_Cloneable cloneable{Any(view)};

  Any shallow = cloneable.clone();
  ASSERT_TRUE(shallow.is_kind(ObjectType::INSTANCE));
  EXPECT_FALSE(shallow.same_object(holder));
  EXPECT_TRUE(static_cast<object_value_instance*>(shallow.get())->raw_field_unsafe(0).same_object(items));

  Any deep = cloneable.deepClone();
  ASSERT_TRUE(deep.is_kind(ObjectType::INSTANCE));
  Any copied = static_cast<object_value_instance*>(deep.get())->raw_field_unsafe(0);
  EXPECT_FALSE(copied.same_object(items));
  EXPECT_EQ(List_Generic(copied).length(), 2u);
  EXPECT_EQ(Integer(static_cast<object_value_instance*>(deep.get())->raw_field_unsafe(1)).value(), 4);
}

TEST(CloneableTest, CastRefusesWhatCannotBeCopied) {
  EXPECT_TRUE(I_Cloneable::cast(instance_of(define({Any("NotCopied")}))).empty());
  EXPECT_TRUE(I_Cloneable::cast(cloning_holder_class()).empty());
  EXPECT_TRUE(I_Cloneable::cast(Any(None::value())).empty());
  EXPECT_FALSE(I_Cloneable::cast(list_of({Any(1)})).empty());
  // An instance conforms by its class's mark alone: a deepClone member of
  // its own does not make a class cloneable.
  Class_Generic own_copy =
      define({Any("OwnDeepClone"), list_of({Any(18), named("deepClone"), named("clone")})});
  EXPECT_TRUE(I_Cloneable::cast(instance_of(own_copy)).empty());
  Class_Generic marked = define({Any("MarkedCloneable"), list_of({Any(9), I_Cloneable::getClass()})});
  EXPECT_NE(marked.object()->cast_mask() & cast_bits::CLONEABLE, 0u);
  EXPECT_FALSE(I_Cloneable::cast(instance_of(marked)).empty());
}

// The copies by kind: what is immutable is its own copy, containers copy
// shallow or deep, and what is no value to copy is refused.
TEST(CloneableTest, CopiesGoByTheKindOfTheObject) {
  Any inner = list_of({Any(1)});
  Any list = list_of({inner});
  Any text = Any("abc");
  Class_Generic const& cls = Integer::getClass();
  Any pending = Computed_Generic::make(Any(list));
  Any no_clone = instance_of(define({Any("CopiesNothing")}));
  struct row {
    char const* name;
    Any value;
    char const* shallow;  // "same", "copy" (a new list sharing `inner`), or an error text
    char const* deep;     // "same", "deep" (a new list of a new `inner`), or an error text
  };
  row const rows[] = {
      {"string", text, "same", "same"},
      {"integer", Any(5), "same", "same"},
      {"class", cls, "same", "The object is invalid."},
      {"list", list, "copy", "deep"},
      {"a computed value", pending, "The object is invalid.", "The object is invalid."},
      {"None", None::value(), "The object is invalid.", "The object is invalid."},
      {"an instance without clone", no_clone, "CopiesNothing: Method not found: clone",
       "CopiesNothing: Method not found: deepClone"},
  };
  auto verdict = [&](Any const& source, Any const& made) -> std::string {
    if (Error error = Error::cast(made); error.hasError()) return std::string(error.message().u8());
    if (made.same_object(source)) return "same";
    if (!made.is_kind(ObjectType::LIST)) return "<other>";
    return List_Generic(made).at(0).same_object(inner) ? "copy" : "deep";
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    I_Cloneable face{Any(r.value)};
    EXPECT_EQ(verdict(r.value, face.clone()), r.shallow);
    EXPECT_EQ(verdict(r.value, face.deepClone()), r.deep);
  }
  EXPECT_FALSE(I_Cloneable::cast(pending).empty()) << "the cast evaluates what the copy does not";
}

// A copy answers as the union of a copy, a pending copy and an Error: its
// value unwraps to a copyable handle, its error is thrown.
TEST(CloneableTest, CopiesAnswerTheUnionOfCopyPendingAndError) {
  static_assert(std::is_same_v<decltype(std::declval<I_Cloneable const&>().clone()),
                               Union<I_Cloneable, Computed<I_Cloneable>, Error>>);
  static_assert(std::is_same_v<decltype(I_Cloneable::deepCloneFields(Any())), I_Cloneable::Result>);
  Any list = list_of({Any(1), Any(2)});
  I_Cloneable::Result copy = I_Cloneable{Any(list)}.deepClone();
  EXPECT_FALSE(copy.isError());
  I_Cloneable made = copy.unwrap();
  EXPECT_TRUE(made.is_kind(ObjectType::LIST));
  EXPECT_FALSE(made.same_object(list));
  EXPECT_EQ(List_Generic(made).at(1), Any(2));
  I_Cloneable::Result refused = I_Cloneable{None::value()}.clone();
  EXPECT_TRUE(refused.isError());
  EXPECT_ANY_THROW(refused.unwrap());
}

// ---- the validator of cloneable classes

std::vector<std::string>* g_clone_logged = nullptr;

void clone_recording_sink(log_level, String const& text) {
  if (g_clone_logged) g_clone_logged->push_back(std::string(text.u8()));
}

class clone_warning_scope {
 public:
  clone_warning_scope(bool clone_on, bool as_error) : m_previous(set_log_sink(&clone_recording_sink)) {
    g_clone_logged = &lines;
    set_warning_enabled(WarningID::CLASS_CLONE_NOT_OVERRIDDEN, clone_on);
    set_warning_enabled(WarningID::WARNING_IS_ERROR, as_error);
  }
  ~clone_warning_scope() {
    set_warning_enabled(WarningID::CLASS_CLONE_NOT_OVERRIDDEN, false);
    set_warning_enabled(WarningID::WARNING_IS_ERROR, false);
    set_log_sink(m_previous);
    g_clone_logged = nullptr;
  }
  clone_warning_scope(clone_warning_scope const&) = delete;
  clone_warning_scope& operator=(clone_warning_scope const&) = delete;
  std::vector<std::string> lines;

 private:
  log_sink m_previous;
};

// An abstract method with its parameter text, so that defining it logs
// nothing.
I_Callable_Generic signed_area() {
  I_Callable_Generic fn = named("area");
  fn.object()->set_signature(String("self"));
  return fn;
}

struct validator_row {
  char const* name;
  bool warning_on;
  bool as_error;
  bool own_clone_in_base;
  bool annotated;
  char const* logged;   // empty: nothing logged
  char const* failure;  // empty: the class is built
  bool abstract_child = false;
};

class CloneValidator : public ::testing::TestWithParam<validator_row> {};

TEST_P(CloneValidator, WarnsAboutAnInheritedCloneMethod) {
  validator_row const& row = GetParam();
  static int serial = 0;
  std::string base_name = std::string("CloneBase") + row.name + std::to_string(++serial);
  std::string child_name = std::string("CloneChild") + row.name + std::to_string(serial);
  I_Callable_Generic own_clone = named("clone");
  if (row.annotated) own_clone.object()->set_annotation(String("ignoreWarnings"), None::value());
  Any base_entries = row.own_clone_in_base ? list_of({Any(23), I_Cloneable::getClass(), own_clone})
                                           : list_of({Any(4), Any("base")});
  Class_Generic base =
      define({Any(base_name.c_str()), list_of({Any(9), I_Cloneable::getClass()}), base_entries});
  ASSERT_FALSE(base.empty());
  clone_warning_scope scope(row.warning_on, row.as_error);
  Union<Class_Generic, Error> child =
      row.abstract_child
          ? defclass(List_Generic(list_of({Any(child_name.c_str()), list_of({Any(9), base}),
                                           list_of({Any(1)}), list_of({Any(19), signed_area()})})))
          : defclass(List_Generic(list_of({Any(child_name.c_str()), list_of({Any(9), base})})));
  if (Union<Class_Generic, None> made = Class_Generic::cast(Any(child)); !made.empty()) {
    EXPECT_NE(Class_Generic(Any(made)).object()->cast_mask() & cast_bits::CLONEABLE, 0u);
  }
  std::string expected_failure =
      *row.failure
          ? std::string(String(row.failure).arg(String(child_name.c_str()), String(base_name.c_str())).u8())
          : std::string();
  EXPECT_EQ(message_of(child), expected_failure);
  std::vector<std::string> expected_lines;
  if (*row.logged)
    expected_lines.push_back(
        std::string(String(row.logged).arg(String(child_name.c_str()), String(base_name.c_str())).u8()));
  EXPECT_EQ(scope.lines, expected_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CloneValidator,
    ::testing::Values(validator_row{"Warned", true, false, true, false,
                                    "[{}] Need to override the 'clone' method defined into '{}'.", ""},
                      validator_row{"AsError", true, true, true, false, "",
                                    "[{}] Need to override the 'clone' method defined into '{}'."},
                      validator_row{"SwitchedOff", false, false, true, false, "", ""},
                      validator_row{"FieldCopyOfTheInterface", true, false, false, false, "", ""},
                      validator_row{"IgnoreWarningsAnnotation", true, false, true, true, "", ""},
                      validator_row{"AbstractChild", true, true, true, false, "", "", true}),
    [](::testing::TestParamInfo<validator_row> const& row) { return std::string(row.param.name); });

// ---- persistent fields of runtime-only types

struct persistent_row {
  char const* name;
  std::function<Type()> type;
  bool refused;
};

class PersistentFieldTypes : public ::testing::TestWithParam<persistent_row> {};

TEST_P(PersistentFieldTypes, RuntimeOnlyTypesAreRefused) {
  persistent_row const& row = GetParam();
  Field field;
  Type type = row.type();
  field.setType(type);
  Union<Class_Generic, Error> made =
      defclass(List_Generic(list_of({Any("Stored"), list_of({Any(12), pair_of(Any("_z"), field)})})));
  std::string expected =
      row.refused
          ? std::string(String("[Stored] Unable to use subtype of 'I_RuntimeOnly' with the persistent "
                               "field: _z:{}.")
                            .arg(type.name())
                            .u8())
          : std::string();
  EXPECT_EQ(message_of(made), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PersistentFieldTypes,
    ::testing::Values(
        persistent_row{"TypeClass", [] { return Type(builtin_of(builtin::TYPE)); }, true},
        persistent_row{"ModuleClass", [] { return Type(Module::getClass()); }, true},
        persistent_row{
            "OwnRuntimeOnlyClass",
            [] {
              return Type(define({Any("Transient"), list_of({Any(9), I_RuntimeOnly::getClass()})}));
            },
            true},
        persistent_row{"Integer", [] { return Type(builtin_of(builtin::INTEGER)); }, false},
        persistent_row{"Any", [] { return Any::getType(); }, false}),
    [](::testing::TestParamInfo<persistent_row> const& row) { return std::string(row.param.name); });

}  // namespace

// ---- the callable interface

// I_Callable<R> is a generic interface; the class of classes derives from it,
// and the instances of a class derived from it, or from one of its
// instantiations, are callable values.
TEST(CallableInterface, MarksTheInstancesOfItsDescendantsAsCallable) {
  Class_Generic const& callable = I_Callable_Generic::getClass();
  ASSERT_FALSE(callable.empty());
  EXPECT_NE(callable.object()->parameter_count(), 0);
  EXPECT_TRUE(builtin_of(builtin::CLASS).object()->is_ancestor(callable.object()));

  object_value_class::type_arguments arguments;
  arguments.push_back(Integer::getType());
  Any of_integers = unwrap(callable.object()->instantiate(std::move(arguments)));
  ASSERT_TRUE(of_integers.is_kind(ObjectType::CLASS));
  EXPECT_TRUE(static_cast<object_value_class*>(of_integers.get())->is_ancestor(callable.object()));

  // Both leave the interface's members abstract.
  Class_Generic derived =
      define({Any("CallableOfIntegers"), list_of({Any(1)}), list_of({Any(9), of_integers})});
  ASSERT_FALSE(derived.empty());
  Class_Generic below =
      define({Any("BelowCallableOfIntegers"), list_of({Any(1)}), list_of({Any(9), derived})});
  ASSERT_FALSE(below.empty());
  Class_Generic plain = define({Any("NotCallable")});
  struct row {
    char const* name;
    Class_Generic cls;
    bool callable;
  };
  for (row const& r :
       {row{"derived", derived, true}, row{"below", below, true}, row{"plain", plain, false}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(I_Callable_Generic::is_callable(instance_of(r.cls)), r.callable);
    EXPECT_EQ(I_Callable_Generic::cast(instance_of(r.cls)).empty(), !r.callable);
  }
}

// ---- copies of containers through the cloneable face

TEST(CloneableContainers, CloneCopiesTheContainerAndSharesItsItems) {
  Any item = List_Generic::create(small_vector<Any, 6>{});
  auto items = [&] {
    small_vector<Any, 6> v;
    v.push_back(item);
    v.push_back(Any(2));
    return v;
  };
  Any map = Any(instance_ptr{object_value_hash_map::create(Any(), Any(), immutable_map())});
  static_cast<object_value_hash_map*>(map.get())->set(Any(1), item);
  struct row {
    char const* name;
    Any value;
    ObjectType kind;
    // The copy's entry that must be the shared item.
    std::function<Any(Any const&)> shared;
  };
  auto at_zero = [](Any const& v) {
    return v.is_kind(ObjectType::LIST) ? List_Generic(v).at(0) : Tuple_Generic(v).at(0);
  };
  row const rows[] = {
      {"list", List<Any>(List_Generic::create(items())), ObjectType::LIST, at_zero},
      {"tuple", Any(instance_ptr{object_value_tuple::create(items())}), ObjectType::TUPLE, at_zero},
      {"map", map, ObjectType::HASH_MAP, [](Any const& v) { return HashMap_Generic(v).get(Any(1)); }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_Cloneable, None> face = I_Cloneable::cast(r.value);
    ASSERT_FALSE(face.empty());
    Any copy = I_Cloneable(face).clone();
    ASSERT_TRUE(copy.is_kind(r.kind));
    EXPECT_FALSE(copy.same_object(r.value));
    EXPECT_TRUE(r.shared(copy).same_object(item));
  }
  // The typed list handle is cloneable itself, over the same object.
  List<Integer> integers(List_Generic::create(items()));
  I_Cloneable face = integers;
  EXPECT_TRUE(face.same_object(integers));
  Any copy = face.clone();
  ASSERT_TRUE(copy.is_kind(ObjectType::LIST));
  EXPECT_TRUE(List_Generic(copy).at(0).same_object(item));
  Any deep = face.deepClone();
  ASSERT_TRUE(deep.is_kind(ObjectType::LIST));
  EXPECT_FALSE(List_Generic(deep).at(0).same_object(item));
}

// The typed callable face names the interface instantiated for its result
// type, made once.
TEST(CallableInterface, TypedFacesInstantiateTheInterfaceOnce) {
  Class_Generic const& integers = I_Callable<Integer>::getClass();
  ASSERT_FALSE(integers.empty());
  EXPECT_TRUE(&integers == &I_Callable<Integer>::getClass());
  EXPECT_EQ(integers.object()->parent_generic(), I_Callable_Generic::getClass().object());
  ASSERT_EQ(integers.object()->parameter_values().size(), 1u);
  EXPECT_TRUE(integers.object()->parameter_values()[0] == Integer::getType());
  EXPECT_FALSE(I_Callable<Boolean>::getClass().same_object(integers));
  EXPECT_TRUE(I_Callable<Boolean>::getClass().object()->is_ancestor(I_Callable_Generic::getClass().object()));
}
