// For tests of the searches of a String field: a table of the kernel with
// one String field "s" over the records given ("<null>" stands for a NULL),
// its index made after the records, and the String values searched for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

inline smart_ptr<I_Value> StringValue(std::u16string const& text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 300, nullptr));
  value->put_String(text.data(), text.data() + text.size());
  return value;
}

class StringFieldRecords {
 public:
  // `flags` beside kFieldFlagNullable; `indexed`: the field is indexed once
  // its records are in. `byUnits`: the field compares its texts by their
  // units instead of by its collation, so that each index key is the text of
  // its records and the index may match patterns on the keys.
  StringFieldRecords(std::vector<std::u16string> const& texts, uint32_t maxLength, uint16_t flags,
                     bool indexed, bool byUnits = false) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    mField =
        mTable.Add<ZString>(u"s", kTypeString, static_cast<uint16_t>(kFieldFlagNullable | flags), properties);
    if (byUnits) mField->get_Value()->put_CompareType(BinaryCompare);
    for (std::u16string const& text : texts) {
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (text == u"<null>")
          current->put_IsNull(true);
        else
          current->put_String(text.data(), text.data() + text.size());
      });
    }
    if (indexed) mField->put_Indexed(true);
  }
  StringFieldRecords(StringFieldRecords const&) = delete;
  StringFieldRecords& operator=(StringFieldRecords const&) = delete;

  ZString& Field() { return *mField; }
  int64_t Scans() const { return mField->get_Statistics().Get(kFieldCounter_Scan); }

 private:
  RealTable mTable;
  smart_ptr<ZString> mField;
};

}  // namespace tqr::test
