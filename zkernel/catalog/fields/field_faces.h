// The interface tables of the field classes: the faces every field gives,
// then those of the field's kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

// The interface table of a field class, built on its first query: the faces
// every field gives, in this order, then the end row.
template <class Self>
std::array<INTERFACE_ITEM, 8> FieldInterfaceItems(Self const* self) {
  return {{{I_Field::kInterfaceId, FaceOffset<I_Field>(self)},
           {I_FieldEx::kInterfaceId, FaceOffset<I_FieldEx>(self)},
           {I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(self)},
           {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(self)},
           {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(self)},
           {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(self)},
           {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(self)},
           {0, 0}}};
}

// The same, with the faces of the field's kind between the common ones and
// the end row.
template <class Self, std::size_t N>
std::array<INTERFACE_ITEM, 8 + N> FieldInterfaceItems(Self const* self,
                                                      INTERFACE_ITEM const (&kindFaces)[N]) {
  std::array<INTERFACE_ITEM, 8> const common = FieldInterfaceItems(self);
  std::array<INTERFACE_ITEM, 8 + N> table{};
  std::copy(common.begin(), common.end() - 1, table.begin());
  std::copy(kindFaces, kindFaces + N, table.begin() + 7);
  table[7 + N] = {0, 0};
  return table;
}

}  // namespace tqr
