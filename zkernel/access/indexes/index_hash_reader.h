// How the hash index reads a record's value of its field, kept apart from
// the index so that the field's kernel face and the index core need not meet
// in one translation unit.
#pragma once

#include <cstdint>
#include <functional>

namespace tqr {

class I_Field;
class I_Value;

using RecordValueReader = std::function<void(uint32_t recID, I_Value& value)>;

// Reads through the field's record face; a field without one is an index
// error when a record is read.
RecordValueReader MakeFieldRecordReader(I_Field* field);

}  // namespace tqr
