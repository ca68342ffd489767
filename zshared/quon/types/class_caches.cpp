#include "zshared/quon/types/class_caches.h"

#include <cstring>

namespace quon::internal {

namespace {

constexpr char const* method_names[raw_method_count] = {
    "annotationValue",
    "append",
    "appendAt",
    "at",
    "atOr",
    "call",
    "clear",
    "clone",
    "__compare__",
    "contains",
    "count",
    "deepClone",
    "extend",
    "__fieldValue__",
    "__freeze__",
    "get",
    "hasAnnotation",
    "indexOf",
    "__init__",
    "insert",
    "__insertMethod__",
    "__insertProperty__",
    "__isSame__",
    "lastIndexOf",
    "__loadField__",
    "loadObject",
    "loadedObject",
    "__method__",
    "next",
    "__notifyWatchers__",
    "__ownMethod__",
    "__ownMethods__",
    "__ownProperties__",
    "__ownProperty__",
    "pop",
    "__property__",
    "__propertyValue__",
    "__prototype__",
    "remove",
    "removeAll",
    "removeAnnotation",
    "removeAt",
    "removeIf",
    "__removeMethod__",
    "removeOne",
    "__removeProperty__",
    "set",
    "setAnnotation",
    "__setFieldValue__",
    "__setPropertyValue__",
    "__setPrototype__",
    "swapItemsAt",
    "toString",
    "__tryConvertTo__",
    "__tryFrom__",
};

constexpr char const* property_names[raw_property_count] = {
    "annotations", "__class__", "elementsType", "__hash__",       "hasVariadicParameters",  "isIndependent",
    "__isEmpty__", "__len__",   "name",         "parameterCount", "requiredParameterCount", "resultType",
};

template <member_kind K, std::size_t N>
std::array<object_value_string*, N> intern_all(char const* const (&names)[N]) {
  std::array<object_value_string*, N> ids{};
  for (std::size_t i = 0; i < N; ++i) ids[i] = intern_literal(K, names[i], std::strlen(names[i]));
  return ids;
}

bool is_special_name(char const* name) {
  return name[0] == '_' && name[1] == '_';
}

}  // namespace

meta_method_untyped raw_method_key(raw_method which) {
  static auto const ids = intern_all<member_kind::METHOD>(method_names);
  return meta_method_untyped::from_interned(ids[std::size_t(which)]);
}

meta_property_untyped raw_property_key(raw_property which) {
  static auto const ids = intern_all<member_kind::PROPERTY>(property_names);
  return meta_property_untyped::from_interned(ids[std::size_t(which)]);
}

// The special names belong to the object protocol, except the two conversion
// hooks, which the interfaces use.
bool is_protocol_method(raw_method which) noexcept {
  return is_special_name(method_names[std::size_t(which)]) && which != raw_method::TRY_CONVERT_TO &&
         which != raw_method::TRY_FROM;
}

bool is_protocol_property(raw_property which) noexcept {
  return which == raw_property::CLASS || which == raw_property::HASH;
}

}  // namespace quon::internal
