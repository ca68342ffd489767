#include "zkernel/access/indexes/index_hash_reader.h"

#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

RecordValueReader MakeFieldRecordReader(I_Field* field) {
  return [field](uint32_t recID, I_Value& value) {
    auto* face = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
    if (!face) throw xIndexError(ERR_INDEX_ERROR);
    face->ReadValueInto(recID, value);
  };
}

}  // namespace tqr
