// What scripts ask of a class through its handle: members and where they come
// from, ancestry, type arguments, annotations and bare instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/generic_class.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace class_questions_test {
namespace {

std::string error_text(Any const& result) {
  Error e = Error::cast(result);
  return e.hasError() ? std::string(e.message().u8()) : std::string();
}

// Classes kept for the process, as registered classes are.
Class_Generic kept(Class_Generic cls) {
  static auto* all = new std::vector<Class_Generic>;
  all->push_back(cls);
  return cls;
}

// Base introduces "size" (method), "area" (abstract) and the field "x";
// Middle overrides "size"; Leaf implements "area".
struct family {
  Class_Generic base, middle, leaf;
};

family const& classes() {
  static family const* f = [] {
    auto* made = new family;
    made->base =
        kept(define({Any("QuestionBase"), list_of({Any(1)}),
                     list_of({Any(10), class_builder_base::field_entry(String("x"), Integer::getType())}),
                     list_of({Any(18), named("size", 1, 1)}), list_of({Any(19), Any("area")}),
                     list_of({Any(28), pair_of(Any("label"), Property::create(returning(0)))})}));
    made->middle = kept(define({Any("QuestionMiddle"), list_of({Any(1)}), list_of({Any(9), made->base}),
                                list_of({Any(23), made->base, named("size", 1, 2)})}));
    made->leaf =
        kept(define({Any("QuestionLeaf"), list_of({Any(9), made->middle}),
                     list_of({Any(23), made->base, named("area", 1, 3)}),
                     list_of({Any(31), made->middle,
                              pair_of(Any("label"), Property::create(make_constant_callable(Any(4))))})}));
    return made;
  }();
  return *f;
}

std::vector<std::string> names_of(List_Generic const& list) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < list.length(); ++i)
    out.emplace_back(Class_Generic(list.at(static_cast<int>(i))).name().u8());
  return out;
}

TEST(ClassQuestions, DefinedMembersExcludeAbstractOnes) {
  family const& f = classes();
  meta_method_untyped size("size"), area("area");
  EXPECT_FALSE(f.base.definedMethod(size).empty());
  EXPECT_TRUE(f.base.definedMethod(area).empty());
  EXPECT_FALSE(f.base.definedAbstractMethod(area).empty());
  EXPECT_TRUE(f.base.definedMethods().object()->contains(String("size")));
  EXPECT_FALSE(f.base.definedMethods().object()->contains(String("area")));
  EXPECT_TRUE(f.base.definedAbstractMethods().object()->contains(String("area")));
  EXPECT_TRUE(f.base.definedAbstractProperties().object()->contains(String("label")));
  EXPECT_FALSE(f.leaf.definedProperty(meta_property_untyped("label")).empty());
  EXPECT_TRUE(f.leaf.definedProperty(meta_property_untyped("absent")).empty());
}

TEST(ClassQuestions, DefiningAndOriginClassesDiffer) {
  family const& f = classes();
  meta_method_untyped size("size");
  EXPECT_TRUE(Any(f.leaf.definingClassOfMethod(size)).same_object(f.middle));
  EXPECT_TRUE(Any(f.leaf.originClassOfMethod(size)).same_object(f.base));
  EXPECT_TRUE(Any(f.leaf.originClassOfMethod(meta_method_untyped("area"))).same_object(f.base));
  EXPECT_TRUE(Any(f.leaf.definingClassOfField(meta_field_untyped("x"))).same_object(f.base));
  EXPECT_TRUE(Any(f.leaf.originClassOfField(meta_field_untyped("x"))).same_object(f.base));
  EXPECT_TRUE(Any(f.leaf.originClassOfProperty(meta_property_untyped("label"))).same_object(f.base));
  EXPECT_TRUE(f.leaf.originClassOfMethod(meta_method_untyped("absent")).empty());
  EXPECT_TRUE(f.leaf.definingClassOfField(meta_field_untyped("absent")).empty());
}

TEST(ClassQuestions, AncestryLists) {
  family const& f = classes();
  EXPECT_TRUE(f.leaf.isAncestor(f.leaf));
  EXPECT_TRUE(f.leaf.isAncestor(f.base));
  EXPECT_FALSE(f.base.isAncestor(f.leaf));
  EXPECT_EQ(names_of(f.leaf.ancestors()), (std::vector<std::string>{"QuestionMiddle", "QuestionBase"}));
  EXPECT_EQ(names_of(f.leaf.parentClasses()), (std::vector<std::string>{"QuestionMiddle"}));
  EXPECT_EQ(names_of(List_Generic(f.middle.childClasses())), (std::vector<std::string>{"QuestionLeaf"}));
  // The children as a typed sequence: measured and indexed, empty past the end.
  I_Sequence<Class_Generic> children = f.middle.childClasses();
  ASSERT_EQ(children.length(), 1u);
  EXPECT_EQ(children.at(0).name().u8(), "QuestionLeaf");
  EXPECT_TRUE(children.at(1).empty());
  EXPECT_EQ(f.leaf.childClasses().length(), 0u);
  EXPECT_TRUE(f.base.isAbstract());
  EXPECT_FALSE(f.leaf.isAbstract());
  EXPECT_FALSE(f.leaf.isFinalized());
  EXPECT_EQ(f.leaf.parameters().length(), 0u);
  EXPECT_TRUE(f.leaf.genericDefinition().empty());
}

TEST(ClassQuestions, AllocateInstanceRunsNoInitializer) {
  family const& f = classes();
  Any made(f.leaf.allocateInstance());
  ASSERT_TRUE(kind_of(made, f.leaf));
  EXPECT_TRUE(static_cast<object_value_instance*>(made.get())->raw_field_unsafe(0).empty());
  EXPECT_EQ(
      error_text(Any(f.base.allocateInstance())),
      "[QuestionBase] Unable to allocate instance of the abstract class, unimplemented methods:\n - area");
  Class_Generic properties_only =
      kept(define({Any("QuestionOnlyProperties"), list_of({Any(1)}),
                   list_of({Any(28), pair_of(Any("label"), Property::create(returning(0)))})}));
  EXPECT_EQ(error_text(Any(properties_only.allocateInstance())),
            "[QuestionOnlyProperties] Unable to allocate instance of the abstract class, unimplemented "
            "properties:\n - label");
  Class_Generic generic = kept(defined(defgeneric(List_Generic(list_of({Any("QuestionBox<T>")})))));
  EXPECT_EQ(error_text(Any(generic.allocateInstance())), "Unable to allocate instance of generic.");
}

TEST(ClassQuestions, AFactoryAnswersEvenForAnAbstractClass) {
  Class_Generic abstract =
      kept(define({Any("QuestionFactory"), list_of({Any(1)}), list_of({Any(19), Any("area")})}));
  abstract.object()->set_factory_unsafe(I_Callable<Any>(returning(11)));
  EXPECT_EQ(Integer(Any(abstract.allocateInstance())).value(), 11);
}

TEST(ClassQuestions, DefinedFieldsDescribeTheirSlots) {
  family const& f = classes();
  Union<Field, None> x = f.leaf.definedField(meta_field_untyped("x"));
  ASSERT_FALSE(x.empty());
  Field field = x.unwrap();
  EXPECT_TRUE(Any(field.type()) == Any(Integer::getType()));
  EXPECT_FALSE(field.isPersistent());
  EXPECT_TRUE(f.leaf.definedField(meta_field_untyped("absent")).empty());
  HashMap<String, Field> fields = f.leaf.definedFields();
  EXPECT_TRUE(fields.object()->contains(String("x")));
  EXPECT_TRUE(Type(fields.object()->values_type_unsafe()) == Field::getType()) << "a map of String to Field";
  EXPECT_TRUE(Any(Field(fields.get(String("x"))).type()) == Any(Integer::getType()));
}

TEST(ClassQuestions, ParametersOfFindTheInstantiation) {
  Class_Generic generic = kept(defined(defgeneric(List_Generic(list_of({Any("QuestionPair<T>")})))));
  Class_Generic integers(generic.object()->instantiate({Integer::getType()}).unwrap());
  Any own(integers.parametersOf(Generic_Generic(generic)));
  ASSERT_FALSE(Error::cast(own).hasError()) << error_text(own);
  ASSERT_EQ(List_Generic(own).length(), 1u);
  EXPECT_TRUE(List_Generic(own).at(0) == Any(Integer::getType()));
  EXPECT_TRUE(Any(integers.genericDefinition()).same_object(generic));
  EXPECT_EQ(integers.parameters().length(), 1u);
  Class_Generic derived = kept(define({Any("QuestionDerivedPair"), list_of({Any(9), integers})}));
  Any inherited(derived.parametersOf(Generic_Generic(generic)));
  ASSERT_FALSE(Error::cast(inherited).hasError()) << error_text(inherited);
  EXPECT_EQ(List_Generic(inherited).length(), 1u);
  EXPECT_EQ(
      error_text(Any(classes().leaf.parametersOf(Generic_Generic(generic)))),
      "[QuestionLeaf] Unable to find the generic in ancestors list: QuestionPair.");  // No definition at all
                                                                                      // is instantiated by no
                                                                                      // class, the plain ones
                                                                                      // included.
  EXPECT_EQ(error_text(Any(classes().leaf.parametersOf(Generic_Generic()))),
            "[QuestionLeaf] Unable to find the generic in ancestors list: .");
}

TEST(ClassQuestions, AnnotationsAreSetReplacedAndRemoved) {
  Class_Generic cls = kept(define({Any("QuestionAnnotated")}));
  cls.setAnnotation(String(), Any(1));
  EXPECT_EQ(cls.annotations().object()->length(), 0u);
  cls.setAnnotation(String("a"), Any(1));
  cls.setAnnotation(String("a"), Any(2));
  EXPECT_EQ(Integer(Any(cls.annotationValue(String("a")))).value(), 2);
  cls.removeAnnotation(String("a"));
  cls.removeAnnotation(String("absent"));
  EXPECT_FALSE(cls.hasAnnotation(String("a")));
}

}  // namespace
}  // namespace class_questions_test
