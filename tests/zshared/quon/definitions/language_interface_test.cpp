// The language interface through two fake languages: one that validates
// and evaluates, one that gives only what every language must.
#include "zshared/quon/definitions/language_interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {
namespace language_interface_test {
namespace {

using namespace quon::testing::collection_names;

I_Callable_Generic independent(char const* name, int parameters,
                               quon::testing::lambda_callable::body_t body) {
  I_Callable_Generic fn = make_callable(parameters, std::move(body));
  fn.object()->rename(String(name));
  fn.setIndependent(true);
  return fn;
}

Any property(char const* name, I_Callable_Generic getter) {
  return class_builder_base::property_entry(String(name), Property::create(std::move(getter)));
}

// A getter of no parameters: a class-level property.
Any class_property(char const* name, quon::testing::lambda_callable::body_t body) {
  I_Callable_Generic getter = make_callable(0, std::move(body));
  getter.setIndependent(true);
  return property(name, getter);
}

Any constant_property(char const* name, Any value) {
  return property(name, make_callable(1, [value](std::span<Any const>) { return value; }));
}

struct fake_language {
  Class_Generic cls;
  Any object;
};

// A language class named `name` with the abstract members; `extra_methods`
// and `extra_properties` add overrides of the defaults.
fake_language define_language(char const* name, std::initializer_list<Any> extra_methods = {},
                              std::initializer_list<Any> extra_properties = {}, Any family = Any(),
                              Any instance_answer = Any()) {
  Class_Generic const& iface = I_Language::getClass();
  auto holder = std::make_shared<Any>();
  small_vector<Any, 6> methods;
  methods.push_back(Any(23));
  methods.push_back(iface);
  methods.push_back(independent("evaluate", 2, [](std::span<Any const> a) {
    std::string text = "evaluated " + std::to_string(a.size()) + " " + shown(a[0]) + " " + shown(a[1]);
    return Any(String(std::string_view(text)));
  }));
  methods.push_back(independent("evaluateExpression", 2, [](std::span<Any const> a) { return a[0]; }));
  methods.push_back(independent("toCode", 1, [](std::span<Any const> a) {
    std::string text = shown(a[0]);
    return Any(String(std::string_view(text)));
  }));
  for (Any const& m : extra_methods) methods.push_back(m);
  small_vector<Any, 6> properties;
  properties.push_back(Any(31));
  properties.push_back(iface);
  properties.push_back(constant_property("canEvaluate", Any(true)));
  properties.push_back(constant_property(
      "family", family.empty() ? Any(I_Language::Family::fromString(String(name))) : family));
  properties.push_back(class_property("instance", [holder, instance_answer](std::span<Any const>) {
    return instance_answer.empty() ? *holder : instance_answer;
  }));
  I_Set_Generic words = I_Set_Generic::createInstance(String::getType());
  words.insertUnsafe(I_Immutable(Any("if")));
  properties.push_back(constant_property("keywords", words));
  properties.push_back(constant_property("name", Any(name)));
  for (Any const& p : extra_properties) properties.push_back(p);
  Class_Generic cls = define({Any(name), list_of({Any(9), iface}), List_Generic::create(std::move(methods)),
                              List_Generic::create(std::move(properties))});
  *holder = Any(instance_ptr{object_value_instance::create(cls.object())});
  return {cls, *holder};
}

I_Language language_of(Any const& value) {
  return face_of<I_Language>(value);
}

Any call_member(Any const& self, char const* name, Any const& other) {
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  EXPECT_FALSE(found.empty()) << name;
  return I_Callable_Generic(static_cast<Any const&>(found))(self, other);
}

}  // namespace

TEST(LanguageInterface, AFakeLanguageAnswersValidateWithItsDiagnostics) {
  fake_language fake = define_language(
      "FakeValidating",
      {independent("validate", 2,
                   [](std::span<Any const> a) {
                     small_vector<Any, 6> found;
                     if (shown(a[0]) == "'bad('") found.push_back(Error(String("line 1: unexpected end")));
                     return Any(List_Generic::create(std::move(found), Any(class_of(Error::unknown()))));
                   })},
      {constant_property("canValidate", Any(true))});
  I_Language language = language_of(fake.object);
  EXPECT_TRUE(language.canValidate());
  EXPECT_TRUE(language.canEvaluate());
  EXPECT_EQ(shown(language.validate(String("bad("))), "[error: line 1: unexpected end]");
  EXPECT_EQ(shown(language.validate(String("good()"))), "[]");
  EXPECT_EQ(shown(Any(language.evaluate(String("1 + 1")))), "'evaluated 2 '1 + 1' none'")
      << "the one-argument form passes none as the scope";
  EXPECT_EQ(shown(Any(language.evaluateExpression(String("x"), Any(3)))), "'x'");
  EXPECT_EQ(shown(Any(language.toCode(Any(5)))), "'5'");
  EXPECT_EQ(std::string(language.family().text().u8()), "FakeValidating");
  EXPECT_EQ(shown(language.keywords()), "{'if'}");
  EXPECT_EQ(std::string(language.name().u8()), "FakeValidating");
  EXPECT_TRUE(Any(I_Language::instance(fake.cls)).same_object(fake.object));
}

TEST(LanguageInterface, ALanguageThatKeepsTheDefaultsAnswersNeutrally) {
  fake_language plain = define_language("PlainLanguage");
  I_Language language = language_of(plain.object);
  EXPECT_FALSE(language.canValidate());
  EXPECT_EQ(shown(language.validate(String("anything"))), "[]");
  EXPECT_EQ(shown(language.symbolAt(String("x"), Any(), 0)), "none");
  EXPECT_EQ(shown(language.completions(String("x"), Any())), "[]");
  EXPECT_TRUE(language.builtInTypeName(Integer::getType()).empty());
  EXPECT_EQ(std::string(language.nativeTypeName(Integer::getType()).u8()),
            std::string(qualname(Integer::getType()).u8()));
  EXPECT_TRUE(language.resolve(String("a.b")).empty() ||
              unwrap(language.resolve(String("a.b"))).is_kind(ObjectType::NONE));
}

TEST(LanguageInterface, LanguagesAreTheSameByClassAndOrderedByIdentity) {
  fake_language one = define_language("OrderedOne");
  fake_language two = define_language("OrderedTwo");
  Any another_one(instance_ptr{object_value_instance::create(one.cls.object())});
  EXPECT_EQ(shown(call_member(one.object, "__compare__", another_one)), "0");
  EXPECT_EQ(shown(call_member(one.object, "__isSame__", another_one)), "TRUE");
  EXPECT_EQ(shown(call_member(one.object, "__isSame__", two.object)), "FALSE");
  std::string forth = shown(call_member(one.object, "__compare__", two.object));
  std::string back = shown(call_member(two.object, "__compare__", one.object));
  EXPECT_TRUE((forth == "-1" && back == "1") || (forth == "1" && back == "-1")) << forth << " " << back;
}

TEST(LanguageInterface, InstanceComesFromTheClassPropertyOrIsTheUnknownError) {
  EXPECT_EQ(shown(Any(I_Language::instance(I_Language::getClass()))), "error: Unknown error");
  EXPECT_EQ(shown(Any(I_Language::instance(define({Any("NotALanguageAtAll")})))), "error: Unknown error");
  fake_language odd = define_language("OddInstance", {}, {}, Any(), Any(5));
  EXPECT_EQ(shown(Any(I_Language::instance(odd.cls))), "error: Unknown error");
}

TEST(LanguageInterface, MissingOrMisdeclaredMembersAreBadOptionAccess) {
  I_Language not_a_language{Any(7)};
  EXPECT_THROW(not_a_language.evaluate(String("1")), internal::bad_option_access);
  EXPECT_FALSE(not_a_language.canEvaluate());
  EXPECT_EQ(std::string(not_a_language.family().text().u8()), "") << "a failing family is the empty one";
  EXPECT_EQ(shown(not_a_language.keywords()), "{}");
  I_Callable_Generic integer_code = independent("toCode", 1, [](std::span<Any const>) { return Any(1); });
  static_cast<quon::testing::lambda_callable*>(integer_code.object())->set_result_type(Integer::getType());
  fake_language misdeclared = define_language("IntegerCode", {integer_code});
  EXPECT_THROW(language_of(misdeclared.object).toCode(Any(1)), internal::bad_option_access);
  EXPECT_TRUE(I_Language::cast(Any(7)).empty());
}

TEST(LanguageInterface, FamiliesArePredefinedOrMadeOnDemand) {
  using Family = I_Language::Family;
  EXPECT_TRUE(Family::fromString(String("Python")).same_object(Family::PYTHON()));
  EXPECT_TRUE(Family::fromString(String("python")).same_object(Family::PYTHON()))
      << "found without regard to case";
  EXPECT_EQ(std::string(Family::JAVASCRIPT().text().u8()), "JavaScript");
  EXPECT_EQ(std::string(Family::SQL().text().u8()), "SQL");
  Family rust = Family::fromString(String("Rust"));
  Family again = Family::fromString(String("Rust"));
  EXPECT_EQ(std::string(rust.text().u8()), "Rust");
  EXPECT_FALSE(rust.same_object(again)) << "a text outside the constants is not kept";
  EXPECT_TRUE(Family::tryFromString(String("Rust")).empty());
  EXPECT_EQ(I_StringEnum::values(Family::getClass()).length(), 4u);
  EXPECT_FALSE(Family::cast(rust).empty());
  EXPECT_TRUE(Family::cast(String("Python")).empty()) << "a plain string is no family";
}

TEST(LanguageInterface, CodeNamesItsLanguageOnlyByALanguageObject) {
  fake_language fake = define_language("CodeLanguage");
  struct row {
    char const* name;
    Any language;
    bool found;
  };
  row const rows[] = {
      {"a language object", fake.object, true},
      {"a language's name", Any("CodeLanguage"), false},
      {"a number", Any(3), false},
      {"an error", Error(String("no language")), false},
  };
  int n = 0;
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string name = "Snippet" + std::to_string(n++);
    Class_Generic const& iface = I_HasCode::getClass();
    Class_Generic cls = define({Any(name.c_str()), list_of({Any(9), iface}),
                                list_of({Any(31), iface, constant_property("code", Any("1 + 1")),
                                         constant_property("language", r.language),
                                         constant_property("languageName", Any("CodeLanguage"))})});
    I_HasCode code = face_of<I_HasCode>(Any(instance_ptr{object_value_instance::create(cls.object())}));
    EXPECT_EQ(std::string(code.code().u8()), "1 + 1");
    EXPECT_EQ(std::string(code.languageName().u8()), "CodeLanguage");
    Any language = code.language();
    if (r.found)
      EXPECT_TRUE(language.same_object(fake.object));
    else
      EXPECT_TRUE(language.is_kind(ObjectType::NONE));
  }
}

}  // namespace language_interface_test
}  // namespace quon
