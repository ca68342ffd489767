// A table's records as text, for comparing whole tables in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// Every record as "text|text|..." with "<null>" for NULL, "blob:" before the
// data of a BLOB and "bytes:" before a binary value.
inline std::vector<std::string> TableRows(Table& table) {
  std::vector<std::string> rows;
  for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
    std::string row;
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
      smart_ptr<I_Field> field = table.get_Field(i);
      smart_ptr<I_Value> value = field->get_Value();
      row += (i > 1 ? "|" : "");
      if (auto* blob = field->get_Type() == kTypeBLOB ? dynamic_cast<I_FldBlob*>(field.get()) : nullptr) {
        std::string data(blob->get_DataSize(), '\0');
        data.resize(blob->ReadData(data.data(), static_cast<uint32_t>(data.size())));
        row += field->get_IsNull() ? std::string("<null>") : "blob:" + data;
      } else if (value->get_IsNull()) {
        row += "<null>";
      } else if (value->get_Category() == VALUE_CATEGORY::Binary) {
        row += "bytes:" + std::string(value->begin(), value->end());
      } else {
        row += value->get_String().getBufferUtf8();
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tqr::test
