// Definition list in, message out: every case is a definition that a run
// refuses, with the exact text of the first failure.
#include <gtest/gtest.h>

#include <functional>

#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/runtime/builtin_classes.h"

using namespace quon;
using namespace quon::testing;

namespace {

enum class run_kind { defclass, defgeneric, extension, defclass_unchecked };

struct message_case {
  char const* name;
  run_kind kind;
  std::function<Any()> definition;
  char const* message;
};

std::ostream& operator<<(std::ostream& out, message_case const& c) {
  return out << c.name;
}

Union<Class_Generic, Error> run(run_kind kind, Any const& definition) {
  List_Generic list(definition);
  switch (kind) {
    case run_kind::defclass:
      return defclass(list);
    case run_kind::defgeneric:
      return defgeneric(list);
    case run_kind::extension:
      return extension(list);
    case run_kind::defclass_unchecked:
      return defclass_unchecked(list);
  }
  return defclass(list);
}

// Parents made by the engine for the cases.
Class_Generic with_method(char const* cls, char const* method) {
  return define({Any(cls), list_of({Any(18), named(method)})});
}
Class_Generic with_final_method(char const* cls, char const* method) {
  return define({Any(cls), list_of({Any(21), named(method)})});
}
Class_Generic with_field(char const* cls, char const* field) {
  return define({Any(cls), list_of({Any(10), Any(field)})});
}
Class_Generic with_property(char const* cls, char const* property) {
  return define({Any(cls), list_of({Any(27), pair_of(Any(property), Property::create(named("get", 1)))})});
}

Any fields(int count) {
  internal::small_vector<Any, 6> names;
  names.push_back(Any(10));
  for (int i = 0; i < count; ++i) names.push_back(String(std::string_view("f" + std::to_string(i))));
  return List_Generic::create(std::move(names));
}

Any nested(int depth) {
  Any entry = list_of({Any(1)});
  for (int i = 0; i < depth; ++i) entry = list_of({Any(5), entry});
  return entry;
}

Any name() {
  return Any("Name");
}

std::vector<message_case> const& cases() {
  static std::vector<message_case> const all = {
      // head
      {"EmptyHead", run_kind::defclass, [] { return list_of({list_of({})}); },
       "Expected non-empty class' name as first element."},
      {"EmptyParameter", run_kind::defgeneric, [] { return list_of({Any("Name<>")}); },
       "Empty generic's parameter name."},
      {"EmptyMiddleParameter", run_kind::defgeneric, [] { return list_of({Any("Name<A,,B>")}); },
       "Empty generic's parameter name."},
      {"NoGenericName", run_kind::defgeneric, [] { return list_of({Any("<T>")}); },
       "Expected non-empty generic's name."},
      {"UnclosedGeneric", run_kind::defgeneric, [] { return list_of({Any("Name<T")}); },
       "Expected '>' at the end of name of a generic."},
      {"ExtensionOfText", run_kind::extension, [] { return list_of({Any("Name")}); },
       "Expected a class as first element."},
      // entry reader
      {"KindAsText", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any("3")})});
       },
       "[Name] Expected kind as first element of an entry."},
      {"NeitherListNorText", run_kind::defclass,
       [] {
         return list_of({name(), Any(5)});
       },
       "[Name] Expected list with entry's definition."},
      {"DuplicatedAnnotation", run_kind::defclass,
       [] {
         return list_of(
             {name(), list_of({Any(2), Any("a"), Any(1), Any("b")}), list_of({Any(2), Any("a"), Any(2)})});
       },
       "[Name::annotation] Duplicated annotation: a."},
      {"EmptyAnnotationName", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(2), Any(""), Any(1)})});
       },
       "[Name::annotations] Expected non-empty name of a property."},
      {"AnnotationNameNotText", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(2), Any(5), Any(1)})});
       },
       "[Name::annotations] Expected non-empty name of a property."},
      {"AnnotationValueError", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(2), Any("a"), Error(String("given"))})});
       },
       "given"},
      {"DocWithoutText", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(4)})});
       },
       "[Name::doc] Expected string in a documentation's entry."},
      {"DefaultParameterNotType", run_kind::defgeneric,
       [] {
         return list_of({Any("Name<T>"), list_of({Any(3), Any(5)})});
       },
       "[Name::default_parameters] Expected list of types."},
      {"EnumNotEnum", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(6), with_method("EnumNotEnumA", "f")})});
       },
       "[Name::enums] Invalid entry."},
      {"ExposeNotEnum", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(7), Any(5)})});
       },
       "[Name::enums_expose] Invalid entry."},
      {"ExampleTooShort", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(8), Any("py")})});
       },
       "[Name::example] Invalid entry."},
      {"ExampleTooLong", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(8), Any("py"), Any("code"), Any("more")})});
       },
       "[Name::example] Invalid entry."},
      {"DuplicatedParent", run_kind::defclass,
       [] {
         Class_Generic a = with_method("DupA", "f");
         return list_of({name(), list_of({Any(9), a}), list_of({Any(9), a})});
       },
       "[Name::extends] Duplicated parent class: DupA."},
      {"ParentNotClass", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(9), with_method("ParentA", "f"), Any(5)})});
       },
       "[Name::extends] Expected list of classes."},
      {"FinalizerNotCallable", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(15), Any(5)})});
       },
       "[Name::finalizer] Expected callable object."},
      {"PostInitMissing", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(26)})});
       },
       "[Name:post_init] Expected callable object."},
      {"ImportanceAsText", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(16), Any("40")})});
       },
       "[Name::importance] Expected integer value."},
      {"InstantiatesRegularClass", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(17), with_method("RegularA", "f")})});
       },
       "[Name::instantiates] Invalid entry."},
      {"TypeFactoryMissing", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(32)})});
       },
       "[Name::type_factory] Expected invokable object as a type factory."},
      {"ValidatorMissing", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(33), Any(5)})});
       },
       "[Name::validator] Expected invokable object as a validator."},
      {"WatcherMissing", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(34)})});
       },
       "[Name::watcher] Expected callable object."},
      {"NestedTooDeep", run_kind::defclass,
       [] {
         return list_of({name(), nested(200)});
       },
       "[Name] Entries nested too deeply."},
      // fields
      {"FieldNotDeclaration", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(10), Any(5)})});
       },
       "[Name::fields] Expected field's declaration but found: 5."},
      {"FieldEmptyName", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(10), Any("")})});
       },
       "[Name::fields] Expected non-empty field's name."},
      {"FieldFromExtension", run_kind::extension,
       [] {
         return list_of({with_method("ExtFieldA", "f"), list_of({Any(10)})});
       },
       "[ExtFieldA::fields] Unable to add new fields from an extension."},
      {"PersistentRuntimeOnly", run_kind::defclass,
       [] {
         Field f;
         f.setType(Type(internal::builtin_class_handle(internal::builtin::PROPERTY)));
         return list_of({name(), list_of({Any(12), pair_of(Any("_z"), f)})});
       },
       "[Name] Unable to use subtype of 'I_RuntimeOnly' with the persistent field: _z:Property."},
      // methods
      {"MethodNotCallable", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(18), Any(5)})});
       },
       "[Name::methods] Expected callable objects as methods."},
      {"AnonymousMethod", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(18), returning(1)})});
       },
       "[Name::methods] Unable to use anonymous function as method."},
      {"AbstractNotNameOrCallable", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(19), Any(5)})});
       },
       "[Name::methods_abstract] Invalid entry."},
      {"AbstractEmptyName", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(19), Any("")})});
       },
       "[Name::methods_abstract] Expected non-empty name for an anonymous function."},
      {"DeleteWithoutParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(20), named("f")})});
       },
       "[Name::methods_delete] Invalid 'methods_delete' entry."},
      {"InheritMissing", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(22), with_method("InhA", "f"), Any("size")})});
       },
       "[Name::methods_inherit] Method 'size' not found in parent class 'InhA'."},
      {"OverrideWithoutParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(23), named("f")})});
       },
       "[Name::methods_override] Invalid 'methods_override' entry."},
      {"OverrideWithName", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(23), with_method("OvrA", "size"), Any("size")})});
       },
       "[Name::methods_override] Invalid methods_override entry."},
      // modules and properties
      {"ModuleNotNamed", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(25), Any(5)})});
       },
       "[Name::module] Expected 'String' or 'Module' to specify a parent module."},
      {"ModuleEmptyPart", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(25), Any("a..b")})});
       },
       "Module need to have non-empty name."},
      {"PropertyAlone", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(27), Property::create(named("get"))})});
       },
       "[Name::properties] Expected non-empty name of a property."},
      {"PropertyInvalid", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(27), Any(5)})});
       },
       "[Name::properties] Invalid entry: 5."},
      {"AbstractPropertyAlone", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(28), Property::create(named("get"))})});
       },
       "[Name::properties_abstract] Expected non-anonymous property."},
      {"AbstractPropertyName", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(28), Any("x")})});
       },
       "[Name::properties_abstract] Invalid entry."},
      {"PropertyDeleteWithoutParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(29), Any("x")})});
       },
       "[Name::properties_delete] Invalid entry."},
      {"PropertyInheritWithoutParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(30), Any("x")})});
       },
       "[Name::properties_inherit] Invalid entry."},
      {"PropertyInheritMissing", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(30), with_method("PinhA", "f"), Any("x")})});
       },
       "[Name::properties_inherit] Property 'x' not found in parent class 'PinhA'."},
      {"PropertyOverrideWithoutParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(31), Any("x")})});
       },
       "[Name::properties_override] Invalid entry."},
      {"PropertyOverrideEmpty", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(31), with_method("PovA", "f"), Any("")})});
       },
       "[Name::properties_override] Expected non-empty name of a property."},
      // validation
      {"GenericWithoutParameters", run_kind::defgeneric, [] { return list_of({name()}); },
       "[Name] Use defclass to define a regular class."},
      {"ClassWithParameters", run_kind::defclass, [] { return list_of({Any("Name<T>")}); },
       "[Name] Use defgeneric to define a generic."},
      {"UnimplementedMethod", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(19), Any("area")})});
       },
       "[Name] Unimplemented methods: area."},
      {"NeedlessAbstract", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(1)})});
       },
       "[Name] No need to define the class as abstract."},
      {"TooManyFields", run_kind::defclass,
       [] {
         return list_of({name(), fields(256)});
       },
       "[Name] Too many fields in the class."},
      {"DefaultsOfRegularClass", run_kind::defclass,
       [] {
         return list_of(
             {name(), list_of({Any(3), internal::builtin_class_handle(internal::builtin::INTEGER)})});
       },
       "[Name] For regular classes default parameters should be specified by '__init__' method."},
      {"TooManyDefaults", run_kind::defgeneric,
       [] {
         Any integer = internal::builtin_class_handle(internal::builtin::INTEGER);
         return list_of({Any("Name<T>"), list_of({Any(3), integer, integer})});
       },
       "[Name] Too many default parameters."},
      {"DeleteNotInParent", run_kind::defclass,
       [] {
         Class_Generic a = with_method("DelA", "f");
         return list_of({name(), list_of({Any(9), a}), list_of({Any(20), a, Any("nothing")})});
       },
       "[methods_delete] [Name] The method not found: nothing."},
      {"OverrideNotInParent", run_kind::defclass,
       [] {
         Class_Generic a = with_method("OnpA", "f");
         return list_of({name(), list_of({Any(9), a}), list_of({Any(23), a, named("g")})});
       },
       "[Name] The method marked as 'overridden' but not override: g."},
      {"OverrideNotMarked", run_kind::defclass,
       [] {
         return list_of(
             {name(), list_of({Any(9), with_method("MarkA", "f")}), list_of({Any(18), named("f")})});
       },
       "[Name] The method not marked as 'overridden': MarkA.f."},
      {"FinalOverridden", run_kind::defclass,
       [] {
         Class_Generic a = with_final_method("FinA", "f");
         return list_of({name(), list_of({Any(9), a}), list_of({Any(23), a, named("f")})});
       },
       "[Name] Method 'f' is finalized in parent class 'FinA' and can not be overridden."},
      {"FinalDeleted", run_kind::defclass,
       [] {
         Class_Generic a = with_final_method("FdelA", "f");
         return list_of({name(), list_of({Any(9), a}), list_of({Any(20), a, Any("f")})});
       },
       "[Name] Method 'f' is finalized in parent class 'FdelA' and can not be deleted."},
      {"MethodInTwoParents", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(9), with_method("TwoA", "f"), with_method("TwoB", "f")})});
       },
       "[Name] Method 'f' found in two parents - TwoB and TwoA, but not overridden."},
      {"PropertyInTwoParents", run_kind::defclass,
       [] {
         return list_of(
             {name(), list_of({Any(9), with_property("PtwoA", "p"), with_property("PtwoB", "p")})});
       },
       "[Name] Property 'p' found in two parents - PtwoB and PtwoA, but not overridden."},
      {"InvalidGetter", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(27), pair_of(Any("p"), Property::create(named("get", 2)))})});
       },
       "[Name] The property has invalid getter: p."},
      {"InvalidSetter", run_kind::defclass,
       [] {
         return list_of(
             {name(),
              list_of({Any(27), pair_of(Any("p"), Property::create(named("get", 1), named("set", 3)))})});
       },
       "[Name] The property has invalid setter: p."},
      {"PropertyNotMarked", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(9), with_property("PmarkA", "p")}),
                         list_of({Any(27), pair_of(Any("p"), Property::create(named("get", 1)))})});
       },
       "[Name] The property not marked as 'overridden': PmarkA.p."},
      {"FinalizedParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(9), define({Any("Sealed"), list_of({Any(14)})})})});
       },
       "[Name] Unable to use finalized class 'Sealed' as parent."},
      {"UninstantiatedGeneric", run_kind::defclass,
       [] {
         Class_Generic g = defined(quon::defgeneric(List_Generic(list_of({Any("Gen<T>")}))));
         return list_of({name(), list_of({Any(9), g})});
       },
       "[Name] The parent generic class must be instantiated: Gen."},
      {"ExtensionWithModule", run_kind::extension,
       [] {
         return list_of({with_method("ExtModA", "f"), list_of({Any(25), Any("ext.module")})});
       },
       "[ExtModA] Extension cannot change module of a class."},
      // field layout
      {"FieldClashesWithParent", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(9), with_field("ClashA", "x")}), list_of({Any(10), Any("x")})});
       },
       "[Name] Field name 'x' already used in the parent class."},
      {"FieldDeclaredTwice", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(10), Any("x")}), list_of({Any(10), Any("x")})});
       },
       "[Name] Field name 'x' already used in the parent class."},
      {"FieldInTwoParents", run_kind::defclass,
       [] {
         return list_of({name(), list_of({Any(9), with_field("FtwoA", "x"), with_field("FtwoB", "x")})});
       },
       "[Name] Field name 'x' already used in the parent class 'FtwoB'."},
      {"FixedSlotOfParent", run_kind::defclass,
       [] {
         Field f;
         f.setFixedIndex(Integer(0));
         return list_of(
             {name(), list_of({Any(9), with_field("FixA", "a")}), list_of({Any(10), pair_of(Any("x"), f)})});
       },
       "[Name] The field 'x' has fixed index 0 that is already used by parent class."},
      {"FixedSlotOutOfRange", run_kind::defclass,
       [] {
         Field f;
         f.setFixedIndex(Integer(5));
         return list_of(
             {name(), list_of({Any(9), with_field("FixB", "a")}), list_of({Any(10), pair_of(Any("x"), f)})});
       },
       "[Name] The field 'x' has fixed index 5 that is out of range for the class with 2 fields."},
      // refused in unchecked runs too: the slot would lie beyond the instance
      {"FixedSlotOutOfRangeUnchecked", run_kind::defclass_unchecked,
       [] {
         Field f;
         f.setFixedIndex(Integer(9));
         return list_of({name(), list_of({Any(10), pair_of(Any("x"), f)})});
       },
       "[Name] The field 'x' has fixed index 9 that is out of range for the class with 1 fields."},
  };
  return all;
}

class DefinitionMessages : public ::testing::TestWithParam<message_case> {};

TEST_P(DefinitionMessages, FirstFailureGivesItsMessage) {
  message_case const& c = GetParam();
  EXPECT_EQ(message_of(run(c.kind, c.definition())), c.message);
}

INSTANTIATE_TEST_SUITE_P(Runs, DefinitionMessages, ::testing::ValuesIn(cases()),
                         [](::testing::TestParamInfo<message_case> const& row) { return row.param.name; });

}  // namespace
