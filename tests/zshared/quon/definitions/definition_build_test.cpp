// Definition list in, class out: what a successful run records in the class.
#include <gtest/gtest.h>

#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/warnings.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

List_Generic definition(std::initializer_list<Any> items) {
  return List_Generic(list_of(items));
}

std::vector<std::string> parameter_names(class_definition const& def) {
  std::vector<std::string> out;
  for (String const& s : def.parameter_names) out.emplace_back(s.u8());
  return out;
}

unsigned slot_of(Class_Generic const& cls, char const* field) {
  return cls.object()->fields_indexes().at(meta_field_untyped(field));
}

// Restores a warning switch when the test ends.
class warning_switch {
 public:
  warning_switch(WarningID id, bool on) : m_id(id), m_was(is_warning_enabled(id)) {
    set_warning_enabled(id, on);
  }
  ~warning_switch() { set_warning_enabled(m_id, m_was); }

 private:
  WarningID m_id;
  bool m_was;
};

}  // namespace

TEST(DefinitionHead, GenericNamesGiveTheirParameters) {
  struct head_case {
    char const* head;
    char const* name;
    int count;
    std::vector<std::string> names;
  };
  for (head_case const& c : std::vector<head_case>{{"Pair<K, V>", "Pair", 2, {"K", "V"}},
                                                   {"Tuple<...>", "Tuple", -1, {}},
                                                   {"Tuple<..., T>", "Tuple", 2, {"...", "T"}},
                                                   {"  Vec<T>  ", "Vec", 1, {"T"}},
                                                   {"Map <K>", "Map ", 1, {"K"}},
                                                   {"[Name<T>]", "[Name<T>]", 0, {}}}) {
    SCOPED_TRACE(c.head);
    class_definition def(false, true, false);
    ASSERT_TRUE(parse_head(def, Any(c.head)).empty());
    EXPECT_EQ(def.name.u8(), c.name);
    EXPECT_EQ(def.parameter_count, c.count);
    EXPECT_EQ(parameter_names(def), c.names);
  }
}

TEST(DefinitionEntries, RecordWhatTheEntriesSay) {
  class_definition def(false, false, false);
  ASSERT_TRUE(parse_head(def, Any("Name")).empty());
  List_Generic list =
      definition({Any("Name"), list_of({}), Any(), list_of({Any(3)}), Any("  Text  "),
                  list_of({Any(5), list_of({Any(1)}), Any("Doc"), list_of({Any(14)})}),
                  list_of({Any(2), Any("a"), Any(1), Any("b")}), list_of({Any(16), Any(40)}),
                  list_of({Any(8), Any("py"), Any("one")}), list_of({Any(8), Any("py"), Any("two")}),
                  list_of({Any(0)}), list_of({Any(35)}), list_of({Any(4294967298LL), Any("c")})});
  ASSERT_TRUE(read_entries(def, list).empty());
  EXPECT_TRUE(def.is_abstract);
  EXPECT_TRUE(def.finalized);
  EXPECT_EQ(def.doc.u8(), "Doc");
  EXPECT_EQ(def.importance, 40);
  EXPECT_EQ(Integer(def.annotations.at(String("a"))).value(), 1);
  EXPECT_TRUE(def.annotations.at(String("b")).is_kind(ObjectType::NONE));
  EXPECT_TRUE(def.annotations.count(String("c")));  // kind 2 in the low 32 bits
  EXPECT_EQ(String(HashMap_Generic(def.examples).get(String("py"))).u8(), "two");
  EXPECT_TRUE(def.parameter_defaults.empty());
}

TEST(DefinitionEntries, DocEntryKeepsBlanksAndTheLaterWins) {
  class_definition def(false, false, false);
  ASSERT_TRUE(
      read_entries(def, definition({Any("Name"), Any("  Text  "), list_of({Any(4), Any("  Kept  ")})}))
          .empty());
  EXPECT_EQ(def.doc.u8(), "  Kept  ");
  ASSERT_TRUE(read_entries(def, definition({Any("Name"), Any("  Text  ")})).empty());
  EXPECT_EQ(def.doc.u8(), "Text");
}

TEST(DefinitionEntries, HooksKeepEntryOrderAndValidatorsOnce) {
  class_definition def(false, false, false);
  I_Callable_Generic a = named("a"), b = named("b");
  ASSERT_TRUE(
      read_entries(def, definition({Any("Name"), list_of({Any(15), a}), list_of({Any(15), a}),
                                    list_of({Any(33), b, a}), list_of({Any(33), b}), list_of({Any(32), a}),
                                    list_of({Any(32)}), list_of({Any(32), b})}))
          .empty());
  ASSERT_EQ(def.finalizers.size(), 2u);
  ASSERT_EQ(def.validators.size(), 1u);
  EXPECT_TRUE(def.validators[0].same_object(b));
  ASSERT_TRUE(def.type_factory.has_value());
  EXPECT_TRUE(def.type_factory->same_object(b));
}

TEST(DefinitionFields, DeclarationsCarryTheirMarks) {
  warning_switch warn(WarningID::CLASS_PERSISTENT_FIELD_PUBLIC, true);
  Field fixed;
  fixed.setFixedIndex(Integer(3));
  fixed.setIndexed(true);
  class_definition def(false, false, false);
  ASSERT_TRUE(parse_head(def, Any("Name")).empty());
  ASSERT_TRUE(read_entries(def, definition({Any("Name"), list_of({Any(10), Any("x")}),
                                            list_of({Any(11), pair_of(Any("y"), fixed)}),
                                            list_of({Any(12), Any("pub"), Any("_priv")}),
                                            list_of({Any(13), Any("v")})}))
                  .empty());
  meta_field_untyped y("y");
  EXPECT_TRUE(def.fields_local.count(y) && def.fields_persistent.count(y) && !def.fields_versioned.count(y));
  EXPECT_EQ(def.fields_fixed.at(y), 3u);
  EXPECT_TRUE(def.fields_indexed.count(y));
  EXPECT_FALSE(def.fields_persistent.count(meta_field_untyped("x")));
  EXPECT_TRUE(def.fields_versioned.count(meta_field_untyped("v")));
  ASSERT_EQ(def.warnings.size(), 1u);
  EXPECT_EQ(def.warnings[0].u8(),
            "[defclass] [Name::fields] The persistent field doesn't marked as private: pub.");
}

TEST(DefinitionFields, MutableInitialValueIsCopiedPerInstance) {
  Field f;
  f.setInitialValue(list_of({Any(1)}));
  class_definition def(false, false, false);
  ASSERT_TRUE(
      read_entries(def, definition({Any("Name"), list_of({Any(10), pair_of(Any("items"), f)})})).empty());
  field_info const& declared = def.fields_own.at(0);
  EXPECT_TRUE(declared.initial_value.empty());
  I_Callable_Generic init(declared.initializer);
  Any first = init();
  Any second = init();
  EXPECT_FALSE(first.same_object(second));
  EXPECT_EQ(List_Generic(first).length(), 1u);
}

TEST(DefinitionLayout, ParentsFirstThenFixedSlots) {
  Class_Generic parent = define({Any("LayoutParent"), list_of({Any(10), Any("a"), Any("b")})});
  Field c, d;
  c.setFixedIndex(Integer(3));
  d.setFixedIndex(Integer(2));
  Class_Generic cls = define({Any("Layout"), list_of({Any(9), parent}),
                              list_of({Any(10), pair_of(Any("c"), c), pair_of(Any("d"), d)})});
  EXPECT_EQ(slot_of(cls, "a"), 0u);
  EXPECT_EQ(slot_of(cls, "b"), 1u);
  EXPECT_EQ(slot_of(cls, "d"), 2u);
  EXPECT_EQ(slot_of(cls, "c"), 3u);
  EXPECT_EQ(cls.object()->fields()[0].defining_class, parent.object());
  EXPECT_EQ(cls.object()->fields()[3].defining_class, cls.object());
}

TEST(DefinitionLayout, DiamondFieldAndAncestorAppearOnce) {
  Class_Generic base = define({Any("DiamondBase"), list_of({Any(10), Any("a")})});
  Class_Generic left = define({Any("DiamondLeft"), list_of({Any(9), base})});
  Class_Generic right = define({Any("DiamondRight"), list_of({Any(9), base})});
  Class_Generic cls = define({Any("Diamond"), list_of({Any(9), left, right})});
  EXPECT_EQ(cls.object()->fields().size(), 1u);
  auto const& ancestors = cls.object()->ancestors();
  EXPECT_EQ(
      std::count_if(ancestors.begin(), ancestors.end(), [&](Any const& a) { return a.same_object(base); }),
      1);
}

TEST(DefinitionMethods, OwnMethodsHaveTheClassAsOrigin) {
  Class_Generic parent = define({Any("OriginParent"), list_of({Any(18), named("kept"), named("size")})});
  Class_Generic cls = define({Any("Origin"), list_of({Any(9), parent}),
                              list_of({Any(23), parent, named("size")}), list_of({Any(18), named("own")})});
  auto const& origins = cls.object()->methods_origins();
  EXPECT_EQ(origins.at(meta_method_untyped("own")), cls.object());
  EXPECT_EQ(origins.at(meta_method_untyped("size")), cls.object());
  EXPECT_EQ(origins.at(meta_method_untyped("kept")), parent.object());
  EXPECT_TRUE(
      Class_Generic(cls.object()->find_method(meta_method_untyped("own"))->object()->declaring_context())
          .same_object(cls));
}

TEST(DefinitionMethods, OverrideByMoreDerivedParentWinsInEitherOrder) {
  Class_Generic p1 = define({Any("Deep1"), list_of({Any(18), named("f", 1, 1)})});
  Class_Generic p2 = define({Any("Deep2"), list_of({Any(9), p1}), list_of({Any(23), p1, named("f", 1, 2)})});
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    Class_Generic cls =
        defined(defclass(definition({Any(reversed ? "DeepR" : "DeepN"),
                                     reversed ? list_of({Any(9), p2, p1}) : list_of({Any(9), p1, p2})})));
    EXPECT_EQ(Integer((*cls.object()->find_method(meta_method_untyped("f")))(Any())).value(), 2);
  }
}

TEST(DefinitionMethods, SameNameMakesOneOverloadSetWithoutChangingAGivenSet) {
  I_Callable_Generic f = named("f", 1, 1);
  f.object()->set_doc(String("first"));
  I_Callable_Generic given = make_overload_set(String("f"));
  as_overload_set(given)->add_function(named("f", 2, 2));
  Class_Generic cls =
      define({Any("Overloaded"), list_of({Any(18), f, named("f", 0, 3)}), list_of({Any(18), given, given})});
  I_Callable_Generic const* held = cls.object()->find_method(meta_method_untyped("f"));
  ASSERT_NE(held, nullptr);
  object_value_multimethod* set = as_overload_set(*held);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->size(), 3u);
  EXPECT_EQ(String(set->doc()).u8(), "first");
  EXPECT_EQ(as_overload_set(given)->size(), 1u);  // the given set was copied, not extended
  EXPECT_EQ(Integer((*held)()).value(), 3);
  EXPECT_EQ(Integer((*held)(Any(), Any())).value(), 2);
}

TEST(DefinitionMethods, ConstructorOfDefaultImportanceBecomesPrimary) {
  I_Callable_Generic plain = named("__init__");
  Class_Generic a = define({Any("InitA"), list_of({Any(18), plain})});
  EXPECT_EQ(plain.object()->importance(), 40);
  I_Callable_Generic secondary = named("__init__");
  secondary.object()->set_importance(20);
  define({Any("InitB"), list_of({Any(18), secondary})});
  EXPECT_EQ(secondary.object()->importance(), 20);
}

TEST(DefinitionMethods, InheritCopiesTheParentMethod) {
  I_Callable_Generic size = named("size", 1, 7);
  Class_Generic parent = define({Any("CopyParent"), list_of({Any(18), size})});
  I_Callable_Generic g = named("size");
  g.object()->set_doc(String("given"));
  g.object()->set_importance(40);
  Class_Generic cls = define(
      {Any("CopyChild"), list_of({Any(9), parent}), list_of({Any(22), parent, pair_of(Any("size"), g)})});
  I_Callable_Generic const* copy = cls.object()->find_method(meta_method_untyped("size"));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->same_object(size));
  EXPECT_EQ(copy->object()->importance(), 40);
  EXPECT_EQ(String(copy->object()->doc()).u8(), "given");
  EXPECT_EQ(size.object()->importance(), 30);
}

TEST(DefinitionMethods, AbstractMethodWarnsOnceAndImplementationPasses) {
  warning_switch warn(WarningID::CLASS_ABSTRACT_METHOD_WITHOUT_SIGNATURE, true);
  class_definition def(false, false, false);
  ASSERT_TRUE(parse_head(def, Any("Shape")).empty());
  ASSERT_TRUE(read_entries(def, definition({Any("Shape"), list_of({Any(19), Any("area"), Any("area")}),
                                            list_of({Any(19), Any("__init__")})}))
                  .empty());
  ASSERT_EQ(def.warnings.size(), 1u);
  EXPECT_EQ(def.warnings[0].u8(), "[defclass] [Shape::area] Abstract method without signature.");

  Class_Generic shape = defined(
      defclass(definition({Any("AbstractShape"), list_of({Any(1)}), list_of({Any(19), Any("area")})})));
  EXPECT_TRUE(shape.object()->is_abstract());
  Class_Generic square =
      define({Any("Square"), list_of({Any(9), shape}), list_of({Any(23), shape, named("area")})});
  EXPECT_FALSE(square.object()->is_abstract());
  EXPECT_EQ(message_of(defclass(definition({Any("Circle"), list_of({Any(9), shape})}))),
            "[Circle] Unimplemented methods: AbstractShape.area.");
}

TEST(DefinitionProperties, PropertiesAreFiledAndInherited) {
  Property p = Property::create(named("get", 1, 5));
  p.setAnnotation(String("unit"), Any("cm"));
  Class_Generic parent =
      define({Any("PropParent"), list_of({Any(27), pair_of(Any("width"), p), Any("height")})});
  EXPECT_TRUE(parent.object()->find_property(meta_property_untyped("width"))->same_object(p));
  EXPECT_TRUE(p.definingClass().same_object(parent));

  Property given = Property::create(named("get"));
  given.setDoc(String("Width in cm."));
  given.setImportance(40);
  Class_Generic child = define({Any("PropChild"), list_of({Any(9), parent}),
                                list_of({Any(30), parent, pair_of(Any("width"), given)})});
  Property const* copy = child.object()->find_property(meta_property_untyped("width"));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->same_object(p));
  EXPECT_EQ(copy->doc().u8(), "Width in cm.");
  EXPECT_EQ(copy->importance(), 40);
  EXPECT_TRUE(copy->hasAnnotation(String("unit")));
  EXPECT_EQ(p.importance(), 30);
  EXPECT_TRUE(child.object()->find_property(meta_property_untyped("height")) != nullptr);
}

TEST(DefinitionBuild, ValidatorsRunInCheckedRunsOnly) {
  // Refuses every class but the one it is declared on.
  I_Callable_Generic refuse = make_callable(1, [](std::span<Any const> args) {
    return Class_Generic(args[0]).name().u8() == "Guarded" ? Any() : Any(Error(String("refused")));
  });
  Class_Generic parent = define({Any("Guarded"), list_of({Any(33), refuse})});
  EXPECT_EQ(message_of(defclass(definition({Any("GuardedChild"), list_of({Any(9), parent})}))), "refused");
  // The failed class is not left among the parent's children.
  EXPECT_EQ(parent.object()->children().size(), 0u);
  Class_Generic built =
      defined(defclass_unchecked(definition({Any("GuardedChild"), list_of({Any(9), parent})})));
  EXPECT_EQ(parent.object()->children().size(), 1u);
  EXPECT_TRUE(built.object()->is_ancestor(parent.object()));
}

TEST(DefinitionBuild, ClassJoinsItsModulesAndCarriesItsWarnings) {
  warning_switch warn(WarningID::CLASS_MISSING_DOC, true);
  Class_Generic cls =
      define({Any("Published"), list_of({Any(25), Any(""), Any("definitions.test.published")})});
  Union<Module, None> module = find_module(String("definitions.test.published"));
  ASSERT_FALSE(module.empty());
  EXPECT_FALSE(find_module(String("definitions.test")).empty());
  Union<Class_Generic, None> found = Module(module).findClass(String("Published"));
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(Class_Generic(found).same_object(cls));
  Any warnings = cls.object()->dynamic_property_value(meta_property_untyped("_warnings"));
  EXPECT_EQ(String(warnings).u8(), "[defclass] [Published] Missing documentation.");
}

TEST(DefinitionBuild, AnErrorLeavesNoClassInTheModule) {
  EXPECT_FALSE(
      message_of(defclass(definition({Any("Unpublished"), list_of({Any(25), Any("definitions.test.failed")}),
                                      list_of({Any(19), Any("area")})})))
          .empty());
  Union<Module, None> module = find_module(String("definitions.test.failed"));
  ASSERT_FALSE(module.empty());
  EXPECT_TRUE(Module(module).findClass(String("Unpublished")).empty());
}

TEST(DefinitionExtension, AddsMethodsAndPassesThemToDerivedClasses) {
  Class_Generic a = define({Any("Extended"), list_of({Any(18), named("f")})});
  Class_Generic b = define({Any("ExtendedChild"), list_of({Any(9), a})});
  Class_Generic same = defined(extension(definition({a, list_of({Any(18), named("added", 1, 9)})})));
  EXPECT_TRUE(same.same_object(a));
  ASSERT_NE(a.object()->find_method(meta_method_untyped("added")), nullptr);
  ASSERT_NE(b.object()->find_method(meta_method_untyped("added")), nullptr);
  EXPECT_EQ(Integer((*b.object()->find_method(meta_method_untyped("added")))(Any())).value(), 9);
}

// A method a class deleted stays deleted when its parent is extended later.
TEST(DefinitionExtension, KeepsADeletedMethodOutOfTheDerivedClasses) {
  Class_Generic a = define({Any("Deleting"), list_of({Any(18), named("f"), named("g")})});
  Class_Generic b = define({Any("DeletingChild"), list_of({Any(9), a}), list_of({Any(20), a, Any("f")})});
  ASSERT_EQ(b.object()->find_method(meta_method_untyped("f")), nullptr);
  defined(extension(definition({a, list_of({Any(18), named("added", 1, 9)})})));
  EXPECT_NE(b.object()->find_method(meta_method_untyped("added")), nullptr);
  EXPECT_NE(b.object()->find_method(meta_method_untyped("g")), nullptr);
  EXPECT_EQ(b.object()->find_method(meta_method_untyped("f")), nullptr);
  EXPECT_NE(a.object()->find_method(meta_method_untyped("f")), nullptr);
}

TEST(DefinitionExtension, RefusesADescendantAsParent) {
  Class_Generic a = define({Any("Looped")});
  Class_Generic b = define({Any("LoopedChild"), list_of({Any(9), a})});
  EXPECT_EQ(message_of(extension(definition({a, list_of({Any(9), b})}))),
            "[Looped::extends] Unable to use a descendant of the extended class as its parent: LoopedChild.");
  EXPECT_EQ(message_of(extension_unchecked(definition({a, list_of({Any(9), b})}))),
            "[Looped::extends] Unable to use a descendant of the extended class as its parent: LoopedChild.");
  EXPECT_FALSE(a.object()->is_ancestor(b.object()));
}

TEST(DefinitionBuild, UncheckedGenericWithoutParameters) {
  Class_Generic g = defined(defgeneric_unchecked(definition({Any("Bare")})));
  EXPECT_EQ(g.object()->parameter_count(), 0);
}

TEST(DefinitionGenerics, InstantiationsAreMadeOncePerArgumentList) {
  Class_Generic box = defined(defgeneric(definition({Any("Box<T>")})));
  // A generic and its instantiations hold each other, as generics registered
  // in modules do for the process.
  static auto* kept = new std::vector<Class_Generic>;
  kept->push_back(box);
  Class_Generic integer(builtin_class_handle(builtin::INTEGER));
  Class_Generic text(builtin_class_handle(builtin::STRING));
  auto instance = [&](Class_Generic const& argument) {
    object_value_class::type_arguments args;
    args.push_back(Type(argument));
    return Class_Generic(box.object()->instantiate(std::move(args)).unwrap());
  };
  Class_Generic first = instance(integer);
  EXPECT_TRUE(instance(integer).same_object(first));
  EXPECT_FALSE(instance(text).same_object(first));
  EXPECT_EQ(first.object()->parent_generic(), box.object());
}

namespace {

// Counts the extension notices a class's watchers receive.
struct extension_watch {
  int count = 0;
  bool none_payload = true;
  Class_Generic cls;
  I_Callable_Generic watcher;
  extension_watch(extension_watch const&) = delete;
  extension_watch& operator=(extension_watch const&) = delete;
  explicit extension_watch(Class_Generic const& c) : cls(c) {
    watcher = make_callable(2, [this](std::span<Any const> args) {
      if (args[0].is_kind(ObjectType::INTEGER) &&
          Integer(args[0]).value() == static_cast<int>(MessageId::CLASS_EXTENDED)) {
        ++count;
        none_payload = none_payload && (args[1].empty() || args[1].is_kind(ObjectType::NONE));
      }
      return Any();
    });
    cls.object()->watch(I_Callable<None>(watcher));
  }
  ~extension_watch() { cls.object()->unwatch(I_Callable<None>(watcher)); }
};

}  // namespace

TEST(DefinitionExtension, TheExtendedClassesWatchersHearOfItOnce) {
  Class_Generic a = define({Any("Watched")});
  Class_Generic b = define({Any("WatchedChild"), list_of({Any(9), a})});
  extension_watch on_a(a);
  extension_watch on_b(b);
  defined(extension(definition({a, list_of({Any(18), named("added", 1, 9)})})));
  EXPECT_EQ(on_a.count, 1);
  EXPECT_TRUE(on_a.none_payload);
  EXPECT_EQ(on_b.count, 0);  // derived classes take the additions over silently
  // A refused extension tells nobody.
  EXPECT_FALSE(message_of(extension(definition({a, list_of({Any(9), b})}))).empty());
  EXPECT_EQ(on_a.count, 1);
}

TEST(DefinitionInheritance, AnImplementingMethodTakesTheBaseSignatureBoundToItsClass) {
  I_Callable_Generic abstract_get = named("get", 1, 0);
  abstract_get.object()->set_signature(String("( self: @Self ) -> @T"));
  Class_Generic holder = defined(
      defgeneric(definition({Any("Holder<T>"), list_of({Any(1)}), list_of({Any(19), abstract_get})})));
  static auto* kept = new std::vector<Class_Generic>;
  kept->push_back(holder);
  object_value_class::type_arguments args;
  args.push_back(Integer::getType());
  Class_Generic holder_of_integers(holder.object()->instantiate(std::move(args)).unwrap());

  I_Callable_Generic get = named("get", 1, 5);
  Class_Generic ints = define(
      {Any("IntHolder"), list_of({Any(9), holder_of_integers}), list_of({Any(23), holder_of_integers, get})});
  I_Callable_Generic const* method = ints.object()->find_method(meta_method_untyped("get"));
  ASSERT_NE(method, nullptr);
  Signature bound = method->signature();
  EXPECT_TRUE(bound.resultType() == Integer::getType()) << bound.toString().u8();
  ASSERT_EQ(bound.parameterCount(), 1);
  // The base keeps its own, unbound signature.
  EXPECT_TRUE(abstract_get.signature().resultType().isTypeVariable())
      << abstract_get.signature().toString().u8();
}

TEST(DefinitionInheritance, AnImplementingMethodWithItsOwnSignatureKeepsIt) {
  I_Callable_Generic base = named("area", 1, 0);
  base.object()->set_signature(String("( self: @Self ) -> Integer"));
  Class_Generic shape = define({Any("SignedShape"), list_of({Any(18), base})});
  I_Callable_Generic own = named("area", 1, 1);
  own.object()->set_signature(String("( self: @Self ) -> String"));
  Class_Generic square =
      define({Any("SignedSquare"), list_of({Any(9), shape}), list_of({Any(23), shape, own})});
  I_Callable_Generic const* method = square.object()->find_method(meta_method_untyped("area"));
  ASSERT_NE(method, nullptr);
  EXPECT_TRUE(method->signature().resultType() == String::getType()) << method->signature().toString().u8();
}
