// What the tests of the collection and connectable interfaces share: values
// as text, named callables, casts to an interface that must succeed, and
// small maps.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/test_callable.h"

namespace quon::testing {

using internal::ObjectType;
using internal::unwrap;

// A value as text for expectations: errors by message, integers and floats
// in decimal, booleans as TRUE/FALSE, strings quoted, lists in brackets,
// tuples in parentheses, sets and maps in braces. An empty handle and None
// both read "none" unless the test names another text for the empty handle.
inline std::string shown(Any const& value, char const* empty_text = "none") {
  Any v = unwrap(value);
  if (v.empty()) return empty_text;
  if (v.is_kind(ObjectType::NONE)) return "none";
  if (Error error = Error::cast(v); error.hasError()) return "error: " + std::string(error.message().u8());
  if (v.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(v).value());
  if (v.is_kind(ObjectType::FLOAT)) return std::to_string(Float(v).value());
  if (v.is_kind(ObjectType::BOOLEAN)) return Boolean(v).value() ? "TRUE" : "FALSE";
  if (v.is_kind(ObjectType::STRING)) return "'" + std::string(String(v).u8()) + "'";
  if (v.is_kind(ObjectType::LIST) || v.is_kind(ObjectType::TUPLE)) {
    I_Sequence_Generic items(v);
    bool list = v.is_kind(ObjectType::LIST);
    std::string text = list ? "[" : "(";
    for (unsigned i = 0; i < items.length(); ++i)
      text += (i ? "," : "") + shown(items.atOr(static_cast<int>(i), Any()), empty_text);
    return text + (list ? "]" : ")");
  }
  if (v.is_kind(ObjectType::HASH_SET)) {
    std::string text = "{";
    bool first = true;
    for (Any const& item : static_cast<internal::object_value_hash_set*>(v.get())->to_list()) {
      text += (first ? "" : ",") + shown(item, empty_text);
      first = false;
    }
    return text + "}";
  }
  if (v.is_kind(ObjectType::HASH_MAP)) {
    std::string text = "{";
    bool first = true;
    for (Any const& key : static_cast<internal::object_value_hash_map*>(v.get())->keys()) {
      text +=
          (first ? "" : ",") + shown(key, empty_text) + ":" + shown(HashMap_Generic(v).get(key), empty_text);
      first = false;
    }
    return text + "}";
  }
  return "<other>";
}

// A callable named `name` of `parameters` parameters that runs `body`.
inline Any named_callable(char const* name, int parameters, lambda_callable::body_t body) {
  I_Callable_Generic fn = make_callable(parameters, std::move(body));
  fn.object()->rename(String(name));
  return fn;
}

// The value as the interface `Face`; fails the test when it is none.
template <class Face>
Face face_of(Any const& value) {
  Union<Face, None> cast = Face::cast(value);
  EXPECT_FALSE(cast.empty());
  return Face(static_cast<Any const&>(cast));
}

// A hash map from String to Integer holding `entries`.
inline Any string_int_map(std::initializer_list<std::pair<char const*, int>> entries) {
  Any map(internal::instance_ptr{internal::object_value_hash_map::create(
      Any(String::getType()), Any(Integer::getType()), internal::immutable_map())});
  for (auto const& [key, value] : entries) HashMap_Generic(map).set(Any(key), Any(value));
  return map;
}

}  // namespace quon::testing

// The names these tests use unqualified: one using-directive in a test's
// namespace brings them all.
namespace quon::testing::collection_names {
using namespace quon::internal;
using quon::testing::define;
using quon::testing::defined;
using quon::testing::face_of;
using quon::testing::list_of;
using quon::testing::make_callable;
using quon::testing::named_callable;
using quon::testing::shown;
using quon::testing::string_int_map;
}  // namespace quon::testing::collection_names
