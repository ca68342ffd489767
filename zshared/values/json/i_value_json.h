// The operations of a JSON value on parts of its document, reached by
// QueryInterface(2213). A path names a node step by step from the root: a
// member name under an object, a decimal index from 0 under an array; a null
// path names the root. A key is a one-step path (the empty key: the root);
// it is never split, so the key a.b names the member "a.b".
#pragma once

#include <cstdint>

#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/documents/json_document.h"

namespace tqr {

class I_ValueJson : public I_Unknown {
 public:
  virtual bool isValid() const = 0;
  // The node printed compactly; empty when there is no such node.
  virtual String get_JsonValue(const JsonPath& path) const = 0;
  virtual String get_JsonValue(const String& key) const = 0;
  // Replaces the node with the value's JSON form, or adds it as a new
  // member when create is set.
  virtual void set_Value(const JsonPath& path, const I_Value* value, bool create) = 0;
  virtual void set_Value(const String& key, const I_Value* value, bool create) = 0;
  // Inserts before an array element, or adds a member that is missing.
  virtual void insert_Value(const JsonPath& path, const I_Value* value) = 0;
  virtual void insert_Value(const String& key, const I_Value* value) = 0;
  // The node as a new value (Json::get_Value with Variant items); null
  // when there is no such node.
  virtual smart_ptr<I_Value> get_Value(const JsonPath& path) const = 0;
  virtual smart_ptr<I_Value> get_Value(const String& key) const = 0;
  // 0 no node, 2 false/true/null, 13 number, 19 string, 39 array, 40 object.
  virtual uint32_t get_Type(const JsonPath& path) const = 0;
  virtual uint32_t get_Type(const String& key) const = 0;
  virtual void remove_Value(const JsonPath& path) = 0;
  virtual void remove_Value(const String& key) = 0;
  // Children of the node (elements or members); 0 for a scalar or no node.
  virtual uint32_t get_ArraySize(const JsonPath& path) const = 0;
  virtual uint32_t get_ArraySize(const String& key) const = 0;
  // The child at the index from 0 as a new value; null when missing.
  virtual smart_ptr<I_Value> get_ValueFromArray(const JsonPath& path, uint32_t index) const = 0;
  virtual smart_ptr<I_Value> get_ValueFromArray(const String& key, uint32_t index) const = 0;
  // Appends the value's JSON form after the node's last child.
  virtual void insert_ValueToArray(const JsonPath& path, const I_Value* value) = 0;
  virtual void insert_ValueToArray(const String& key, const I_Value* value) = 0;
};

}  // namespace tqr
