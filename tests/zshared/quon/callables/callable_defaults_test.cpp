#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/callables/object_value_accessors.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/value_text.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::lambda_callable;
using quon::testing::make_callable;

namespace callable_defaults_test {
namespace {

// A callable that implements only its full arity and reports its arguments.
class fixed_arity : public object_value_callable {
 public:
  explicit fixed_arity(int parameters) : m_parameters(parameters) {}
  std::vector<Type> generate_signature(std::vector<String>*) const override {
    return std::vector<Type>(static_cast<std::size_t>(m_parameters) + 1, Any::getType());
  }
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return m_parameters; }
  Type result_type() const override { return Any::getType(); }
  bool is_same(object_value_callable const& other) const override { return &other == this; }
  using object_value_callable::call;
  Any call(Any const& a, Any const& b, Any const& c) override {
    if (m_parameters != 3) return object_value_callable::call(a, b, c);
    return List_Generic::create(small_vector<Any, 6>{a, b, c});
  }
  Any call(Any const& a, Any const& b, Any const& c, Any const& d) override {
    if (m_parameters != 4) return object_value_callable::call(a, b, c, d);
    return List_Generic::create(small_vector<Any, 6>{a, b, c, d});
  }

 protected:
  bool check_generated_signature() const override { return false; }

 private:
  int m_parameters;
};

// A callable whose function has the given types, result first.
class typed_callable : public object_value_callable {
 public:
  explicit typed_callable(std::vector<Type> types) : m_types(std::move(types)) {}
  std::vector<Type> generate_signature(std::vector<String>*) const override { return m_types; }
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return static_cast<int>(m_types.size()) - 1; }
  Type result_type() const override { return m_types[0]; }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 private:
  std::vector<Type> m_types;
};

I_Callable_Generic make_typed_callable(std::vector<Type> types) {
  return I_Callable_Generic(Any(instance_ptr{new typed_callable(std::move(types))}));
}

I_Callable_Generic fixed(int parameters, std::vector<Any> defaults = {}) {
  auto* fn = new fixed_arity(parameters);
  I_Callable_Generic handle(Any(instance_ptr{fn}));
  fn->set_defaults(std::move(defaults));
  return handle;
}

std::string text(Any const& value) {
  Any const one[] = {value};
  return std::string(plain_text_of(one).u8());
}

std::string message(Any const& result) {
  Error e = Error::cast(result);
  return e.empty() ? std::string("<no error>") : std::string(e.what());
}

TEST(CallableDefaults, MissingTrailingArgumentsComeFromTheDefaults) {
  I_Callable_Generic three = fixed(3, {Any("b"), Any("c")});
  EXPECT_EQ(text(three(Any("a"))), "[a,b,c]");
  EXPECT_EQ(
      message(three()),
      "Unable to call function '( arg1: Any, arg2: Any = 'b', arg3: Any = 'c' ) -> Any' with 0 arguments");
  I_Callable_Generic four = fixed(4, {Any("a"), Any("b")});
  EXPECT_EQ(text(four(Any(1), Any(2))), "[1,2,a,b]");
  EXPECT_EQ(text(four(Any(1), Any(2), Any(3))), "[1,2,3,b]");
  EXPECT_EQ(four.object()->required_parameter_count(), 2u);
  EXPECT_EQ(message(four(Any(1), Any(2), Any(3), Any(4), Any(5))),
            "Unable to call function '( arg1: Any, arg2: Any, arg3: Any = 'a', arg4: Any = 'b' ) -> Any' "
            "with 5 arguments");
}

TEST(CallableDefaults, UnknownCountsAndNamedFunctions) {
  I_Callable_Generic unknown = make_callable(-1, [](std::span<Any const>) { return Any(); });
  EXPECT_EQ(unknown.object()->required_parameter_count(), 0u);
  I_Callable_Generic plain = fixed(2);
  plain.object()->rename(String("join"));
  EXPECT_EQ(message(plain(Any(1))),
            "Unable to call function 'join( arg1: Any, arg2: Any ) -> Any' with 1 arguments");
  EXPECT_EQ(message(plain(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)),
            "Unable to call function 'join( arg1: Any, arg2: Any ) -> Any' with 12 arguments");
}

TEST(CallableDefaults, ParameterCountFromAStoredText) {
  struct Case {
    char const* text;
    int count;
  } const cases[] = {
      {"( a: Integer, b: HashMap<String, Integer> ) -> None", 2},
      {"()", 0},
      {"(  )", 0},
      {"no parentheses", -1},
      {"( a: String = 'x, y' )", 1},
      {") (", -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto* placeholder = new object_value_callable_abstract(nullptr);
    I_Callable_Generic handle(Any(instance_ptr{placeholder}));
    placeholder->set_signature(String(c.text));
    EXPECT_EQ(placeholder->parameter_count(), c.count);
  }
}

TEST(CallableState, AnnotationsComeAndGo) {
  I_Callable_Generic fn = fixed(1);
  auto* obj = fn.object();
  EXPECT_EQ(obj->annotations().length(), 0u);
  EXPECT_TRUE(obj->annotation_value(String("x")).isNone());
  obj->set_annotation(String("x"), Any(1));
  obj->set_annotation(String("empty"), Any());
  EXPECT_TRUE(obj->has_annotation(String("x")));
  EXPECT_TRUE(obj->annotation_value(String("empty")).is_kind(ObjectType::NONE));
  EXPECT_EQ(obj->annotations().length(), 2u);
  obj->remove_annotation(String("x"));
  EXPECT_FALSE(obj->has_annotation(String("x")));
  obj->reset_annotations();
  EXPECT_FALSE(obj->has_annotation(String("empty")));
  EXPECT_EQ(obj->name().length(), 0);
}

TEST(CallableState, StoredSignaturesAndTheirDefaults) {
  I_Callable_Generic without = fixed(2);
  Signature s = Signature(Signature::fromString(String("( a, b )")).unwrap());
  without.object()->set_signature(s);
  EXPECT_TRUE(without.object()->signature_stored().same_object(s));
  without.object()->set_defaults({Any(7)});
  EXPECT_EQ(s.default_items().size(), 1u);  // the callable stores that very object

  I_Callable_Generic with = fixed(2, {Any(1)});
  Signature t = Signature(Signature::fromString(String("( a, b )")).unwrap());
  with.object()->set_signature(t);
  EXPECT_FALSE(with.object()->signature_stored().same_object(t));
  EXPECT_EQ(t.default_items().size(), 0u);
  EXPECT_EQ(Signature(with.object()->signature_stored()).default_items().size(), 1u);
  with.object()->set_defaults({Any(8), Any(9)});
  EXPECT_EQ(Signature(with.object()->signature_stored()).default_items().size(), 2u);
}

TEST(CallableState, CopyTakesTheBaseStateButNotContextOrImportance) {
  I_Callable_Generic source = fixed(1, {Any(3)});
  auto* s = source.object();
  s->rename(String("f"));
  s->set_doc(String("does f"));
  s->set_code(String("return 1"));
  s->set_annotation(String("k"), Any("v"));
  s->set_independent(true);
  s->set_importance(50);
  s->set_signature(String("( x )"));
  Class_Generic owner = kept_class("CopyOwner");
  s->set_declaring_context(owner);
  auto* copy = new fixed_arity(1);
  I_Callable_Generic target(Any(instance_ptr{copy}));
  copy->copy_from_unsafe(*s);
  EXPECT_EQ(copy->name().u8(), "f");
  EXPECT_EQ(String(copy->doc()).u8(), "does f");
  EXPECT_EQ(String(copy->code()).u8(), "return 1");
  EXPECT_EQ(copy->defaults().size(), 1u);
  EXPECT_TRUE(copy->has_annotation(String("k")));
  EXPECT_TRUE(copy->is_independent());
  EXPECT_TRUE(copy->signature_stored().same_object(s->signature_stored()));
  EXPECT_EQ(copy->importance(), 30);
  EXPECT_TRUE(copy->declaring_context().empty());
  EXPECT_TRUE(s->declaring_context().same_object(owner));
}

TEST(GeneratedSignatures, NamesFollowTheTypes) {
  Type integer = Integer::getType(), text = String::getType();
  struct Case {
    char const* name;
    std::vector<Type> types;
    char const* expected;
  } const cases[] = {
      {"two integers", {text, integer, integer}, "( n1: Integer, n2: Integer ) -> String"},
      {"integer and string", {text, integer, text}, "( n1: Integer, s1: String ) -> String"},
      {"one integer", {text, integer}, "( n: Integer ) -> String"},
      {"a class", {text, Type(Class_Generic::getClass())}, "( c: Class ) -> String"},
      {"a Type", {text, Type::getType()}, "( type: Type ) -> String"},
      {"a union",
       {text, Type::parse(String("Integer | String")).unwrap()},
       "( arg: Integer | String ) -> String"},
      {"an option", {text, Type::parse(String("Integer?")).unwrap()}, "( n: Integer | None ) -> String"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    I_Callable_Generic fn = make_typed_callable(c.types);
    EXPECT_EQ(fn.signature().toString().u8(), c.expected);
  }
  Class_Generic owner = kept_class("SignatureOwner");
  I_Callable_Generic method = make_typed_callable({text, Type(owner), integer});
  method.object()->set_declaring_context(owner);
  EXPECT_EQ(method.signature().toString().u8(), "( self: SignatureOwner, n1: Integer ) -> String");
  method.object()->set_independent(true);
  EXPECT_EQ(method.signature().toString().u8(), "( signatureowner1: SignatureOwner, n1: Integer ) -> String");
}

TEST(GeneratedSignatures, StoredTextsAreCheckedAgainstTheFunction) {
  I_Callable_Generic fn = make_typed_callable({Integer::getType(), Integer::getType(), String::getType()});
  fn.object()->set_signature(String("( a: Integer, b: String ) -> String"));
  try {
    fn.signature();
    ADD_FAILURE() << "no mismatch reported";
  } catch (Error const& e) {
    EXPECT_EQ(std::string(e.what()), ": Return type mismatch: <Type Integer> and <Type String>.");
  }
  I_Callable_Generic counted =
      make_typed_callable({Integer::getType(), Integer::getType(), String::getType()});
  counted.object()->rename(String("f"));
  counted.object()->set_signature(String("( a: Integer ) -> Integer"));
  try {
    counted.signature();
    ADD_FAILURE() << "no mismatch reported";
  } catch (Error const& e) {
    EXPECT_EQ(std::string(e.what()), "f: Parameter count mismatch: extra parameters: String.");
  }
  try {
    make_typed_callable({Integer::getType(), Integer::getType(), String::getType()}).signature();
  } catch (...) {
    ADD_FAILURE() << "a generated signature is never checked";
  }
  I_Callable_Generic unreadable = make_typed_callable({Integer::getType(), Integer::getType()});
  unreadable.object()->set_signature(String("( a: NoSuchClass )"));
  EXPECT_EQ(unreadable.signature().toString().u8(), "( n: Integer ) -> Integer");
  EXPECT_TRUE(unreadable.object()->signature_stored().is_kind(ObjectType::STRING));
  I_Callable_Generic good = make_typed_callable({Integer::getType(), Integer::getType()});
  good.object()->set_signature(String("( value: @T ) -> Integer"));
  good.signature();
  EXPECT_TRUE(good.object()->signature_stored().is_kind(ObjectType::INSTANCE));
}

TEST(GeneratedSignatures, AStoredTextThatFailsItsCheckIsNeverKept) {
  I_Callable_Generic fn = make_typed_callable({Integer::getType(), Integer::getType(), String::getType()});
  fn.object()->set_signature(String("( a: Integer, b: String ) -> String"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_THROW(fn.signature(), Error);
    EXPECT_TRUE(fn.object()->signature_stored().is_kind(ObjectType::STRING));
  }
}

}  // namespace
}  // namespace callable_defaults_test
