// The interfaces of connectable objects and of signals: casts by the class
// bit and operations reached by name.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace connectable_interface_test {
namespace {

using namespace quon::testing::collection_names;

Any named(char const* name, Any answer) {
  I_Callable_Generic fn = make_callable(1, [answer](std::span<Any const>) { return answer; });
  fn.object()->rename(String(name));
  return fn;
}

// An instance of a class derived from I_Connectable whose members answer
// `answer` and whose isConnected is `state`.
Any connectable(char const* name, Any answer, Any state) {
  Class_Generic const& iface = I_Connectable::getClass();
  Any state_property = class_builder_base::property_entry(
      String("isConnected"),
      Property::create(make_callable(1, [state](std::span<Any const>) { return state; })));
  Class_Generic cls =
      define({Any(name), list_of({Any(9), iface}),
              list_of({Any(23), iface, named("connect", answer), named("disconnect", answer)}),
              list_of({Any(31), iface, state_property})});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

TEST(ConnectableInterface, CastGoesByTheClassBitOnly) {
  Any instance = connectable("Plug", Any(true), Any(true));
  Any with_prototype(instance_ptr{object_value_instance::create(define({Any("PlugChild")}).object())});
  with_prototype.get()->set_prototype(Any(instance));
  struct row {
    char const* name;
    Any value;
    bool connectable;
  };
  row const rows[] = {
      {"instance", instance, true},
      {"string", Any("a"), false},
      {"list", List_Generic::create({}), false},
      {"callable", make_callable(0, [](std::span<Any const>) { return Any(); }), false},
      {"prototype is not followed", with_prototype, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!I_Connectable::cast(r.value).empty(), r.connectable);
    // Matching a type also tries a value's prototype, which casting does not.
    if (r.value.get()->prototype().empty()) {
      EXPECT_EQ(I_Connectable::getType().matches(r.value), r.connectable);
    }
  }
  EXPECT_NE(I_Connectable::getClass().object()->cast_mask() & cast_bits::CONNECTABLE, 0u);
}

TEST(ConnectableInterface, OperationsReachTheMembers) {
  struct row {
    char const* name;
    Any answer;
    Any state;
    char const* connected;
    bool is_connected;
  };
  row const rows[] = {
      {"true", Any(true), Any(true), "TRUE", true},
      {"false", Any(false), Any(false), "FALSE", false},
      {"an error passes", Error(String("refused")), Any(1), "error: refused", false},
      {"not a boolean", Any(3), Error(String("no state")), "error: ", false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    I_Connectable face(connectable("Switch", r.answer, r.state));
    std::string connected = shown(face.connect());
    EXPECT_EQ(connected.substr(0, std::string(r.connected).size()), r.connected);
    EXPECT_EQ(shown(face.disconnect()).substr(0, std::string(r.connected).size()), r.connected);
    EXPECT_EQ(face.isConnected(), r.is_connected);
  }
  Any plain(instance_ptr{object_value_instance::create(define({Any("Unplugged")}).object())});
  EXPECT_EQ(shown(I_Connectable(plain).connect()), "error: Unplugged: Method not found: connect");
  EXPECT_FALSE(I_Connectable(plain).isConnected());
  // A connect declared to give a String is not the interface's member.
  Any odd = connectable("OddSwitch", Any(true), Any(true));
  I_Callable_Generic connect = make_callable(1, [](std::span<Any const>) { return Any(true); });
  static_cast<quon::testing::lambda_callable*>(connect.object())->set_result_type(String::getType());
  ASSERT_TRUE(odd.get()->insert_method(meta_method_untyped("connect"), connect));
  EXPECT_EQ(shown(I_Connectable(odd).connect()), "error: OddSwitch: Method not found: connect");
  EXPECT_EQ(shown(I_Connectable(odd).disconnect()), "TRUE");
}

}  // namespace connectable_interface_test
}  // namespace quon

namespace quon {
namespace signal_emit_test {
namespace {

using namespace quon::testing::collection_names;

Any member_call(Any const& self, char const* name, std::vector<Any> args) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method {}").arg(name));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

}  // namespace

// emit hands every argument after the signal to its call member as one
// pack, and answers None whatever the call does.
TEST(SignalEmit, PacksTheArgumentsForTheCallMember) {
  Class_Generic const& iface = I_Signal::getClass();
  auto seen = std::make_shared<std::vector<unsigned>>();
  I_Callable_Generic call = make_callable(2, [seen](std::span<Any const> a) {
    seen->push_back(Ellipsis_Generic(unwrap(a[1])).length());
    return Any(Error(String("ignored")));
  });
  call.object()->rename(String("call"));
  auto abstract_member = [](char const* name, int parameters) {
    I_Callable_Generic fn = make_callable(parameters, [](std::span<Any const>) { return Any(); });
    fn.object()->rename(String(name));
    return Any(fn);
  };
  // Abstract: the callable properties do not matter here.
  Class_Generic cls =
      define({Any("CountingSignal"), list_of({Any(1)}), list_of({Any(9), iface}),
              list_of({Any(23), iface, call, abstract_member("connect", 2), abstract_member("disconnect", 2),
                       abstract_member("disconnectAll", 1)})});
  Any signal(instance_ptr{object_value_instance::create(cls.object())});
  for (std::vector<Any> args : {std::vector<Any>{}, std::vector<Any>{Any(1), Any(2)}}) {
    Any answer = unwrap(member_call(signal, "emit", args));
    EXPECT_TRUE(answer.empty() || answer.is_kind(ObjectType::NONE))
        << (Error::cast(answer).hasError() ? std::string(Error::cast(answer).message().u8()) : "a value");
  }
  EXPECT_EQ(*seen, (std::vector<unsigned>{0, 2}));
  EXPECT_FALSE(I_Signal::cast(signal).empty());
  EXPECT_TRUE(I_Signal::cast(Any(1)).empty());
}

// The signal face reaches the system's signals and script signals by
// member name; a member declaring another result than the operation gives
// is not taken, and failures read as false where the answer is a truth.
TEST(SignalEmit, TheSignalFaceReachesItsMembersByName) {
  Signal signal;
  Union<I_Signal, None> cast = I_Signal::cast(signal);
  ASSERT_FALSE(cast.empty());
  I_Signal face(static_cast<Any const&>(cast));
  auto calls = std::make_shared<int>(0);
  I_Callable<None> slot(make_callable(0, [calls](std::span<Any const>) {
    ++*calls;
    return Any();
  }));
  EXPECT_FALSE(face.connect(slot).isError());
  static_cast<void>(member_call(signal, "emit", {}));
  EXPECT_EQ(*calls, 1);
  EXPECT_TRUE(face.disconnect(slot));
  EXPECT_FALSE(face.disconnect(slot)) << "a slot no longer connected";
  face.connect(slot);
  face.disconnectAll();
  static_cast<void>(member_call(signal, "emit", {}));
  EXPECT_EQ(*calls, 1);

  Class_Generic const& iface = I_Signal::getClass();
  auto member = [](char const* name, int parameters, Any answer, Class_Generic const& result) {
    I_Callable_Generic fn = make_callable(parameters, [answer](std::span<Any const>) { return answer; });
    fn.object()->rename(String(name));
    if (!result.empty())
      static_cast<quon::testing::lambda_callable*>(fn.object())->set_result_type(Type(result));
    return Any(fn);
  };
  struct row {
    char const* name;
    char const* class_name;
    Any disconnect_answer;
    Class_Generic connect_result, disconnect_result;
    char const* connected;
    bool disconnected;
  };
  row const rows[] = {
      {"plain members", "PlainSignal", Any(true), Class_Generic(), Class_Generic(), "none", true},
      {"declared results", "DeclaredSignal", Any(true), None::getClass(), Boolean::getClass(), "none", true},
      {"an Error from disconnect", "FailingSignal", Error(String("no")), Class_Generic(), Class_Generic(),
       "none", false},
      {"other declared results", "OddSignal", Any(true), Integer::getClass(), String::getClass(),
       "error: OddSignal: Method not found: connect", false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Class_Generic cls = define({Any(r.class_name), list_of({Any(1)}), list_of({Any(9), iface}),
                                list_of({Any(23), iface, member("call", 2, Any(), Class_Generic()),
                                         member("connect", 2, Any(), r.connect_result),
                                         member("disconnect", 2, r.disconnect_answer, r.disconnect_result),
                                         member("disconnectAll", 1, Any(), Class_Generic())})});
    I_Signal script(Any(instance_ptr{object_value_instance::create(cls.object())}));
    EXPECT_EQ(shown(script.connect(slot)), r.connected);
    EXPECT_EQ(script.disconnect(slot), r.disconnected);
    script.disconnectAll();
  }
  I_Signal(Any(1)).disconnectAll();  // no such member: nothing happens
  EXPECT_FALSE(I_Signal(Any(1)).disconnect(slot));
}

}  // namespace signal_emit_test
}  // namespace quon
