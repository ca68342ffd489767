// The member keys of the interface handles: the interned name of each
// member the interface classes declare, made once on first use.
#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_map.h"
#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/definitions/enum_classes.h"
#include "zshared/quon/definitions/symbol_interface.h"

namespace quon {

meta_property_untyped const& I_Immutable::hash_key() {
  static meta_property_untyped const key("__hash__");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::any_key() {
  static meta_method_untyped const key("any");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::collect_key() {
  static meta_method_untyped const key("collect");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::collectOnly_key() {
  static meta_method_untyped const key("collectOnly");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::collectReversed_key() {
  static meta_method_untyped const key("collectReversed");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::collectSorted_key() {
  static meta_method_untyped const key("collectSorted");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::compareElements_key() {
  static meta_method_untyped const key("compareElements");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::contains_key() {
  static meta_method_untyped const key("contains");
  return key;
}

meta_method_untyped const& I_Iterable_Generic::iter_key() {
  static meta_method_untyped const key("iter");
  return key;
}

meta_property_untyped const& I_Iterable_Generic::elementsType_key() {
  static meta_property_untyped const key("elementsType");
  return key;
}

meta_method_untyped const& I_Iterator_Generic::next_key() {
  static meta_method_untyped const key("next");
  return key;
}

meta_method_untyped const& I_Sequence_Generic::at_key() {
  static meta_method_untyped const key("at");
  return key;
}

meta_method_untyped const& I_Sequence_Generic::atOr_key() {
  static meta_method_untyped const key("atOr");
  return key;
}

meta_method_untyped const& I_Sequence_Generic::count_key() {
  static meta_method_untyped const key("count");
  return key;
}

meta_method_untyped const& I_Sequence_Generic::indexOf_key() {
  static meta_method_untyped const key("indexOf");
  return key;
}

meta_method_untyped const& I_Sequence_Generic::lastIndexOf_key() {
  static meta_method_untyped const key("lastIndexOf");
  return key;
}

meta_method_untyped const& I_Sequence_Generic::sliced_key() {
  static meta_method_untyped const key("sliced");
  return key;
}

meta_property_untyped const& I_Sequence_Generic::isEmpty_key() {
  static meta_property_untyped const key("__isEmpty__");
  return key;
}

meta_property_untyped const& I_Sequence_Generic::len_key() {
  static meta_property_untyped const key("__len__");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::append_key() {
  static meta_method_untyped const key("append");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::appendAt_key() {
  static meta_method_untyped const key("appendAt");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::clear_key() {
  static meta_method_untyped const key("clear");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::extend_key() {
  static meta_method_untyped const key("extend");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::pop_key() {
  static meta_method_untyped const key("pop");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::removeAll_key() {
  static meta_method_untyped const key("removeAll");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::removeAt_key() {
  static meta_method_untyped const key("removeAt");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::removeIf_key() {
  static meta_method_untyped const key("removeIf");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::removeOne_key() {
  static meta_method_untyped const key("removeOne");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::set_key() {
  static meta_method_untyped const key("set");
  return key;
}

meta_method_untyped const& I_MutableSequence_Generic::swapItemsAt_key() {
  static meta_method_untyped const key("swapItemsAt");
  return key;
}

meta_method_untyped const& I_Map_Generic::contains_key() {
  static meta_method_untyped const key("contains");
  return key;
}

meta_method_untyped const& I_Map_Generic::get_key() {
  static meta_method_untyped const key("get");
  return key;
}

meta_property_untyped const& I_Map_Generic::isEmpty_key() {
  static meta_property_untyped const key("__isEmpty__");
  return key;
}

meta_property_untyped const& I_Map_Generic::len_key() {
  static meta_property_untyped const key("__len__");
  return key;
}

meta_property_untyped const& I_Map_Generic::keys_key() {
  static meta_property_untyped const key("keys");
  return key;
}

meta_property_untyped const& I_Map_Generic::keysType_key() {
  static meta_property_untyped const key("keysType");
  return key;
}

meta_property_untyped const& I_Map_Generic::values_key() {
  static meta_property_untyped const key("values");
  return key;
}

meta_property_untyped const& I_Map_Generic::valuesType_key() {
  static meta_property_untyped const key("valuesType");
  return key;
}

meta_method_untyped const& I_MutableMap_Generic::clear_key() {
  static meta_method_untyped const key("clear");
  return key;
}

meta_method_untyped const& I_MutableMap_Generic::extend_key() {
  static meta_method_untyped const key("extend");
  return key;
}

meta_method_untyped const& I_MutableMap_Generic::remove_key() {
  static meta_method_untyped const key("remove");
  return key;
}

meta_method_untyped const& I_MutableMap_Generic::set_key() {
  static meta_method_untyped const key("set");
  return key;
}

meta_property_untyped const& I_Set_Generic::isEmpty_key() {
  static meta_property_untyped const key("__isEmpty__");
  return key;
}

meta_property_untyped const& I_Set_Generic::len_key() {
  static meta_property_untyped const key("__len__");
  return key;
}

meta_method_untyped const& I_MutableSet_Generic::clear_key() {
  static meta_method_untyped const key("clear");
  return key;
}

meta_method_untyped const& I_MutableSet_Generic::extend_key() {
  static meta_method_untyped const key("extend");
  return key;
}

meta_method_untyped const& I_MutableSet_Generic::insert_key() {
  static meta_method_untyped const key("insert");
  return key;
}

meta_method_untyped const& I_MutableSet_Generic::remove_key() {
  static meta_method_untyped const key("remove");
  return key;
}

meta_method_untyped const& I_Cloneable::clone_key() {
  static meta_method_untyped const key("clone");
  return key;
}

meta_method_untyped const& I_Cloneable::cloneFields_key() {
  static meta_method_untyped const key("cloneFields");
  return key;
}

meta_method_untyped const& I_Cloneable::clonePersistentFields_key() {
  static meta_method_untyped const key("clonePersistentFields");
  return key;
}

meta_method_untyped const& I_Cloneable::copyFields_key() {
  static meta_method_untyped const key("copyFields");
  return key;
}

meta_method_untyped const& I_Cloneable::copyPersistentFields_key() {
  static meta_method_untyped const key("copyPersistentFields");
  return key;
}

meta_method_untyped const& I_Cloneable::deepClone_key() {
  static meta_method_untyped const key("deepClone");
  return key;
}

meta_method_untyped const& I_Cloneable::deepCloneFields_key() {
  static meta_method_untyped const key("deepCloneFields");
  return key;
}

meta_method_untyped const& I_Cloneable::deepClonePersistentFields_key() {
  static meta_method_untyped const key("deepClonePersistentFields");
  return key;
}

meta_method_untyped const& I_HasAnnotations::annotationValue_key() {
  static meta_method_untyped const key("annotationValue");
  return key;
}

meta_method_untyped const& I_HasAnnotations::hasAnnotation_key() {
  static meta_method_untyped const key("hasAnnotation");
  return key;
}

meta_method_untyped const& I_HasAnnotations::removeAnnotation_key() {
  static meta_method_untyped const key("removeAnnotation");
  return key;
}

meta_method_untyped const& I_HasAnnotations::setAnnotation_key() {
  static meta_method_untyped const key("setAnnotation");
  return key;
}

meta_property_untyped const& I_HasCode::code_key() {
  static meta_property_untyped const key("code");
  return key;
}

meta_property_untyped const& I_HasCode::language_key() {
  static meta_property_untyped const key("language");
  return key;
}

meta_property_untyped const& I_HasCode::languageName_key() {
  static meta_property_untyped const key("languageName");
  return key;
}

meta_property_untyped const& I_HasDoc::doc_key() {
  static meta_property_untyped const key("doc");
  return key;
}

meta_property_untyped const& I_HasName::name_key() {
  static meta_property_untyped const key("name");
  return key;
}

meta_method_untyped const& I_Enum::tryFromName_key() {
  static meta_method_untyped const key("tryFromName");
  return key;
}

meta_method_untyped const& I_Enum::tryFromValue_key() {
  static meta_method_untyped const key("tryFromValue");
  return key;
}

meta_property_untyped const& I_Enum::labels_key() {
  static meta_property_untyped const key("labels");
  return key;
}

meta_property_untyped const& I_Enum::names_key() {
  static meta_property_untyped const key("names");
  return key;
}

meta_property_untyped const& I_Enum::values_key() {
  static meta_property_untyped const key("values");
  return key;
}

meta_method_untyped const& I_Flags::fromValue_key() {
  static meta_method_untyped const key("fromValue");
  return key;
}

meta_method_untyped const& I_OpenEnum::fromValue_key() {
  static meta_method_untyped const key("fromValue");
  return key;
}

meta_method_untyped const& I_StringEnum::tryFromString_key() {
  static meta_method_untyped const key("tryFromString");
  return key;
}

meta_property_untyped const& I_StringEnum::labels_key() {
  static meta_property_untyped const key("labels");
  return key;
}

meta_property_untyped const& I_StringEnum::values_key() {
  static meta_property_untyped const key("values");
  return key;
}

meta_field_untyped const& I_StringEnum::value_key() {
  static meta_field_untyped const key("_value");
  return key;
}

meta_field_untyped const& I_StringEnum::label_key() {
  static meta_field_untyped const key("_label");
  return key;
}

meta_method_untyped const& I_OpenStringEnum::fromString_key() {
  static meta_method_untyped const key("fromString");
  return key;
}

meta_property_untyped const& I_Symbol::containingSymbol_key() {
  static meta_property_untyped const key("containingSymbol");
  return key;
}

meta_property_untyped const& I_Symbol::kind_key() {
  static meta_property_untyped const key("kind");
  return key;
}

meta_method_untyped const& I_Signal::connect_key() {
  static meta_method_untyped const key("connect");
  return key;
}

meta_method_untyped const& I_Signal::disconnect_key() {
  static meta_method_untyped const key("disconnect");
  return key;
}

meta_method_untyped const& I_Signal::disconnectAll_key() {
  static meta_method_untyped const key("disconnectAll");
  return key;
}

meta_method_untyped const& I_Signal::emit_key() {
  static meta_method_untyped const key("emit");
  return key;
}

meta_method_untyped const& I_Connectable::connect_key() {
  static meta_method_untyped const key("connect");
  return key;
}

meta_method_untyped const& I_Connectable::disconnect_key() {
  static meta_method_untyped const key("disconnect");
  return key;
}

meta_property_untyped const& I_Connectable::isConnected_key() {
  static meta_property_untyped const key("isConnected");
  return key;
}

meta_method_untyped const& I_Callable_Generic::bindArguments_key() {
  static meta_method_untyped const key("bindArguments");
  return key;
}

meta_method_untyped const& I_Callable_Generic::bindArgumentsFrom_key() {
  static meta_method_untyped const key("bindArgumentsFrom");
  return key;
}

meta_method_untyped const& I_Callable_Generic::bindInstance_key() {
  static meta_method_untyped const key("bindInstance");
  return key;
}

meta_method_untyped const& I_Callable_Generic::bindNamedArgumentsFrom_key() {
  static meta_method_untyped const key("bindNamedArgumentsFrom");
  return key;
}

meta_method_untyped const& I_Callable_Generic::bindResultType_key() {
  static meta_method_untyped const key("bindResultType");
  return key;
}

meta_method_untyped const& I_Callable_Generic::call_key() {
  static meta_method_untyped const key("call");
  return key;
}

meta_method_untyped const& I_Callable_Generic::callWith_key() {
  static meta_method_untyped const key("callWith");
  return key;
}

meta_method_untyped const& I_Callable_Generic::callWithNamed_key() {
  static meta_method_untyped const key("callWithNamed");
  return key;
}

meta_property_untyped const& I_Callable_Generic::declaringContext_key() {
  static meta_property_untyped const key("declaringContext");
  return key;
}

meta_property_untyped const& I_Callable_Generic::hasVariadicParameters_key() {
  static meta_property_untyped const key("hasVariadicParameters");
  return key;
}

meta_property_untyped const& I_Callable_Generic::importance_key() {
  static meta_property_untyped const key("importance");
  return key;
}

meta_property_untyped const& I_Callable_Generic::isIndependent_key() {
  static meta_property_untyped const key("isIndependent");
  return key;
}

meta_property_untyped const& I_Callable_Generic::parameterCount_key() {
  static meta_property_untyped const key("parameterCount");
  return key;
}

meta_property_untyped const& I_Callable_Generic::requiredParameterCount_key() {
  static meta_property_untyped const key("requiredParameterCount");
  return key;
}

meta_property_untyped const& I_Callable_Generic::resultType_key() {
  static meta_property_untyped const key("resultType");
  return key;
}

meta_property_untyped const& I_Callable_Generic::signature_key() {
  static meta_property_untyped const key("signature");
  return key;
}

meta_field_untyped const& I_Callable_Generic::independent_key() {
  static meta_field_untyped const key("_independent");
  return key;
}

}  // namespace quon
