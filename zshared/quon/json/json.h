// JSON data as ordinary objects: null is None, true and false the Booleans,
// every number a Float, strings Strings; an array is a list instance of the
// class "JsonArray" whose items are JSON values, an object an instance of
// "JsonObject" that keeps its members in the String-keyed map of its field
// "_pairs". The reader builds these objects straight from the text.
#pragma once

#include <string>

#include "zshared/quon/core/handles.h"

namespace quon {

class JsonArray;
class JsonObject;

// A JSON value; an empty handle counts as None.
using JsonValue = Union<None, Boolean, Float, JsonArray, JsonObject, String>;

namespace internal {

// The type "JsonValue": None, Boolean, JsonArray, JsonObject, Float or
// String.
Type const& json_value_type();
// The root value of the JSON text (its UTF-8 bytes; a 0 byte ends it), or
// the Error naming what is wrong and, for most failures, its byte offset.
Union<Any, Computed<Any>, Error> parse_json(std::string text);

}  // namespace internal

class JsonArray : public List_Generic {
 public:
  // A new, empty array.
  JsonArray();
  explicit JsonArray(Any value) noexcept : Any(std::move(value)) {}
  // The array the text holds; another root gives "The document doesn't
  // contain an array.", a text that does not read the reader's Error.
  static Union<JsonArray, Computed<JsonArray>, Error> fromString(String const& text);
  // Instances of JsonArray and of classes derived from it; None otherwise.
  static Union<JsonArray, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

class JsonObject : public Any {
 public:
  // A new object without members.
  JsonObject();
  explicit JsonObject(Any value) noexcept : Any(std::move(value)) {}

  bool contains(String const& key) const;
  bool empty() const { return length() == 0; }
  unsigned length() const;
  // The member's value; None when the key is absent.
  Any get(String const& key) const;
  // Inserts or replaces a member: an empty key gives "Empty key." and
  // changes nothing, a frozen object the frozen Error.
  Union<None, Computed<None>, Error> set(String const& key, Any value) const;
  // The map behind the members.
  HashMap_Generic pairs() const;

  // The object the text holds; another root gives "The document doesn't
  // contain an object.".
  static Union<JsonObject, Computed<JsonObject>, Error> fromString(String const& text);
  static Union<JsonObject, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

}  // namespace quon
