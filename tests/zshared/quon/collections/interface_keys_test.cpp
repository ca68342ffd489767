// The member keys of the interface handles: each names, by its script name,
// a member that its interface class declares (as a method, a property or a
// field, with a default or abstract).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_map.h"
#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/definitions/enum_classes.h"
#include "zshared/quon/definitions/symbol_interface.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace interface_keys_test {
namespace {

struct method_row {
  char const* name;
  meta_method_untyped const& key;
  Class_Generic const& cls;
};

struct property_row {
  char const* name;
  meta_property_untyped const& key;
  Class_Generic const& cls;
};

}  // namespace

TEST(InterfaceKeys, EachMethodKeyNamesAMethodOfItsInterface) {
  method_row const rows[] = {
      {"any", I_Iterable_Generic::any_key(), I_Iterable_Generic::getClass()},
      {"collect", I_Iterable_Generic::collect_key(), I_Iterable_Generic::getClass()},
      {"collectOnly", I_Iterable_Generic::collectOnly_key(), I_Iterable_Generic::getClass()},
      {"collectReversed", I_Iterable_Generic::collectReversed_key(), I_Iterable_Generic::getClass()},
      {"collectSorted", I_Iterable_Generic::collectSorted_key(), I_Iterable_Generic::getClass()},
      {"compareElements", I_Iterable_Generic::compareElements_key(), I_Iterable_Generic::getClass()},
      {"contains", I_Iterable_Generic::contains_key(), I_Iterable_Generic::getClass()},
      {"iter", I_Iterable_Generic::iter_key(), I_Iterable_Generic::getClass()},
      {"next", I_Iterator_Generic::next_key(), I_Iterator_Generic::getClass()},
      {"at", I_Sequence_Generic::at_key(), I_Sequence_Generic::getClass()},
      {"atOr", I_Sequence_Generic::atOr_key(), I_Sequence_Generic::getClass()},
      {"count", I_Sequence_Generic::count_key(), I_Sequence_Generic::getClass()},
      {"indexOf", I_Sequence_Generic::indexOf_key(), I_Sequence_Generic::getClass()},
      {"lastIndexOf", I_Sequence_Generic::lastIndexOf_key(), I_Sequence_Generic::getClass()},
      {"sliced", I_Sequence_Generic::sliced_key(), I_Sequence_Generic::getClass()},
      {"append", I_MutableSequence_Generic::append_key(), I_MutableSequence_Generic::getClass()},
      {"appendAt", I_MutableSequence_Generic::appendAt_key(), I_MutableSequence_Generic::getClass()},
      {"clear", I_MutableSequence_Generic::clear_key(), I_MutableSequence_Generic::getClass()},
      {"extend", I_MutableSequence_Generic::extend_key(), I_MutableSequence_Generic::getClass()},
      {"pop", I_MutableSequence_Generic::pop_key(), I_MutableSequence_Generic::getClass()},
      {"removeAll", I_MutableSequence_Generic::removeAll_key(), I_MutableSequence_Generic::getClass()},
      {"removeAt", I_MutableSequence_Generic::removeAt_key(), I_MutableSequence_Generic::getClass()},
      {"removeIf", I_MutableSequence_Generic::removeIf_key(), I_MutableSequence_Generic::getClass()},
      {"removeOne", I_MutableSequence_Generic::removeOne_key(), I_MutableSequence_Generic::getClass()},
      {"set", I_MutableSequence_Generic::set_key(), I_MutableSequence_Generic::getClass()},
      {"swapItemsAt", I_MutableSequence_Generic::swapItemsAt_key(), I_MutableSequence_Generic::getClass()},
      {"contains", I_Map_Generic::contains_key(), I_Map_Generic::getClass()},
      {"get", I_Map_Generic::get_key(), I_Map_Generic::getClass()},
      {"clear", I_MutableMap_Generic::clear_key(), I_MutableMap_Generic::getClass()},
      {"extend", I_MutableMap_Generic::extend_key(), I_MutableMap_Generic::getClass()},
      {"remove", I_MutableMap_Generic::remove_key(), I_MutableMap_Generic::getClass()},
      {"set", I_MutableMap_Generic::set_key(), I_MutableMap_Generic::getClass()},
      {"clear", I_MutableSet_Generic::clear_key(), I_MutableSet_Generic::getClass()},
      {"extend", I_MutableSet_Generic::extend_key(), I_MutableSet_Generic::getClass()},
      {"insert", I_MutableSet_Generic::insert_key(), I_MutableSet_Generic::getClass()},
      {"remove", I_MutableSet_Generic::remove_key(), I_MutableSet_Generic::getClass()},
      {"clone", I_Cloneable::clone_key(), I_Cloneable::getClass()},
      {"cloneFields", I_Cloneable::cloneFields_key(), I_Cloneable::getClass()},
      {"clonePersistentFields", I_Cloneable::clonePersistentFields_key(), I_Cloneable::getClass()},
      {"copyFields", I_Cloneable::copyFields_key(), I_Cloneable::getClass()},
      {"copyPersistentFields", I_Cloneable::copyPersistentFields_key(), I_Cloneable::getClass()},
      {"deepClone", I_Cloneable::deepClone_key(), I_Cloneable::getClass()},
      {"deepCloneFields", I_Cloneable::deepCloneFields_key(), I_Cloneable::getClass()},
      {"deepClonePersistentFields", I_Cloneable::deepClonePersistentFields_key(), I_Cloneable::getClass()},
      {"annotationValue", I_HasAnnotations::annotationValue_key(), I_HasAnnotations::getClass()},
      {"hasAnnotation", I_HasAnnotations::hasAnnotation_key(), I_HasAnnotations::getClass()},
      {"removeAnnotation", I_HasAnnotations::removeAnnotation_key(), I_HasAnnotations::getClass()},
      {"setAnnotation", I_HasAnnotations::setAnnotation_key(), I_HasAnnotations::getClass()},
      {"tryFromName", I_Enum::tryFromName_key(), I_Enum::getClass()},
      {"tryFromValue", I_Enum::tryFromValue_key(), I_Enum::getClass()},
      {"fromValue", I_Flags::fromValue_key(), I_Flags::getClass()},
      {"fromValue", I_OpenEnum::fromValue_key(), I_OpenEnum::getClass()},
      {"tryFromString", I_StringEnum::tryFromString_key(), I_StringEnum::getClass()},
      {"fromString", I_OpenStringEnum::fromString_key(), I_OpenStringEnum::getClass()},
      {"bindArguments", I_Callable_Generic::bindArguments_key(), I_Callable_Generic::getClass()},
      {"bindArgumentsFrom", I_Callable_Generic::bindArgumentsFrom_key(), I_Callable_Generic::getClass()},
      {"bindInstance", I_Callable_Generic::bindInstance_key(), I_Callable_Generic::getClass()},
      {"bindNamedArgumentsFrom", I_Callable_Generic::bindNamedArgumentsFrom_key(),
       I_Callable_Generic::getClass()},
      {"bindResultType", I_Callable_Generic::bindResultType_key(), I_Callable_Generic::getClass()},
      {"call", I_Callable_Generic::call_key(), I_Callable_Generic::getClass()},
      {"callWith", I_Callable_Generic::callWith_key(), I_Callable_Generic::getClass()},
      {"callWithNamed", I_Callable_Generic::callWithNamed_key(), I_Callable_Generic::getClass()},
      {"connect", I_Signal::connect_key(), I_Signal::getClass()},
      {"disconnect", I_Signal::disconnect_key(), I_Signal::getClass()},
      {"disconnectAll", I_Signal::disconnectAll_key(), I_Signal::getClass()},
      {"emit", I_Signal::emit_key(), I_Signal::getClass()},
      {"connect", I_Connectable::connect_key(), I_Connectable::getClass()},
      {"disconnect", I_Connectable::disconnect_key(), I_Connectable::getClass()},
  };
  for (method_row const& r : rows) {
    SCOPED_TRACE(std::string(r.cls.name().u8()) + "::" + r.name);
    EXPECT_EQ(std::string(r.key.name().u8()), r.name);
    EXPECT_TRUE(r.key == meta_method_untyped(r.name)) << "the interned script name";
    internal::object_value_class const* cls = r.cls.object();
    EXPECT_TRUE(cls->find_method(r.key) || cls->find_abstract_method(r.key));
  }
}

TEST(InterfaceKeys, EachPropertyAndFieldKeyNamesAMemberOfItsInterface) {
  property_row const rows[] = {
      {"elementsType", I_Iterable_Generic::elementsType_key(), I_Iterable_Generic::getClass()},
      {"__isEmpty__", I_Sequence_Generic::isEmpty_key(), I_Sequence_Generic::getClass()},
      {"__len__", I_Sequence_Generic::len_key(), I_Sequence_Generic::getClass()},
      {"__isEmpty__", I_Map_Generic::isEmpty_key(), I_Map_Generic::getClass()},
      {"__len__", I_Map_Generic::len_key(), I_Map_Generic::getClass()},
      {"keys", I_Map_Generic::keys_key(), I_Map_Generic::getClass()},
      {"keysType", I_Map_Generic::keysType_key(), I_Map_Generic::getClass()},
      {"values", I_Map_Generic::values_key(), I_Map_Generic::getClass()},
      {"valuesType", I_Map_Generic::valuesType_key(), I_Map_Generic::getClass()},
      {"__isEmpty__", I_Set_Generic::isEmpty_key(), I_Set_Generic::getClass()},
      {"__len__", I_Set_Generic::len_key(), I_Set_Generic::getClass()},
      {"annotations", I_HasAnnotations::annotations_key(), I_HasAnnotations::getClass()},
      {"code", I_HasCode::code_key(), I_HasCode::getClass()},
      {"language", I_HasCode::language_key(), I_HasCode::getClass()},
      {"languageName", I_HasCode::languageName_key(), I_HasCode::getClass()},
      {"doc", I_HasDoc::doc_key(), I_HasDoc::getClass()},
      {"name", I_HasName::name_key(), I_HasName::getClass()},
      {"labels", I_Enum::labels_key(), I_Enum::getClass()},
      {"names", I_Enum::names_key(), I_Enum::getClass()},
      {"values", I_Enum::values_key(), I_Enum::getClass()},
      {"labels", I_StringEnum::labels_key(), I_StringEnum::getClass()},
      {"values", I_StringEnum::values_key(), I_StringEnum::getClass()},
      {"containingSymbol", I_Symbol::containingSymbol_key(), I_Symbol::getClass()},
      {"kind", I_Symbol::kind_key(), I_Symbol::getClass()},
      {"declaringContext", I_Callable_Generic::declaringContext_key(), I_Callable_Generic::getClass()},
      {"hasVariadicParameters", I_Callable_Generic::hasVariadicParameters_key(),
       I_Callable_Generic::getClass()},
      {"importance", I_Callable_Generic::importance_key(), I_Callable_Generic::getClass()},
      {"isIndependent", I_Callable_Generic::isIndependent_key(), I_Callable_Generic::getClass()},
      {"parameterCount", I_Callable_Generic::parameterCount_key(), I_Callable_Generic::getClass()},
      {"requiredParameterCount", I_Callable_Generic::requiredParameterCount_key(),
       I_Callable_Generic::getClass()},
      {"resultType", I_Callable_Generic::resultType_key(), I_Callable_Generic::getClass()},
      {"signature", I_Callable_Generic::signature_key(), I_Callable_Generic::getClass()},
      {"isConnected", I_Connectable::isConnected_key(), I_Connectable::getClass()},
  };
  for (property_row const& r : rows) {
    SCOPED_TRACE(std::string(r.cls.name().u8()) + "::" + r.name);
    EXPECT_EQ(std::string(r.key.name().u8()), r.name);
    EXPECT_TRUE(r.key == meta_property_untyped(r.name)) << "the interned script name";
    internal::object_value_class const* cls = r.cls.object();
    EXPECT_TRUE(cls->find_property(r.key) || cls->find_abstract_property(r.key));
  }
  // The two fixed fields of every string enum value, in their order.
  internal::object_value_class const* strings = I_StringEnum::getClass().object();
  EXPECT_EQ(std::string(I_StringEnum::value_key().name().u8()), "_value");
  EXPECT_EQ(std::string(I_StringEnum::label_key().name().u8()), "_label");
  EXPECT_EQ(strings->find_field(I_StringEnum::value_key()), 0);
  EXPECT_EQ(strings->find_field(I_StringEnum::label_key()), 1);
  EXPECT_EQ(std::string(I_Callable_Generic::independent_key().name().u8()), "_independent");
  EXPECT_GE(I_Callable_Generic::getClass().object()->find_field(I_Callable_Generic::independent_key()), 0);
}

// A script call through a key reaches the member of the class that
// implements the interface.
TEST(InterfaceKeys, AKeyCallsTheMemberOfAnImplementingClass) {
  List_Generic list = List_Generic::create({Any(1), Any(2)}, Integer::getType());
  struct call_row {
    char const* name;
    meta_method_untyped const& key;
    std::vector<Any> args;
    std::string answer;
  } const rows[] = {
      {"append", I_MutableSequence_Generic::append_key(), {Any(3)}, "none"},
      {"at", I_Sequence_Generic::at_key(), {Any(-1)}, "3"},
      {"indexOf", I_Sequence_Generic::indexOf_key(), {Any(2)}, "1"},
      {"contains", I_Iterable_Generic::contains_key(), {Any(7)}, "FALSE"},
      {"removeOne", I_MutableSequence_Generic::removeOne_key(), {Any(1)}, "TRUE"},
  };
  for (call_row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_Callable_Generic, None> bound = list.boundMethod(r.key);
    ASSERT_FALSE(bound.empty());
    Any got = internal::unwrap(I_Callable_Generic(static_cast<Any const&>(bound))
                                   .call_n(r.args.data(), static_cast<unsigned>(r.args.size())));
    std::string text =
        got.empty() || got.is_kind(internal::ObjectType::NONE)
            ? "none"
            : (got.is_kind(internal::ObjectType::BOOLEAN) ? (Boolean(got).value() ? "TRUE" : "FALSE")
                                                          : std::to_string(Integer(got).value()));
    EXPECT_EQ(text, r.answer);
  }
  EXPECT_EQ(list.length(), 2u);
  EXPECT_EQ(Integer(list.at(0)).value(), 2);
  Any length = internal::unwrap(list.propertyValue(I_Sequence_Generic::len_key()));
  ASSERT_TRUE(length.is_kind(internal::ObjectType::INTEGER));
  EXPECT_EQ(Integer(length).value(), 2);
}

}  // namespace interface_keys_test
}  // namespace quon
