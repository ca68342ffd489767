#include "zshared/quon/members/signature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;

namespace signature_test {
namespace {

Signature read(char const* text) {
  Any made = Signature::fromString(String(text));
  if (is_error_result(made)) ADD_FAILURE() << text << ": " << Error::cast(made).what();
  return Signature(made);
}

std::string failure(char const* text) {
  Any made = Signature::fromString(String(text));
  return is_error_result(made) ? Error::cast(made).what() : std::string("<no error>");
}

Type ellipsis_of(Type const& item) {
  object_value_class::type_arguments args{item};
  return Type(Class_Generic(Ellipsis_Generic::getClass().object()->instantiate(std::move(args)).unwrap()));
}

// A callable whose signature is read from a text.
class text_callable : public object_value_callable {
 public:
  explicit text_callable(char const* text) : m_signature(read(text)) {}
  std::vector<Type> generate_signature(std::vector<String>*) const override { return {}; }
  bool has_variadic_parameters() const override { return m_signature.hasVariadicParameters(); }
  int parameter_count() const override { return m_signature.parameterCount(); }
  Type result_type() const override { return m_signature.resultType(); }
  Signature signature() const override { return m_signature; }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 private:
  Signature m_signature;
};

I_Callable_Generic callable(char const* text) {
  return I_Callable_Generic(Any(instance_ptr{new text_callable(text)}));
}

TEST(SignatureText, RoundTrips) {
  char const* const texts[] = {
      "( items...: Any ) -> Tuple",
      "( self: Integer, index: Integer = -1 ) -> String",
      "() -> Boxed<Integer>",
      "( cmp: Integer | None | String = none )",
      "( a?: Integer, b: String = 'it''s' )",
      "( big: Integer = 5000000000 )",
      "( f: Float = 1.5, flag: Boolean = true )",
  };
  for (char const* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read(text).toString(Signature::WITH_DEFAULTS).u8(), text);
  }
  // Type variables are written by their names.
  EXPECT_EQ(read("( self: @Self, args...: Any ) -> @R").toString().u8(), "( self: Self, args...: Any ) -> R");
  EXPECT_EQ(read("() -> Boxed<@T>").toString().u8(), "() -> Boxed<T>");
}

// A language names Integer "int" and writes integer defaults in hex; the
// other types and defaults keep their own texts.
TEST(SignatureText, ALanguageWritesTypesAndDefaultsWhereItCan) {
  Class_Generic cls = kept_class("HexLanguage");
  cls.object()->add_class_method_unsafe(meta_method_untyped("nativeTypeName"), cls.object(),
                                        quon::testing::make_callable(2, [](std::span<Any const> args) {
                                          return Type(args[1]) == Integer::getType() ? Any("int") : Any();
                                        }));
  cls.object()->add_class_method_unsafe(meta_method_untyped("toCode"), cls.object(),
                                        quon::testing::make_callable(2, [](std::span<Any const> args) {
                                          if (args[1].get()->type() != ObjectType::INTEGER) return Any(1.5);
                                          char text[32];
                                          std::snprintf(text, sizeof text, "0x%llx",
                                                        static_cast<long long>(Integer(args[1]).value()));
                                          return Any(text);
                                        }));
  Any language(instance_ptr{object_value_instance::create(cls.object())});
  Signature s = read("( a: Integer = 255, b: String = 'x' ) -> Integer");
  EXPECT_EQ(s.toString(Signature::WITH_DEFAULTS, language).u8(), "( a: int = 0xff, b: String = 'x' ) -> int");
  // None, or a value without the methods, is no language.
  EXPECT_EQ(s.toString(Signature::WITH_DEFAULTS, None::value()).u8(),
            "( a: Integer = 255, b: String = 'x' ) -> Integer");
  EXPECT_EQ(s.toString(Signature::WITH_DEFAULTS, Any(7)).u8(),
            "( a: Integer = 255, b: String = 'x' ) -> Integer");
}

TEST(SignatureText, ReadingRules) {
  Signature bare = read("name: String, other");
  EXPECT_TRUE(bare.resultType() == None::getType());
  ASSERT_EQ(bare.parameterCount(), 2);
  EXPECT_TRUE(Parameter(bare.parameter_items()[1]).type().isAny());
  EXPECT_EQ(read("()").toString().u8(), "()");
  EXPECT_EQ(read("()").toString(Signature::WITH_NONE_RESULT_TYPE).u8(), "() -> None");
  Signature self = read("( self ) -> @Self");
  EXPECT_TRUE(Parameter(self.parameter_items()[0]).type().isTypeVariable());
  EXPECT_EQ(self.toString(Signature::REMOVE_SELF_TYPE).u8(), "( self: Self ) -> Self");

  Signature items = read("( items...: Any ) -> Tuple");
  Parameter pack(items.parameter_items()[0]);
  EXPECT_EQ(pack.name().u8(), "items");
  EXPECT_TRUE(pack.isEllipsis());
  EXPECT_EQ(items.requiredParameterCount(), 0);

  Signature defaults = read("( self, index: Integer = -1 ) -> @T");
  EXPECT_EQ(defaults.requiredParameterCount(), 1);
  EXPECT_EQ(Integer(defaults.default_items()[0]).value(), -1);
  EXPECT_EQ(read("( x = 5 )").toString(Signature::WITH_DEFAULTS).u8(), "( x: Any = 5 )");
  EXPECT_EQ(read("( name? )").toString().u8(), "( name?: Any )");  // no optional mark without a colon
  EXPECT_EQ(read("( a: HashMap<String, Integer> = 'x, y' )").parameterCount(), 1);
  EXPECT_EQ(read("( s: String = 'a much longer text' )").toString(Signature::WITH_DEFAULTS).u8(),
            "( s: String = {string} )");
  Signature large = read("( big: Integer = 5000000000 )");
  EXPECT_EQ(Integer(large.default_items()[0]).value(), 5000000000LL);  // all 64 bits
}

TEST(SignatureText, Failures) {
  struct Case {
    char const* text;
    char const* message;
  } const cases[] = {
      {"( a: Integer", "( a: Integer: ')' not found"},
      {"( a = 1, b )", "( a = 1, b ): Default argument is missing."},
      {"( a ) -> ", "( a ) -> : Expected type name"},
      {"( a: NoSuchThing )", "( a: NoSuchThing ): [Type::__init__] Unable to find a class: NoSuchThing."},
      {"( n: Integer = 99999999999999999999 )",
       "( n: Integer = 99999999999999999999 ): The default value 99999999999999999999 lies beyond the 64-bit "
       "integers."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure(c.text), c.message);
  }
  EXPECT_EQ(read("( a = 1, b...: Any )").parameterCount(), 2);
}

TEST(SignatureText, KnownTypesFillTheGaps) {
  small_vector<Type, 2> known{String::getType(), Integer::getType(), Float::getType()};
  Signature s = Signature(signature_from_text(String("( self, args )"), &known).unwrap());
  EXPECT_TRUE(s.resultType() == String::getType());
  EXPECT_TRUE(Parameter(s.parameter_items()[0]).type().isTypeVariable());
  EXPECT_TRUE(Parameter(s.parameter_items()[1]).type() == Float::getType());
  Signature typed = Signature(signature_from_text(String("( a: String ) -> None"), &known).unwrap());
  EXPECT_TRUE(Parameter(typed.parameter_items()[0]).type() == String::getType());
}

TEST(SignatureDecisions, RequiredCountsAndVariadicFlags) {
  EXPECT_EQ(read("( self, start: Integer = 0, stop: Integer? = none )").requiredParameterCount(), 1);
  Signature too_many(Any::getType(), small_vector<Any, 6>{Parameter(String("a"), Any::getType())},
                     small_vector<Any, 6>{Any(1), Any(2)});
  EXPECT_EQ(too_many.requiredParameterCount(), 0);
  Signature variadic(Any::getType(),
                     small_vector<Any, 6>{Parameter(String("x"), ellipsis_of(Any::getType()))});
  EXPECT_TRUE(variadic.hasVariadicParameters());
  Signature plain(Any::getType(), small_vector<Any, 6>{Parameter(String("x"), Integer::getType())});
  EXPECT_FALSE(plain.hasVariadicParameters());
  EXPECT_FALSE(Signature(Any::getType(), small_vector<Any, 6>{}).hasVariadicParameters());
  EXPECT_TRUE(variadic.clone().hasVariadicParameters());
}

TEST(SignatureDecisions, SpecialisationAndMatching) {
  Signature to_integer = read("() -> Integer");
  Signature to_any = read("() -> Any");
  EXPECT_TRUE(to_integer.isSpecializes(to_any));
  EXPECT_FALSE(
      read("( a: Integer ) -> Any").isSpecializes(read("( a: Integer = 1, b: Integer = 2 ) -> Any")));

  struct Case {
    char const* signature;
    char const* callable;
    bool matches;
  } const cases[] = {
      {"( a: Integer ) -> Any", "( a: Integer, b: Integer = 1 ) -> Integer", true},
      {"( a: Integer, b: Integer ) -> Any", "( a: Integer ) -> Integer", false},
      {"( items...: Any ) -> Any", "( a: Any, b: Any, c: Any ) -> Any", true},
      {"( items...: Any ) -> Any", "( a: Integer, b: Integer, c: Integer ) -> Any", false},
      {"( a: Integer, b: Integer ) -> Any", "( items...: Any ) -> Any", true},
      {"( a: Any, b: Any ) -> Any", "( items...: Integer ) -> Any", false},
      {"( a: Integer ) -> Integer", "( a: Integer ) -> String", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.signature) + " with " + c.callable);
    EXPECT_EQ(read(c.signature).matches(callable(c.callable)), c.matches);
  }
  I_Callable_Generic any_count = quon::testing::make_callable(-1, [](std::span<Any const>) { return Any(); });
  EXPECT_TRUE(read("( a: Integer ) -> Integer").matches(any_count));
}

TEST(SignatureDecisions, BindingToAClass) {
  Class_Generic box = kept_class("SignatureBox");
  box.object()->set_parameter_names_unsafe({String("T")});
  register_class(box);
  object_value_class::type_arguments args{Integer::getType()};
  Class_Generic box_of_integers(box.object()->instantiate(std::move(args)).unwrap());
  Signature generic = read("( self: @Self, value: @T, all: SignatureBox<@T> ) -> @T");
  Signature bound = generic.bindInstance(box_of_integers, box, false);
  EXPECT_EQ(bound.toString().u8(),
            "( self: SignatureBox<Integer>, value: Integer, all: SignatureBox<Integer> ) -> Integer");
  Signature keeping_self = generic.bindInstance(box_of_integers, box, true);
  EXPECT_EQ(keeping_self.toString().u8(),
            "( self: Self, value: Integer, all: SignatureBox<Integer> ) -> Integer");
  EXPECT_EQ(bound.toString(Signature::REMOVE_SELF_TYPE).u8(),
            "( self, value: Integer, all: SignatureBox<Integer> ) -> Integer");
  Class_Generic plain = kept_class("SignaturePlain");
  EXPECT_EQ(generic.bindInstance(plain, Class_Generic(), false).toString().u8(),
            "( self: SignaturePlain, value: T, all: SignatureBox<T> ) -> T");
}

TEST(SignatureCopies, CloneSharesAndDeepCloneCopies) {
  Signature s = read("( a: Integer = 1, b: String = 'x' ) -> None");
  Signature shallow = s.clone();
  EXPECT_TRUE(shallow.parameters().length() == 2);
  Any deep = s.deepClone();
  ASSERT_FALSE(is_error_result(deep));
  Signature copy(deep);
  EXPECT_FALSE(copy.parameter_items()[0].same_object(s.parameter_items()[0]));
  EXPECT_EQ(copy.toString(Signature::WITH_DEFAULTS).u8(), s.toString(Signature::WITH_DEFAULTS).u8());
}

// A signature read from a text has a variadic parameter exactly when one of
// its parameters is a pack.
TEST(SignatureDecisions, TextSignaturesTellTheirVariadicParameter) {
  struct row {
    char const* text;
    bool variadic;
  };
  row const rows[] = {
      {"( items...: Any ) -> Tuple", true},
      {"( self: @Self, args...: Any ) -> @R", true},
      {"( a = 1, b...: Any )", true},
      {"( a: Integer, b: String )", false},
      {"()", false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(read(r.text).hasVariadicParameters(), r.variadic);
  }
}

}  // namespace
}  // namespace signature_test
