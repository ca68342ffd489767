// The user-defined properties of a schema object, those SET PROPERTY stores
// with it: written one at a time, and kept when a function or a trigger
// inside a running statement drops the object, to be given to the object
// that a failure of that statement makes again in its place.
#pragma once

#include <optional>
#include <vector>

#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_SchemaStorable_Impl;
class I_Unknown;
}  // namespace tqr

namespace tqr::zsql {

struct KeptProperty {
  String name;
  String value;
};
using KeptProperties = std::vector<KeptProperty>;

// The object's schema-storable face; null for an object without one.
I_SchemaStorable_Impl* StorableFaceOf(I_Unknown* object);
// `value` set (none removes the property) in the object's container, and
// stored at once when the object is.
void WriteStoredProperty(I_SchemaStorable_Impl& storable, String const& name,
                         std::optional<String> const& value);
// None for an object without the face.
KeptProperties KeepUserProperties(I_Unknown* object);
void GiveUserProperties(I_Unknown* object, KeptProperties const& kept);

}  // namespace tqr::zsql
