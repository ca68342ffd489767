// Delimited text, as the text exporter writes it and the text importer reads
// it, and the options both take.
//
//   encoding    "Encoding" names it. Empty, "UTF-8" and "UTF8" are UTF-8;
//               "UTF-16", "UTF16", "UTF-16LE" and "UTF16LE" little-endian
//               UTF-16; "UTF-16BE" and "UTF16BE" big-endian UTF-16 (names
//               compared ignoring case). Any other name is an encoding of the
//               Unicode library (ISO-8859-1, windows-1252, Shift_JIS,
//               GB18030, ...); an unknown name is refused with
//               ERR_INVALID_CHARACTER_SET before anything is written or read.
//               A character the encoding has no form for fails the export
//               (ERR_FIELD_VALUE_NOT_CONVERTED naming the field and the line);
//               bytes that are no text of the encoding end the import
//               (ERR_INTERNAL_DATA_CORRUPTED naming the line and the byte
//               position). Nothing is ever replaced by a substitute.
//   signature   EF BB BF for UTF-8, FF FE for little-endian UTF-16; none for
//               big-endian UTF-16 and for the other encodings (those whose
//               converter writes its own, as UTF-32, keep it). The importer
//               reads a file that begins with a Unicode signature in the
//               encoding the signature names, whatever "Encoding" says;
//               without one, in the encoding "Encoding" names.
//   header      when "HasColumnHeader" is set: every field name between
//               double quotes, joined by the field delimiter, then the record
//               delimiter. The importer skips the first line.
//   record      one line per record: its values in field order joined by the
//               field delimiter (default ","), then the record delimiter
//               (default CR LF; the importer's default is LF, and there a
//               CR LF counts as one delimiter too). The exporter refuses
//               delimiters of which one begins the other (where the importer
//               takes the longer). The importer takes a last line without a
//               record delimiter as a line like the others; an empty end
//               after the last record delimiter adds nothing.
//   value       NULL: nothing; the importer leaves an empty place blank
//               (NULL for a nullable field) and reads the unquoted text NULL
//               as NULL.
//               A text field (String, VarChar, Text), and any value whose
//               text is empty, reads NULL, or holds a double quote, a CR, a
//               LF or the first unit of a delimiter: between double quotes,
//               a double quote inside written as \" or, where the text
//               written after it begins with a delimiter (or, while
//               "RecordDelimiter" is not given, with the LF or CR LF the
//               importer then takes too), as "". A backslash before such a
//               double quote has no written form: the export fails.
//               A binary field (FixedBinary, VarBinary, BLOB, Picture,
//               Sound, Movie, JSONB, Variant, Array): its bytes as two
//               lowercase hex digits each (the importer takes either case);
//               a Variant's bytes are its payload's type code and binary
//               form, an Array's its stored form, which the importer
//               refuses when they make no payload or no array of the
//               field's items and size.
//               Any other value: its text form as it is.
// The importer reads a quoted value as the exporter writes it: "" and \" are
// one double quote, except that \" before a delimiter is a backslash and the
// closing quote; after the closing quote, text up to the delimiter is
// ordinary. An unquoted double quote is ordinary. A value keeps at most
// kMaxImportValueLength UTF-16 units, a value of a binary field at most
// kMaxImportBinaryBytes bytes (twice as many hex digits); its line fails
// beyond that.
// Line numbers, in warnings and errors, count the lines of the file from 0,
// the header line included.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;

// The exchange kind of delimited text.
inline constexpr uint32_t kExchangeText = 0;
// The longest delimiter, in UTF-16 units.
inline constexpr uint32_t kMaxDelimiterLength = 32;
inline constexpr uint32_t kMaxImportValueLength = 65534;
// The largest binary value the importer takes: 16 MiB.
inline constexpr uint32_t kMaxImportBinaryBytes = 16u << 20;

// The options of the text exchange, read from a property container.
struct TextOptions {
  String mFieldDelimiter;
  String mRecordDelimiter;
  // False when "RecordDelimiter" was not given: the importer then also takes CR LF.
  bool mRecordDelimiterGiven = false;
  String mEncoding;
  bool mHeader = false;
  // "MaxRecordsToImport": -1 for none (0 and negative values too).
  int32_t mMaxRecords = -1;
};

// "FieldDelimiter" (empty or absent: ","), "RecordDelimiter" (absent: CR LF
// for writing and LF for reading; empty: LF), "Encoding", "HasColumnHeader"
// and "MaxRecordsToImport"; the properties may be null. A delimiter longer
// than kMaxDelimiterLength, holding a double quote, or equal to the other one
// is refused (ERR_INTERNAL_INVALID_PARAMETER).
TextOptions ReadTextOptions(I_PropertyContainer const* properties, bool forWriting);

// String, VarChar and Text: always quoted.
bool IsTextField(uint32_t type);
// The kinds whose values are bytes, written as hex digits.
bool IsBinaryField(uint32_t type);
// The field's bytes as hex digits; false for NULL.
bool BinaryText(I_Field& field, std::u16string& text);
// Hex digits back into the field's bytes (through `value`, the field's value
// for update, or its BLOB face); ERR_FIELD_VALUE_NOT_CONVERTED for anything
// else.
void PutBinaryText(I_Field& field, I_Value& value, std::u16string const& text);

}  // namespace tqr
