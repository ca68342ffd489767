// Symbols of a language: the Kind enumeration and a symbol's kind and
// container read from its properties.
#include "zshared/quon/definitions/symbol_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::define;
using quon::testing::list_of;

namespace {

// A symbol class whose members are left to each instance's own properties.
Class_Generic const& symbol_class() {
  static Class_Generic const cls =
      define({Any("TestSymbol"), list_of({Any(1)}), list_of({Any(9), I_Symbol::getClass()})});
  return cls;
}

Any symbol_with(Any kind, Any container) {
  Any made(instance_ptr{object_value_instance::create(symbol_class().object())});
  if (!kind.empty()) made.get()->insert_property_value_unsafe(meta_property_untyped("kind"), kind);
  if (!container.empty())
    made.get()->insert_property_value_unsafe(meta_property_untyped("containingSymbol"), container);
  return made;
}

}  // namespace

TEST(SymbolKinds, AreAnEnumerationWithLabels) {
  Class_Generic const& kinds = I_Symbol::Kind::getClass();
  EXPECT_EQ(kinds.name().u8(), "Kind");
  EXPECT_EQ(kinds.doc().u8(), "Language symbol kind.");
  EXPECT_EQ(I_Enum::values(kinds).length(), 16u);
  struct row {
    char const* name;
    Any given;
    int value;  // -1: refused
    char const* label;
  };
  row const rows[] = {
      {"a number", Any(3), 3, "Enum"},
      {"a name", Any("METHOD"), 8, "Method"},
      {"a name in another case", Any("variable"), 15, "Variable"},
      {"a kind", I_Symbol::Kind(I_Symbol::Kind::CLASS), 1, "Class"},
      {"a number beyond", Any(16), -1, ""},
      {"an unknown name", Any("GADGET"), -1, ""},
      {"a float", Any(1.5), -1, ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_Symbol::Kind, None> cast = I_Symbol::Kind::cast(r.given);
    ASSERT_EQ(cast.empty(), r.value < 0);
    if (r.value < 0) continue;
    I_Symbol::Kind kind(static_cast<Any const&>(cast));
    EXPECT_EQ(kind.value(), r.value);
    EXPECT_EQ(kind.label().u8(), r.label);
  }
}

TEST(Symbols, ReadTheirKindAndContainerFromTheirProperties) {
  Class_Generic const& cls = I_Symbol::getClass();
  EXPECT_EQ(cls.name().u8(), "I_Symbol");
  EXPECT_EQ(cls.doc().u8(), "Language symbol.");
  EXPECT_TRUE(cls.isAncestor(I_HasName::getClass()));
  EXPECT_TRUE(cls.isAbstract());

  Any module = symbol_with(Any(static_cast<int>(I_Symbol::Kind::MODULE)), Any());
  Any method = symbol_with(Any("method"), module);
  struct row {
    char const* name;
    Any symbol;
    int kind;
    Any container;  // empty for none
  };
  row const rows[] = {
      {"a method in a module", method, I_Symbol::Kind::METHOD, module},
      {"a module at the top", module, I_Symbol::Kind::MODULE, Any()},
      {"no properties", symbol_with(Any(), Any()), I_Symbol::Kind::UNKNOWN, Any()},
      {"a kind that is none", symbol_with(Any("gadget"), Any(5)), I_Symbol::Kind::UNKNOWN, Any()},
      {"an Error", symbol_with(Error(String("broken")), Error(String("broken"))), I_Symbol::Kind::UNKNOWN,
       Any()},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_Symbol, None> cast = I_Symbol::cast(r.symbol);
    ASSERT_FALSE(cast.empty());
    I_Symbol symbol(static_cast<Any const&>(cast));
    EXPECT_EQ(symbol.kind().value(), r.kind);
    EXPECT_TRUE(Any(symbol.containingSymbol()).same_object(r.container));
  }
  EXPECT_TRUE(I_Symbol::cast(Any(1)).empty());
  EXPECT_TRUE(I_Symbol::getType().matches(method));
  EXPECT_FALSE(I_Symbol::getType().matches(Any("method")));
}

TEST(DescriptiveInterfaces, ShowTheirTextsAndMarkNamedClasses) {
  struct row {
    char const* name;
    Class_Generic const& cls;
    char const* doc;
  };
  row const rows[] = {
      {"I_HasName", I_HasName::getClass(), "Objects with names."},
      {"I_HasDoc", I_HasDoc::getClass(), "Objects with documentation."},
      {"I_HasCode", I_HasCode::getClass(), "Interface for object created from a source code."},
      {"I_HasAnnotations", I_HasAnnotations::getClass(), "Objects with annotations."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.cls.name().u8(), r.name);
    EXPECT_EQ(r.cls.doc().u8(), r.doc);
  }
  EXPECT_NE(symbol_class().object()->cast_mask() & cast_bits::HAS_NAME, 0u)
      << "a symbol class is a named class through its parent";
}

namespace symbol_interface_test {
namespace {

I_Callable_Generic annotation_member(char const* name, int parameters, Any answer) {
  I_Callable_Generic fn =
      quon::testing::make_callable(parameters, [answer](std::span<Any const>) { return answer; });
  fn.object()->rename(String(name));
  return fn;
}

std::string value_text(Union<Any, None> const& value) {
  Any v = value;
  if (v.empty() || v.is_kind(ObjectType::NONE)) return "none";
  if (Error error = Error::cast(v); error.hasError()) return "error: " + std::string(error.message().u8());
  if (v.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(v).value());
  return "<other>";
}

}  // namespace

// The annotation questions by kind: callables and classes answer from their
// own tables, a class made from a generic falls back to the generic's, and
// other values answer through their members.
TEST(DescriptiveInterfaces, AnnotationsAreAskedByKind) {
  I_Callable_Generic fn = annotation_member("annotated", 0, Any());
  I_HasAnnotations callable(fn);
  callable.setAnnotation(String("unit"), Any(3));
  callable.setAnnotation(String(""), Any(4));
  EXPECT_EQ(value_text(callable.annotationValue(String("unit"))), "3");
  EXPECT_TRUE(callable.hasAnnotation(String("unit")));
  EXPECT_EQ(callable.annotations().length(), 1u) << "an empty name sets nothing";
  callable.removeAnnotation(String("unit"));
  callable.removeAnnotation(String("absent"));
  EXPECT_FALSE(callable.hasAnnotation(String("unit")));
  EXPECT_EQ(value_text(callable.annotationValue(String("unit"))), "none");

  static auto* kept = new std::vector<Class_Generic>;  // generics live as long as the process
  kept->push_back(quon::testing::defined(defgeneric(List_Generic(list_of({Any("AnnotatedGeneric<T>")})))));
  Class_Generic generic = kept->back();
  Class_Generic made = instantiate_interface(generic, {Integer::getType()});
  I_HasAnnotations from_generic(generic), instantiated(made);
  from_generic.setAnnotation(String("mark"), Any(1));
  EXPECT_EQ(value_text(instantiated.annotationValue(String("mark"))), "1");
  EXPECT_TRUE(instantiated.hasAnnotation(String("mark")));
  instantiated.setAnnotation(String("mark"), Any(2));
  EXPECT_EQ(value_text(instantiated.annotationValue(String("mark"))), "2");
  EXPECT_EQ(value_text(from_generic.annotationValue(String("mark"))), "1") << "the generic keeps its own";
  instantiated.removeAnnotation(String("mark"));
  EXPECT_EQ(value_text(instantiated.annotationValue(String("mark"))), "1");

  I_HasAnnotations text(Any("plain"));
  EXPECT_EQ(value_text(text.annotationValue(String("x"))),
            "error: String: Method not found: annotationValue");
  EXPECT_FALSE(text.hasAnnotation(String("x")));
  text.removeAnnotation(String("x"));

  Class_Generic tagged =
      define({Any("TaggedValue"), list_of({Any(18), annotation_member("annotationValue", 2, Any(7)),
                                           annotation_member("hasAnnotation", 2, Any(true)),
                                           annotation_member("removeAnnotation", 2, Any())})});
  I_HasAnnotations instance(Any(instance_ptr{object_value_instance::create(tagged.object())}));
  EXPECT_EQ(value_text(instance.annotationValue(String("x"))), "7");
  EXPECT_TRUE(instance.hasAnnotation(String("x")));
  Any own(instance_ptr{object_value_instance::create(tagged.object())});
  I_Callable_Generic says_no = annotation_member("hasAnnotation", 2, Any(1));
  ASSERT_TRUE(own.get()->insert_method(meta_method_untyped("hasAnnotation"), says_no));
  EXPECT_FALSE(I_HasAnnotations(own).hasAnnotation(String("x"))) << "only TRUE is a yes";
}

}  // namespace symbol_interface_test
