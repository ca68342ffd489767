#include "zshared/quon/definitions/symbol_interface.h"

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/enum_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

// Prototype links followed before a cast gives up.
constexpr int k_symbol_cast_steps = 256;

Any symbol_entry(std::initializer_list<Any> items) {
  small_vector<Any, 6> v;
  for (Any const& i : items) v.push_back(i);
  return List_Generic::create(std::move(v));
}

Any symbol_entry_kind(DefClassEntries which) {
  return Any(static_cast<int>(which));
}

template <class T>
Any abstract_symbol_property(char const* name, char const* doc) {
  property_builder<T> builder{String(name)};
  builder.doc(doc);
  return class_builder_base::property_entry(builder);
}

// The property's value with computed values evaluated; empty when the
// object has no such property.
Any symbol_property(Any const& object, char const* name) {
  if (object.empty()) return Any();
  return unwrap(property_value_impl(object, meta_property_untyped(name)));
}

}  // namespace

I_Symbol::Kind::Kind(Value value)
    : I_Enum(static_cast<Any const&>(I_Enum::tryFromValue(value, getClass()))) {}

Class_Generic const& I_Symbol::Kind::getClass() {
  static Class_Generic const cls = [] {
    enum_builder builder(String("Kind"),
                         "UNKNOWN, CLASS, CONSTANT, ENUM, FIELD, FUNCTION, KEYWORD, LABEL, METHOD, MODULE, "
                         "NAMESPACE, PARAMETER, PROPERTY, TYPE, VALUE, VARIABLE");
    builder.doc("Language symbol kind.");
    static char const* const labels[][2] = {
        {"UNKNOWN", "Unknown"},   {"CLASS", "Class"},         {"CONSTANT", "Constant"},
        {"ENUM", "Enum"},         {"FIELD", "Field"},         {"FUNCTION", "Function"},
        {"KEYWORD", "Keyword"},   {"LABEL", "Label"},         {"METHOD", "Method"},
        {"MODULE", "Module"},     {"NAMESPACE", "Namespace"}, {"PARAMETER", "Parameter"},
        {"PROPERTY", "Property"}, {"TYPE", "Type"},           {"VALUE", "Value"},
        {"VARIABLE", "Variable"}};
    for (auto const& label : labels) builder.label(String(label[0]), String(label[1]));
    return Class_Generic(builder.unwrap());
  }();
  return cls;
}

Type const& I_Symbol::Kind::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_Symbol::Kind, None> I_Symbol::Kind::cast(Any const& value) {
  Any v = unwrap(value);
  if (v.is_kind(ObjectType::INTEGER)) {
    if (object_value_class const* cls = enum_class_of(v.get()); cls == getClass().object())
      return Union<Kind, None>(Kind(v));
    Union<I_Enum, None> found = I_Enum::tryFromValue(Integer(v).value(), getClass());
    return found.empty() ? Union<Kind, None>() : Union<Kind, None>(Kind(Any(found)));
  }
  if (v.is_kind(ObjectType::STRING)) {
    Union<I_Enum, None> found = I_Enum::tryFromName(String(v), getClass());
    return found.empty() ? Union<Kind, None>() : Union<Kind, None>(Kind(Any(found)));
  }
  return Union<Kind, None>();
}

Class_Generic const& I_Symbol::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Symbol");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    Union<Class_Generic, Error> defined = defclass(List_Generic(symbol_entry(
        {Any("I_Symbol"), symbol_entry({symbol_entry_kind(DefClassEntries::abstract)}),
         symbol_entry({symbol_entry_kind(DefClassEntries::doc), Any("Language symbol.")}),
         symbol_entry({symbol_entry_kind(DefClassEntries::extends), I_HasName::getClass()}),
         symbol_entry({symbol_entry_kind(DefClassEntries::enums), Kind::getClass()}),
         symbol_entry(
             {symbol_entry_kind(DefClassEntries::properties_abstract),
              abstract_symbol_property<Any>("containingSymbol", "Immediately containing symbol if any."),
              abstract_symbol_property<Kind>("kind", "Symbol kind.")})})));
    if (defined.isError()) throw Error::cast(defined);
    Class_Generic made(defined);
    register_class(made);
    return made;
  }();
  return cls;
}

Type const& I_Symbol::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_Symbol, None> I_Symbol::cast(Any const& value) {
  Class_Generic const& iface = getClass();
  Any v = value;
  for (int step = 0; step < k_symbol_cast_steps; ++step) {
    v = unwrap(v);
    if (v.empty()) break;
    object_value* p = v.get();
    if (v.is_kind(ObjectType::INSTANCE)) {
      object_value_class const* cls = static_cast<object_value_instance*>(p)->class_value();
      if (cls && (cls == iface.object() || cls->is_ancestor(iface.object()))) return Union<I_Symbol, None>(v);
    }
    if (!p->has_prototype()) break;
    v = p->prototype();
  }
  return Union<I_Symbol, None>();
}

I_Symbol::Kind I_Symbol::kind() const {
  Union<Kind, None> found = Kind::cast(symbol_property(*this, "kind"));
  return found.empty() ? Kind(Kind::UNKNOWN) : Kind(Any(found));
}

Union<I_Symbol, None> I_Symbol::containingSymbol() const {
  Any found = symbol_property(*this, "containingSymbol");
  if (found.empty() || found.is_kind(ObjectType::NONE) || is_error_result(found))
    return Union<I_Symbol, None>();
  return cast(found);
}

}  // namespace quon
