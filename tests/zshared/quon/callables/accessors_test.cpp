#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/callables/object_value_accessors.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;

namespace {

std::string message(Any const& result) {
  Error e = Error::cast(result);
  return e.empty() ? std::string("<no error>") : std::string(e.what());
}

// A field setter as the concrete setter kinds are: it only has to exist.
class test_setter : public object_value_setter_base {
 public:
  using object_value_setter_base::object_value_setter_base;
};

I_Callable_Generic setter(char const* field, object_value_setter_base::type_getter type = &Integer::getType) {
  return I_Callable_Generic(Any(instance_ptr{new test_setter(meta_field_untyped(field), type)}));
}

}  // namespace

TEST(AbstractCallables, AnswerEveryCallWithTheirError) {
  auto* placeholder = new object_value_callable_abstract(&Integer::getType);
  I_Callable_Generic fn(Any(instance_ptr{placeholder}));
  EXPECT_EQ(message(fn()), "Unable to call an anonymous abstract function.");
  EXPECT_EQ(message(fn(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)),
            "Unable to call an anonymous abstract function.");
  placeholder->rename(String("area"));
  EXPECT_EQ(message(fn(1)), "[area] Unable to call an abstract function.");
  EXPECT_TRUE(placeholder->result_type().same_object(Integer::getType()));
  placeholder->set_signature(String("() -> String"));
  EXPECT_TRUE(placeholder->result_type() == String::getType());
  auto* other = new object_value_callable_abstract(&String::getType);
  I_Callable_Generic other_fn(Any(instance_ptr{other}));
  EXPECT_TRUE(placeholder->is_same(*other));
  EXPECT_FALSE(placeholder->is_same(*make_callable(0, [](std::span<Any const>) { return Any(); }).object()));
  placeholder->set_doc(String("the area"));
  I_Callable_Generic copy(Any(instance_ptr{placeholder->clone()}));
  EXPECT_EQ(copy.name().u8(), "area");
  EXPECT_EQ(String(copy.object()->doc()).u8(), "the area");
  EXPECT_TRUE(copy.resultType() == String::getType());
}

TEST(SignalConnections, CallTheReceiverWithoutArgumentsOnly) {
  Class_Generic cls = kept_class("SignalReceiver");
  int fired = 0;
  cls.object()->add_class_method_unsafe(meta_method_untyped("fire"), cls.object(),
                                        make_callable(1, [&fired](std::span<Any const>) {
                                          ++fired;
                                          return Any();
                                        }));
  Any receiver(instance_ptr{object_value_instance::create(cls.object())});
  WeakRef_Generic watch(receiver);
  I_Callable<None> connection = make_signal_connection(receiver, meta_method<None>("fire"));
  receiver = Any();
  EXPECT_FALSE(watch.expired());  // the connection keeps its receiver
  EXPECT_TRUE(connection().empty());
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(is_error_result(connection(Any(1))));
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(connection.object()->is_same(*connection.object()));
  EXPECT_TRUE(connection.resultType() == None::getType());
  EXPECT_EQ(connection.parameterCount(), 0);
  connection = I_Callable<None>();
  EXPECT_TRUE(watch.expired());
}

TEST(FieldSetters, SameFieldSameCallableAndSignaturesFromTheClass) {
  EXPECT_TRUE(setter("x").object()->is_same(*setter("x").object()));
  EXPECT_FALSE(setter("x").object()->is_same(*setter("y").object()));
  I_Callable_Generic loose = setter("amount");
  EXPECT_EQ(loose.signature().toString().u8(), "( self: Any, value: Integer )");

  Class_Generic cls = kept_class("SetterOwner");
  field_info amount(meta_field_untyped("amount"));
  amount.set_type_spec(Any("Float"));
  cls.object()->add_field_unsafe(std::move(amount));
  I_Callable_Generic bound = setter("amount");
  bound.object()->set_declaring_context(cls);
  EXPECT_EQ(bound.signature().toString().u8(), "( self: SetterOwner, value: Float )");
  I_Callable_Generic other = setter("missing");
  other.object()->set_declaring_context(cls);
  EXPECT_EQ(other.signature().toString().u8(), "( self: SetterOwner, value: Integer )");
  EXPECT_TRUE(other.resultType() == None::getType());
}

TEST(GetterMethods, ResultTypeFromTheDeclaringClassMethod) {
  Class_Generic cls = kept_class("GetterOwner");
  I_Callable_Generic size_method = make_callable(1, [](std::span<Any const>) { return Any(3); });
  static_cast<quon::testing::lambda_callable*>(size_method.object())->set_result_type(Integer::getType());
  cls.object()->add_class_method_unsafe(meta_method_untyped("size"), cls.object(), size_method);
  auto* abstract_area = new object_value_callable_abstract(&Float::getType);
  cls.object()->add_abstract_method_unsafe(meta_method_untyped("area"),
                                           I_Callable_Generic(Any(instance_ptr{abstract_area})));

  auto getter = [&](char const* method) {
    I_Callable_Generic fn(Any(instance_ptr{new object_value_getter_method(meta_method_untyped(method))}));
    fn.object()->set_declaring_context(cls);
    return fn;
  };
  EXPECT_TRUE(getter("size").resultType() == Integer::getType());
  EXPECT_TRUE(getter("area").resultType() == Float::getType());
  EXPECT_TRUE(getter("none").resultType().isAny());
  I_Callable_Generic loose(Any(instance_ptr{new object_value_getter_method(meta_method_untyped("size"))}));
  EXPECT_TRUE(loose.resultType().isAny());
  Any instance(instance_ptr{object_value_instance::create(cls.object())});
  EXPECT_EQ(Integer(getter("size")(instance)).value(), 3);
}
