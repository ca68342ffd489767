// What text fields (String, VarChar, Text, JSON) add to a field: indexing by
// words, the single-byte test, word splitting and the prefix, suffix and
// substring searches. Each operation takes the global engine lock.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_Value;

class I_FldString : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldString;

  virtual bool get_IndexByWords() const = 0;
  // Throws xDBError ERR_DB_READ_ONLY on a read-only database.
  virtual void put_IndexByWords(bool byWords) = 0;
  virtual bool get_IsSingleByte() const = 0;
  // Null when no record of the selection (all without one) matches.
  virtual smart_ptr<I_Set> FindStartsWith(const I_Value& prefix, smart_ptr<const I_Set> selection,
                                          int32_t preference) = 0;
  virtual smart_ptr<I_Set> FindEndsWith(const I_Value& suffix, smart_ptr<const I_Set> selection,
                                        int32_t preference) = 0;
  virtual smart_ptr<I_Set> FindContains(const I_Value& part, smart_ptr<const I_Set> selection,
                                        int32_t preference) = 0;
  // The words of the text as the field's index splits them; empty without an index.
  virtual String SplitToWords(const String& text) = 0;
};

}  // namespace tqr
