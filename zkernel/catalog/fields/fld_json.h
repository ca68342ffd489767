// The JSON fields. JSONB (value type 41) is a BLOB field under another type:
// its data are the bytes the client gives, stored exactly as a BLOB field
// stores them. JSON (value type 40) is a text field over the BLOB machinery
// (fld_text.h) whose value is always a JSON document.
#pragma once

#include <cstdint>
#include <utility>

#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_text.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

class ZJSONB final : public ZBlob {
 public:
  explicit ZJSONB(String name, uint32_t segmentSize = 1024) : ZBlob(std::move(name), segmentSize) {}

  uint32_t get_Type() const override { return kTypeJSONB; }
  String get_TypeString(const char*) const override { return String(u"JSONB"); }
};

class ZJSON final : public TextBlobField {
 public:
  explicit ZJSON(String name) : TextBlobField(std::move(name)) {}

  uint32_t get_Type() const override { return kTypeJSON; }
  String get_TypeString(const char*) const override { return String(u"JSON"); }

 protected:
  smart_ptr<I_Value> MakeTextValue() const override;
};

}  // namespace tqr
