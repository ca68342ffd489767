#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/dates/date.h"
#include "zshared/quon/dates/date_time.h"
#include "zshared/quon/dates/time_of_day.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/text/decimal.h"
#include "zshared/quon/types/class_info.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::define;
using quon::testing::list_of;
using quon::testing::make_callable;
using quon::testing::new_class;
using quon::testing::returning;

namespace {

int result_of(I_Callable_Generic const* fn) {
  return fn ? static_cast<int>(Integer((*fn)()).value()) : -1;
}

// A description of a class with one parent, two fields and a few members.
class_info describe(Class_Generic const& parent, object_value_class* self) {
  class_info info;
  info.doc = String("described");
  info.importance = 12;
  info.parent_classes.push_back(parent);
  info.ancestors.push_back(parent);
  info.annotations.emplace(String("tag"), Any(1));
  for (char const* name : {"size", "_items"}) {
    meta_field_untyped key(name);
    info.fields_indexes.emplace(key, static_cast<unsigned>(info.fields.size()));
    field_info f(key);
    f.set_type_spec(Any("Integer"));
    info.fields.push_back(std::move(f));
  }
  info.fields_persistent.insert(meta_field_untyped("size"));
  info.fields_fixed.emplace(meta_field_untyped("size"), 3u);
  info.methods.emplace(meta_method_untyped("append"), returning(1));
  info.methods_origins.emplace(meta_method_untyped("append"), self);
  info.methods_final.insert(meta_method_untyped("append"));
  info.properties.emplace(meta_property_untyped("name"), Property::create(returning(2), returning(0)));
  info.properties_origins.emplace(meta_property_untyped("name"), self);
  return info;
}

}  // namespace

TEST(ClassFilling, AFreshClassTakesOverTheDescription) {
  Class_Generic parent = new_class("Parent");
  Class_Generic c = new_class("Filled");
  auto* cls = c.object();
  class_info info = describe(parent, cls);
  cls->init_from(info);

  EXPECT_TRUE(info.methods.empty() && info.fields.empty() && info.parent_classes.empty());
  EXPECT_EQ(cls->doc().u8(), "described");
  EXPECT_EQ(cls->importance(), 12);
  EXPECT_TRUE(cls->is_ancestor(parent.object()));
  ASSERT_EQ(parent.object()->children().size(), 1u);
  EXPECT_TRUE(parent.object()->children()[0].same_object(c));
  EXPECT_EQ(Integer(cls->annotation_value(String("tag"))).value(), 1);

  EXPECT_EQ(cls->fields_count(), 2u);
  EXPECT_EQ(cls->defining_class_of_field(meta_field_untyped("size")), cls);
  EXPECT_TRUE(cls->fields_persistent().count(meta_field_untyped("size")));
  EXPECT_EQ(cls->fields_fixed().at(meta_field_untyped("size")), 3u);
  EXPECT_EQ(cls->fields_raw().items_slot, 1);
  EXPECT_EQ(Type(cls->field_type(1)).name().u8(), "Integer");

  EXPECT_EQ(result_of(cls->methods_raw()[raw_method::APPEND]), 1);
  EXPECT_TRUE(cls->is_method_final(meta_method_untyped("append")));
  EXPECT_NE(cls->find_property_setter(meta_property_untyped("name")), nullptr);
  EXPECT_EQ(Integer(cls->properties_raw()[raw_property::NAME]()).value(), 2);
}

TEST(ClassFilling, AnExtensionReplacesTablesButKeepsIdentity) {
  Class_Generic parent = new_class("Parent"), other = new_class("Other");
  Class_Generic c = new_class("Extended");
  auto* cls = c.object();
  class_info first = describe(parent, cls);
  cls->init_from(first);
  I_Callable_Generic const* old_entry = cls->methods_raw()[raw_method::APPEND];
  ASSERT_NE(old_entry, nullptr);

  class_info extension;
  extension.is_extension = true;
  extension.doc = String("ignored");
  extension.parent_classes = {parent, other};
  extension.ancestors = {parent, other};
  extension.methods.emplace(meta_method_untyped("clear"), returning(5));
  cls->init_from(extension);

  EXPECT_EQ(cls->doc().u8(), "described");
  EXPECT_EQ(cls->parent_classes().size(), 2u);  // the known parent is not repeated
  EXPECT_EQ(parent.object()->children().size(), 1u);
  EXPECT_EQ(other.object()->children().size(), 1u);
  // The old table is gone with the description: no entry may point into it.
  first = class_info();
  extension = class_info();
  EXPECT_EQ(cls->methods_raw()[raw_method::APPEND], nullptr);
  EXPECT_EQ(result_of(cls->methods_raw()[raw_method::CLEAR]), 5);
  EXPECT_EQ(cls->fields_count(), 0u);
  EXPECT_TRUE(cls->fields_raw().fields_types.empty());
}

TEST(ClassFilling, ChangesOfAParentReachChildrenThatInheritedFromTheSameOrigin) {
  Class_Generic base = new_class("Base");
  auto* b = base.object();
  meta_method_untyped run("run"), added("added");
  I_Callable_Generic inherited = returning(1);
  b->add_class_method_unsafe(run, b, inherited);

  Class_Generic child = new_class("Child");
  auto* c = child.object();
  c->add_parent_unsafe(base);
  c->add_class_method_unsafe(run, b, inherited);
  c->cache_methods(meta_method_untyped(""));
  EXPECT_FALSE(c->update_from_parent(b));  // nothing new yet

  b->patch_method_unsafe(run, returning(2));
  b->add_class_method_unsafe(added, b, returning(3));
  b->add_final_method_unsafe(added);
  b->add_class_property_unsafe(meta_property_untyped("name"), b, Property::create(returning(4)));
  b->set_cast_mask_flag(cast_bits::SEQUENCE);
  EXPECT_TRUE(c->update_from_parent(b));
  EXPECT_EQ(result_of(c->find_method(run)), 2);
  EXPECT_EQ(result_of(c->find_method(added)), 3);
  EXPECT_EQ(c->defining_class_of_method(added), b);
  EXPECT_TRUE(c->is_method_final(added));
  EXPECT_EQ(Integer(c->properties_raw()[raw_property::NAME]()).value(), 4);
  EXPECT_NE(c->cast_mask() & cast_bits::SEQUENCE, 0u);
  EXPECT_FALSE(c->update_from_parent(b));

  // A method the child defined itself is not replaced.
  Class_Generic own = new_class("Own");
  own.object()->add_parent_unsafe(base);
  own.object()->add_class_method_unsafe(run, own.object(), returning(9));
  own.object()->update_from_parent(b);
  EXPECT_EQ(result_of(own.object()->find_method(run)), 9);
}

namespace {

// A class kept for the process with fields typed by the given types.
Class_Generic class_with_fields(char const* name, std::initializer_list<std::pair<char const*, Any>> fields) {
  Class_Generic cls = quon::testing::kept_class(name);
  for (auto const& [field, type] : fields) {
    field_info f{meta_field_untyped(field)};
    if (!type.empty()) f.set_type_spec(type);
    cls.object()->add_field_unsafe(std::move(f));
  }
  return cls;
}

void give_init(Class_Generic const& cls, int parameters, int defaults = 0) {
  I_Callable_Generic init = make_callable(parameters, [](std::span<Any const>) { return Any(); });
  if (defaults > 0) init.object()->set_defaults(std::vector<Any>(static_cast<std::size_t>(defaults), Any(0)));
  cls.object()->add_class_method_unsafe(meta_method_untyped("__init__"), cls.object(), init);
  cls.object()->cache_methods(meta_method_untyped(""));
}

Any new_instance(Class_Generic const& cls) {
  object_value_instance* raw = object_value_instance::create(cls.object());
  Any self(instance_ptr{raw});
  init_fields(*cls.object(), self, *raw);
  return self;
}

Any slot(Any const& instance, unsigned i) {
  return static_cast<object_value_instance*>(instance.get())->raw_field_unsafe(i);
}

}  // namespace

TEST(InitialisationPlan, AClassWhoseInitTakesOnlySelfInitialisesFieldsTypedWithIt) {
  Class_Generic plain = class_with_fields("PlanPlain", {});
  give_init(plain, 1);
  Class_Generic needs = class_with_fields("PlanNeedsArgument", {});
  give_init(needs, 2);
  Class_Generic optional = class_with_fields("PlanOptionalArgument", {});
  give_init(optional, 2, 1);
  Class_Generic bare = class_with_fields("PlanNoInit", {});
  Class_Generic holder = class_with_fields(
      "PlanHolder",
      {{"a", Type(plain)}, {"b", Type(needs)}, {"c", Type(optional)}, {"d", Type(bare)}, {"e", Any()}});
  Any made = new_instance(holder);
  Any a = slot(made, 0);
  ASSERT_TRUE(a.is_kind(ObjectType::INSTANCE));
  EXPECT_EQ(static_cast<object_value_instance*>(a.get())->class_value(), plain.object());
  EXPECT_TRUE(slot(made, 1).empty());
  EXPECT_TRUE(slot(made, 2).is_kind(ObjectType::INSTANCE));
  EXPECT_TRUE(slot(made, 3).is_kind(ObjectType::INSTANCE));
  EXPECT_TRUE(slot(made, 4).empty());
  EXPECT_FALSE(slot(new_instance(holder), 0).same_object(a));  // a new value for each instance
}

TEST(InitialisationPlan, ErrorAndAbstractAndSelfTypedFields) {
  Class_Generic abstract_cls = class_with_fields("PlanAbstract", {});
  abstract_cls.object()->add_abstract_method_unsafe(meta_method_untyped("area"), returning(0));
  Class_Generic error_type(builtin_class_handle(builtin::ERROR));
  Class_Generic holder =
      class_with_fields("PlanErrors", {{"error", Type(error_type)}, {"shape", Type(abstract_cls)}});
  Any first = new_instance(holder), second = new_instance(holder);
  Error error = Error::cast(slot(first, 0));
  ASSERT_TRUE(error.hasError());
  EXPECT_EQ(error.message().u8(), "Unknown error");
  EXPECT_TRUE(slot(second, 0).same_object(slot(first, 0)));  // one shared object
  EXPECT_TRUE(slot(first, 1).empty());

  // A field typed with its own class would make instances without end.
  Class_Generic node = class_with_fields("PlanNode", {});
  field_info next{meta_field_untyped("next")};
  next.set_type_spec(Type(node));
  node.object()->add_field_unsafe(std::move(next));
  EXPECT_TRUE(slot(new_instance(node), 0).empty());
}

// Fields typed with the value classes start with their default values, the
// objects their default constructors give; a class derived from Date is no
// Date class and has no such default.
TEST(InitialisationPlan, ValueClassFieldsStartWithTheDefaultValue) {
  Class_Generic derived_date = define({Any("PlanDerivedDate"), list_of({Any(9), Date::getClass()})});
  struct row {
    char const* name;
    Type type;
    Any expected;  // empty: the slot starts empty
  };
  row const rows[] = {
      {"Date", Date::getType(), Date()},
      {"DateTime", DateTime::getType(), DateTime()},
      {"Decimal", Decimal::getType(), Decimal()},
      {"Time", Time::getType(), Time()},
      {"derived from Date", Type(derived_date), Any()},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Class_Generic holder =
        class_with_fields((std::string("PlanValue ") + r.name).c_str(), {{"value", r.type}});
    Any made = new_instance(holder);
    Any value = slot(made, 0);
    if (r.expected.empty()) {
      // Without a default of its own, the derived class takes its parent's
      // __init__, which requires arguments.
      EXPECT_TRUE(value.empty());
      continue;
    }
    EXPECT_TRUE(value.same_object(r.expected));
    EXPECT_TRUE(slot(new_instance(holder), 0).same_object(value));
    // The default is a value, not an initializer run per instance.
    ASSERT_EQ(holder.object()->fields_initialization_info().initial_values.size(), 1u);
    EXPECT_TRUE(holder.object()->fields_initialization_info().initial_values[0].same_object(value));
    EXPECT_TRUE(holder.object()->fields_initialization_info().initializers.empty());
  }
  EXPECT_EQ(Date(slot(new_instance(class_with_fields("PlanDateText", {{"d", Date::getType()}})), 0))
                .toISOString()
                .u8(),
            "1970-01-01");
  EXPECT_EQ(Decimal(slot(new_instance(class_with_fields("PlanDecimalText", {{"d", Decimal::getType()}})), 0))
                .toString()
                .u8(),
            "0");
}

TEST(InitialisationPlan, DeclaredInitializersRunAndStaticValuesAreTold) {
  Class_Generic cls = class_with_fields("PlanDeclared", {});
  field_info counted{meta_field_untyped("counted")};
  int calls = 0;
  counted.initializer = make_callable(0, [&calls](std::span<Any const>) { return Any(++calls); });
  cls.object()->add_field_unsafe(std::move(counted));
  field_info small{meta_field_untyped("small")};
  small.initial_value = Any(7);
  cls.object()->add_field_unsafe(std::move(small));
  Any made = new_instance(cls);
  EXPECT_EQ(Integer(slot(made, 0)).value(), 1);
  EXPECT_EQ(Integer(slot(made, 1)).value(), 7);
  EXPECT_TRUE(cls.object()->fields_initialization_info().initial_values_static);

  field_info text{meta_field_untyped("text")};
  text.initial_value = List_Generic::create({});
  cls.object()->add_field_unsafe(std::move(text));
  // The added field makes the plan anew.
  object_value_class::fields_initialization_info_t plan = cls.object()->fields_initialization_info();
  EXPECT_EQ(plan.initial_values.size(), 3u);
  EXPECT_FALSE(plan.initial_values_static);
  EXPECT_EQ(Integer(slot(new_instance(cls), 0)).value(), 2);
}

TEST(InitialisationPlan, AnExtensionMakesThePlanAnew) {
  Class_Generic cls = class_with_fields("PlanExtended", {{"a", Any()}});
  EXPECT_EQ(cls.object()->fields_initialization_info().initial_values.size(), 1u);
  class_info info;
  info.is_extension = true;
  for (char const* name : {"a", "b"}) {
    meta_field_untyped key(name);
    info.fields_indexes.emplace(key, static_cast<unsigned>(info.fields.size()));
    field_info f(key);
    f.initial_value = Any(name[0] == 'a' ? 1 : 2);
    info.fields.push_back(std::move(f));
  }
  cls.object()->init_from(info);
  Any made = new_instance(cls);
  EXPECT_EQ(Integer(slot(made, 0)).value(), 1);
  EXPECT_EQ(Integer(slot(made, 1)).value(), 2);
}

TEST(InitialisationPlan, AnInstantiationPrefersItsOwnInitializers) {
  Class_Generic generic = quon::testing::defined(defgeneric(List_Generic(
      quon::testing::list_of({Any("PlanBox<T>"), quon::testing::list_of({Any(10), Any("a"), Any("b")})}))));
  static auto* kept = new std::vector<Class_Generic>;
  kept->push_back(generic);
  generic.object()->fields_unsafe()[0].initializer =
      make_callable(0, [](std::span<Any const>) { return Any(10); });
  generic.object()->fields_unsafe()[1].initializer =
      make_callable(0, [](std::span<Any const>) { return Any(20); });
  object_value_class::type_arguments args;
  args.push_back(Integer::getType());
  Class_Generic box(generic.object()->instantiate(std::move(args)).unwrap());
  box.object()->set_field_initializer_unsafe(
      meta_field_untyped("a"),
      I_Callable<Any>(make_callable(0, [](std::span<Any const>) { return Any(11); })));
  Any made = new_instance(box);
  EXPECT_EQ(Integer(slot(made, 0)).value(), 11);
  EXPECT_EQ(Integer(slot(made, 1)).value(), 20);
}

// A defined class takes the fast-test bits of all its ancestors, so the
// instances of a class two steps below Error are still errors.
TEST(ClassFilling, DefinedClassesTakeTheirAncestorsCastBits) {
  Class_Generic child = quon::testing::define(
      {Any("CastBitsChild"), quon::testing::list_of({Any(9), builtin_class_handle(builtin::ERROR)})});
  Class_Generic grandchild =
      quon::testing::define({Any("CastBitsGrandchild"), quon::testing::list_of({Any(9), child})});
  Class_Generic plain = quon::testing::define({Any("CastBitsPlain")});
  struct row {
    char const* name;
    Class_Generic cls;
    bool error;
  };
  for (row const& r :
       {row{"child", child, true}, row{"grandchild", grandchild, true}, row{"plain", plain, false}}) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(r.cls.empty());
    EXPECT_EQ((r.cls.object()->cast_mask() & cast_bits::ERROR) != 0, r.error);
  }
}

namespace {

// Starts `count` threads running `body(index)` once all of them are ready,
// and joins them.
template <class Body>
void run_together(int count, Body body) {
  std::atomic<int> waiting{count};
  std::vector<std::thread> pool;
  for (int t = 0; t < count; ++t)
    pool.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      body(t);
    });
  for (std::thread& t : pool) t.join();
}

}  // namespace

// Threads reading a class's members directly, without waiting for anything,
// while the class is extended: each read gives the old member or the new
// one, never a table being exchanged or one that the discarded description
// took away.
TEST(ClassFilling, ReadersOfAClassBeingExtendedSeeTheOldOrTheNewTables) {
  Class_Generic parent = new_class("Parent");
  Class_Generic c = new_class("ExtendedWhileRead");
  auto* cls = c.object();
  class_info first = describe(parent, cls);
  cls->init_from(first);
  first = class_info();

  meta_method_untyped const append("append"), clear("clear");
  meta_property_untyped const name("name");
  constexpr int readers = 4;
  std::atomic<int> reading{readers};
  std::atomic<bool> extended{false};
  std::vector<std::string> wrong(readers);
  std::vector<std::thread> pool;
  for (int r = 0; r < readers; ++r)
    pool.emplace_back([&, r] {
      auto note = [&](char const* what, int got) {
        if (wrong[r].empty()) wrong[r] = std::string(what) + " gave " + std::to_string(got);
      };
      bool started = false;
      // Until this reader has seen the extension once after it was made.
      for (bool done = false; !done;) {
        bool after = extended.load();
        int by_key = result_of(cls->find_method(append));
        int cached = result_of(cls->methods_raw()[raw_method::APPEND]);
        int cleared = result_of(cls->methods_raw()[raw_method::CLEAR]);
        std::size_t methods = cls->methods().size();
        Property const* property = cls->find_property(name);
        int getter = property ? static_cast<int>(Integer(property->getter()()).value()) : -1;
        int cached_getter = static_cast<int>(Integer(cls->properties_raw()[raw_property::NAME]()).value());
        if (by_key != 1 && by_key != 11) note("append", by_key);
        if (cached != 1 && cached != 11) note("cached append", cached);
        if (cleared != -1 && cleared != 5) note("cached clear", cleared);
        if (methods != 1 && methods != 2) note("method count", static_cast<int>(methods));
        if (getter != 2 && getter != 12) note("name", getter);
        if (cached_getter != 2 && cached_getter != 12) note("cached name", cached_getter);
        if (!started) {
          started = true;
          reading.fetch_sub(1);
        }
        done = after && by_key == 11;
      }
    });
  while (reading.load() > 0) std::this_thread::yield();

  class_info extension;
  extension.is_extension = true;
  extension.parent_classes = {parent};
  extension.ancestors = {parent};
  extension.methods.emplace(append, returning(11));
  extension.methods.emplace(clear, returning(5));
  extension.methods_origins.emplace(append, cls);
  extension.properties.emplace(name, Property::create(returning(12), returning(0)));
  cls->init_from(extension);
  // What the description took back goes, while readers may still be in it.
  extension = class_info();
  extended.store(true);
  for (std::thread& t : pool) t.join();

  for (int r = 0; r < readers; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(wrong[r], "");
  }
  EXPECT_EQ(result_of(cls->find_method(append)), 11);
  EXPECT_EQ(result_of(cls->methods_raw()[raw_method::CLEAR]), 5);
  EXPECT_EQ(Integer(cls->properties_raw()[raw_property::NAME]()).value(), 12);
}

// A parent's change reaches a child that others are reading (an extension
// passes it to every class below): the child's tables are replaced whole,
// so a reader holding the old tables keeps them unchanged, and readers see
// either the old members or the new ones.
TEST(ClassFilling, ReadersOfAChildSeeTheOldOrTheNewTablesWhileItsParentChanges) {
  Class_Generic base = new_class("ChangingParent");
  auto* b = base.object();
  meta_method_untyped const append("append"), clear("clear");
  I_Callable_Generic inherited = returning(1);
  b->add_class_method_unsafe(append, b, inherited);
  Class_Generic child = new_class("ReadChild");
  auto* c = child.object();
  c->add_parent_unsafe(base);
  c->add_class_method_unsafe(append, b, inherited);
  c->cache_methods(meta_method_untyped(""));
  auto const& before = c->methods();

  constexpr int readers = 4;
  std::atomic<int> reading{readers};
  std::atomic<bool> updated{false};
  std::vector<std::string> wrong(readers);
  std::vector<std::thread> pool;
  for (int r = 0; r < readers; ++r)
    pool.emplace_back([&, r] {
      auto note = [&](char const* what, int got) {
        if (wrong[r].empty()) wrong[r] = std::string(what) + " gave " + std::to_string(got);
      };
      bool started = false;
      for (bool done = false; !done;) {
        bool after = updated.load();
        int by_key = result_of(c->find_method(append));
        int cached = result_of(c->methods_raw()[raw_method::APPEND]);
        int cleared = result_of(c->methods_raw()[raw_method::CLEAR]);
        std::size_t methods = c->methods().size();
        if (by_key != 1 && by_key != 11) note("append", by_key);
        if (cached != 1 && cached != 11) note("cached append", cached);
        if (cleared != -1 && cleared != 5) note("cached clear", cleared);
        if (methods != 1 && methods != 2) note("method count", static_cast<int>(methods));
        if (!started) {
          started = true;
          reading.fetch_sub(1);
        }
        done = after && by_key == 11;
      }
    });
  while (reading.load() > 0) std::this_thread::yield();

  b->patch_method_unsafe(append, returning(11));
  b->add_class_method_unsafe(clear, b, returning(5));
  EXPECT_TRUE(c->update_from_parent(b));
  updated.store(true);
  for (std::thread& t : pool) t.join();
  for (int r = 0; r < readers; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(wrong[r], "");
  }
  EXPECT_EQ(result_of(c->find_method(append)), 11);
  EXPECT_EQ(result_of(c->methods_raw()[raw_method::CLEAR]), 5);
  EXPECT_EQ(result_of(c->methods_raw()[raw_method::APPEND]), 11);
  // The tables read before the change are as they were.
  EXPECT_EQ(before.size(), 1u);
  EXPECT_EQ(result_of(&before.at(append)), 1);
  // Nothing changed: nothing is published.
  auto const* published = &c->methods();
  EXPECT_FALSE(c->update_from_parent(b));
  EXPECT_EQ(&c->methods(), published);
}

// Threads making the first instances of a class while others read its field
// records: every instance gets the defaults the fields' types give, one plan
// is kept, and a record is read either as declared or with its default.
TEST(InitialisationPlan, TheFirstPlanIsMadeOnceWhileTheRecordsAreRead) {
  constexpr int threads = 8;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::string plain_name = "PlanRacedPart" + std::to_string(round);
    std::string holder_name = "PlanRacedHolder" + std::to_string(round);
    Class_Generic plain = class_with_fields(plain_name.c_str(), {});
    Class_Generic error_type(builtin_class_handle(builtin::ERROR));
    Class_Generic holder =
        class_with_fields(holder_name.c_str(), {{"part", Type(plain)}, {"error", Type(error_type)}});
    object_value_class* cls = holder.object();
    std::vector<std::string> wrong(threads);
    std::vector<void const*> plans(threads, nullptr);
    run_together(threads, [&](int t) {
      auto note = [&](std::string what) {
        if (wrong[t].empty()) wrong[t] = std::move(what);
      };
      if (t % 2 == 0) {
        Any made = new_instance(holder);
        Any part = slot(made, 0);
        if (!part.is_kind(ObjectType::INSTANCE) ||
            static_cast<object_value_instance*>(part.get())->class_value() != plain.object())
          note("the part slot holds no part");
        if (!Error::cast(slot(made, 1)).hasError()) note("the error slot holds no error");
        plans[t] = &cls->fields_initialization_info().initial_values;
        return;
      }
      for (int i = 0; i < 50; ++i) {
        std::vector<field_info> copied = cls->fields();
        if (copied.size() != 2) {
          note("the records count " + std::to_string(copied.size()));
          return;
        }
        Any initializer = cls->fields()[0].initializer;
        if (!initializer.empty() && !initializer.same_object(plain)) note("the part record's initializer");
        Any initial = copied[1].initial_value;
        if (!initial.empty() && !Error::cast(initial).hasError()) note("the error record's value");
      }
    });
    for (int t = 0; t < threads; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(wrong[t], "");
      if (plans[t]) {
        EXPECT_EQ(plans[t], plans[0]);
      }
    }
    EXPECT_TRUE(cls->fields()[0].initializer.same_object(plain));
    EXPECT_TRUE(Error::cast(cls->fields()[1].initial_value).hasError());
  }
}
