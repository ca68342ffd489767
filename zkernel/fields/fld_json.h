// The JSONB field (value type 41): a BLOB field under another type; its data
// are the bytes the client gives, stored exactly as a BLOB field stores them.
#pragma once

#include <cstdint>
#include <utility>

#include "zkernel/fields/fld_blob.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

class ZJSONB final : public ZBlob {
 public:
  explicit ZJSONB(String name, uint32_t segmentSize = 1024) : ZBlob(std::move(name), segmentSize) {}

  uint32_t get_Type() const override { return kTypeJSONB; }
  String get_TypeString(const char*) const override { return String(u"JSONB"); }
};

}  // namespace tqr
