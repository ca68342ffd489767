// The cloning interface's field copies: which fields each copies, how, and
// the refusals that leave no instance behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::define;
using quon::testing::list_of;

namespace {

// A class with one plain field "shared" and one persistent field "_kept".
Class_Generic const& copied_class() {
  static Class_Generic const cls =
      define({Any("FieldCopies"), list_of({Any(10), Any("shared")}), list_of({Any(12), Any("_kept")})});
  return cls;
}

Any copied_instance(Any shared, Any kept) {
  Any made(instance_ptr{object_value_instance::create(copied_class().object())});
  auto* instance = static_cast<object_value_instance*>(made.get());
  instance->set_raw_field_unsafe(
      static_cast<unsigned>(copied_class().object()->find_field(meta_field_untyped("shared"))),
      std::move(shared));
  instance->set_raw_field_unsafe(
      static_cast<unsigned>(copied_class().object()->find_field(meta_field_untyped("_kept"))),
      std::move(kept));
  return made;
}

Any slot_of(Any const& instance, char const* name) {
  int slot = copied_class().object()->find_field(meta_field_untyped(name));
  return static_cast<object_value_instance*>(instance.get())->raw_field_unsafe(static_cast<unsigned>(slot));
}

Any list_with(Any item) {
  small_vector<Any, 6> items;
  items.push_back(std::move(item));
  return List_Generic::create(std::move(items));
}

std::string copy_error_text(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

using field_copy = I_Cloneable::Result (*)(Any const&);

}  // namespace

TEST(FieldCopies, EachDefaultCopiesItsFieldsItsOwnWay) {
  Any inner = list_with(Any(1));
  Any list = list_with(inner);
  Any source = copied_instance(list, list);
  struct row {
    char const* name;
    field_copy copy;
    bool persistent_only;
    // 0 the same list, 1 a new list sharing its items, 2 a new list of new items
    int depth;
  };
  row const rows[] = {
      {"copyFields", &I_Cloneable::copyFields, false, 0},
      {"copyPersistentFields", &I_Cloneable::copyPersistentFields, true, 0},
      {"cloneFields", &I_Cloneable::cloneFields, false, 1},
      {"clonePersistentFields", &I_Cloneable::clonePersistentFields, true, 1},
      {"deepCloneFields", &I_Cloneable::deepCloneFields, false, 2},
      {"deepClonePersistentFields", &I_Cloneable::deepClonePersistentFields, true, 2},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any made = r.copy(source);
    ASSERT_EQ(copy_error_text(made), "<no error>");
    ASSERT_TRUE(made.is_kind(ObjectType::INSTANCE));
    EXPECT_FALSE(made.same_object(source));
    EXPECT_EQ(slot_of(made, "shared").empty(), r.persistent_only)
        << "plain fields are copied only by the full forms";
    Any kept = slot_of(made, "_kept");
    ASSERT_TRUE(kept.is_kind(ObjectType::LIST));
    EXPECT_EQ(kept.same_object(list), r.depth == 0);
    Any item = List_Generic(kept).at(0);
    EXPECT_EQ(item.same_object(inner), r.depth < 2);
  }
}

TEST(FieldCopies, NothingIsSkippedAndWhatCannotBeCopiedIsRefused) {
  Any with_none = copied_instance(None::value(), Any(5));
  Any copied = I_Cloneable::cloneFields(with_none);
  ASSERT_TRUE(copied.is_kind(ObjectType::INSTANCE)) << copy_error_text(copied);
  EXPECT_TRUE(slot_of(copied, "shared").empty()) << "a None field stays empty";
  EXPECT_EQ(Integer(slot_of(copied, "_kept")).value(), 5);

  // A weak reference to a live list: the copy holds a clone of the list, not
  // a reference; one whose target is gone leaves the field empty.
  Any target = list_with(Any(1));
  Any dangling_target = list_with(Any(2));
  Any dangling(instance_ptr{new object_value_weak_ref(dangling_target)});
  dangling_target = Any();
  Any with_weak = copied_instance(Any(instance_ptr{new object_value_weak_ref(target)}), dangling);
  Any from_weak = I_Cloneable::cloneFields(with_weak);
  ASSERT_TRUE(from_weak.is_kind(ObjectType::INSTANCE)) << copy_error_text(from_weak);
  Any shared = slot_of(from_weak, "shared");
  ASSERT_TRUE(shared.is_kind(ObjectType::LIST));
  EXPECT_FALSE(shared.same_object(target));
  EXPECT_TRUE(List_Generic(shared).at(0).same_object(List_Generic(target).at(0)));
  EXPECT_TRUE(slot_of(from_weak, "_kept").empty()) << "a gone target leaves the field empty";

  Any with_class = copied_instance(Integer::getClass(), Any());
  struct row {
    char const* name;
    field_copy copy;
    std::string expected;
  };
  row const rows[] = {
      {"cloneFields", &I_Cloneable::cloneFields,
       String("Field '{}' of '{}' is not cloneable: {}.")
           .arg("shared", with_class, Integer::getClass())
           .toStdString()},
      {"deepCloneFields", &I_Cloneable::deepCloneFields,
       String("Field '{}' of '{}' is not copyable: {}.")
           .arg("shared", with_class, Integer::getClass())
           .toStdString()},
      {"copyFields shares it", &I_Cloneable::copyFields, "<no error>"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(copy_error_text(r.copy(with_class)), r.expected);
  }
  for (field_copy copy :
       {&I_Cloneable::copyFields, &I_Cloneable::cloneFields, &I_Cloneable::deepClonePersistentFields}) {
    EXPECT_EQ(copy_error_text(copy(Any("abc"))), "The object is invalid.");
  }
}

TEST(FieldCopies, AreStaticMethodsOfTheInterface) {
  Class_Generic const& cls = I_Cloneable::getClass();
  EXPECT_EQ(std::string(cls.doc().u8()).rfind("Interface for objects that can be cloned.", 0), 0u);
  for (char const* name : {"copyFields", "copyPersistentFields", "cloneFields", "clonePersistentFields",
                           "deepCloneFields", "deepClonePersistentFields"}) {
    SCOPED_TRACE(name);
    Union<I_Callable_Generic, None> found = cls.definedMethod(meta_method_untyped(name));
    ASSERT_FALSE(found.isNone());
    I_Callable_Generic method(static_cast<Any const&>(found));
    EXPECT_TRUE(method.isIndependent());
    EXPECT_EQ(method.object()->importance(), 10);
    Any made = unwrap(method(copied_instance(Any(1), Any(2))));
    EXPECT_TRUE(made.is_kind(ObjectType::INSTANCE)) << copy_error_text(made);
  }
}

TEST(FieldCopies, AnInstanceHoldingItselfIsNotCopiedForEver) {
  auto bound = [](char const* name, field_copy copy) {
    I_Callable_Generic fn =
        quon::testing::make_callable(1, [copy](std::span<Any const> args) { return copy(args[0]); });
    fn.object()->rename(String(name));
    fn.object()->set_signature(String("self"));
    return fn;
  };
  Class_Generic cls =
      define({Any("SelfHolding"), list_of({Any(9), I_Cloneable::getClass()}), list_of({Any(10), Any("next")}),
              list_of({Any(23), I_Cloneable::getClass(), bound("clone", &I_Cloneable::cloneFields),
                       bound("deepClone", &I_Cloneable::deepCloneFields)})});
  ASSERT_FALSE(cls.empty());
  Any looped(instance_ptr{object_value_instance::create(cls.object())});
  auto* instance = static_cast<object_value_instance*>(looped.get());
  instance->set_raw_field_unsafe(static_cast<unsigned>(cls.object()->find_field(meta_field_untyped("next"))),
                                 looped);
  // Its copy asks for a copy of itself again, whichever copy it binds.
  for (field_copy copy : {&I_Cloneable::deepCloneFields, &I_Cloneable::cloneFields}) {
    EXPECT_EQ(copy_error_text(copy(looped)), "Unable to copy a value that contains itself.");
  }
  // The loop is broken by hand so that the instance can go.
  instance->set_raw_field_unsafe(static_cast<unsigned>(cls.object()->find_field(meta_field_untyped("next"))),
                                 Any());
}
