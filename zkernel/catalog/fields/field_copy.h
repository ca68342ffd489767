// Moving every record's value from one field into another of the same table,
// converting on the way: what a table does when a field changes its type.
// The fields whose data are byte streams (BLOB, Picture, Sound, Movie) are
// read and written as data; every other field as a value per record.
//
// A value that cannot be converted ends the copy with an xFieldError
// ERR_FIELD_VALUE_NOT_CONVERTED naming the target field, the record and the
// conversion's own message; errors of reading and writing (files, keys,
// the engine) pass unchanged. Records copied before a failure stay copied.
// The caller holds the engine lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqr {

class I_Field;
class I_Value;

// Whether fields of the type keep a byte stream per record.
bool IsBlobLikeType(uint32_t type);

// The bytes a value gives to a field's data: a binary value its bytes, any
// other value its text in the default 8-bit encoding, which is what the way
// back parses.
std::string DataBytesOf(I_Value const& value);

// Writes the value as the data of the BLOB-like field's current record:
// NULL (also no value) makes it NULL (xConstraintError
// ERR_CONSTRAINT_NOT_NULL_VIOLATION for a field that is not nullable), any
// other value its bytes as above.
void WriteCurrentData(I_Field& target, I_Value const* value);

// Writes the data of the source's current record as the data of the
// target's current record; both fields are BLOB-like.
void CopyCurrentData(I_Field& target, I_Field& source);

// Loads record `recID` into the BLOB-like field and reads its whole data
// into `buffer` (which only grows), their byte count into `size`; false,
// with nothing read, when the record's value is NULL.
bool ReadRecordData(I_Field& field, uint32_t recID, std::vector<char>& buffer, uint32_t& size);

// Copies every record of the source's table, from 1 to its physical record
// count. Records that do not exist get NULL. A value given to an ObjectPtr
// target that names no record of its target table becomes NULL; data never
// become a pointer. Values go into data as their text (raw bytes for binary
// values) and data into values as 8-bit text that the target parses.
void CopyFieldValues(I_Field& target, I_Field& source);

// Makes every record's value of the field NULL; an indexed field's index
// follows.
void SetFieldValuesNull(I_Field& field);

// Writes one value (converted to the field's type) as the value of each
// record of the list that exists; an index that exists follows each record.
void WriteFieldValue(I_Field& field, std::vector<uint32_t> const& records, I_Value const& value);

}  // namespace tqr
