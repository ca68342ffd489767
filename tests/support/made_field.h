// A field made by a table's own field factory (the table's CreateField), as
// the field class the type makes, for tests that build a table of their own
// class or without a database and then need its fields' own faces.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::test {

inline smart_ptr<Field_Imp> MadeField(Table& table, char16_t const* name, uint32_t type, uint16_t flags = 0,
                                      smart_ptr<I_PropertyContainer> properties = nullptr) {
  smart_ptr<I_Field> made = table.CreateField(String(name), type, flags, std::move(properties));
  smart_ptr<Field_Imp> field(dynamic_cast<Field_Imp*>(made.get()));
  if (!field) throw std::logic_error("the table made no field of the common implementation");
  return field;
}

}  // namespace tqr::test
