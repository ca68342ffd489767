// The schema part of a table's compound index. It is a child of the
// table's schema part, of schema kind CompoundIndex, and the index owns it.
// Its definition, by catalogue row:
//   172 CompoundIndexName    the index's name
//   173 CompoundIndexUnique  1 for a unique index, else 0
//   174 CompoundIndexItems   the names of its fields in index order, each
//                            followed by "," (fields a and b: "a,b,")
// The index file of the compound index at list position n is the table's
// file of kind 17 and number n.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Index_Imp;

inline constexpr uint16_t kFileCompoundIndex = 17;
inline constexpr uint32_t kCompoundIndexProp_Name = 172;
inline constexpr uint32_t kCompoundIndexProp_Unique = 173;
inline constexpr uint32_t kCompoundIndexProp_Items = 174;

class SchemaStorable_Index final : public I_SchemaStorable_Impl {
 public:
  // `index` owns the part; a temporary one only counts schema changes.
  SchemaStorable_Index(I_SchemaStorable_Impl* tablePart, Index_Imp& index, bool temporary);

  bool get_IsPersistent() const override { return !mTemporary; }

 protected:
  void StoreDefinition() override;

 private:
  Index_Imp& mIndex;
  bool mTemporary;
};

// The items text of the field names, and the names of an items text read
// against the names of the table's fields (empty names are left out).
String JoinCompoundIndexItems(std::vector<String> const& names);
std::vector<String> SplitCompoundIndexItems(String const& items, std::vector<String> const& fieldNames);

}  // namespace tqr
