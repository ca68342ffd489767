// A table's records to and from delimited text: the kernel's text exporter
// and importer, which the tables' Export and Import run (exchange kind 0;
// the other kinds have no exporter or importer yet and are refused).
//
// The text, as the exporter writes it and the importer reads it:
//   signature   EF BB BF for UTF-8 (also for an empty encoding name), FF FE
//               for UTF-16 (little-endian code units); the importer also
//               takes FE FF (big-endian) and a file without a signature, read
//               in the encoding the "Encoding" property names (empty: UTF-8).
//   header      when "HasColumnHeader" is set: every field name between
//               double quotes, joined by the field delimiter, then the record
//               delimiter. The importer skips the first line.
//   record      one line per record: its values in field order joined by the
//               field delimiter (default ","), then the record delimiter
//               (default CR LF; the importer's default is LF, and there a
//               CR LF counts as one delimiter too).
//   value       NULL: nothing; the importer leaves an empty place blank
//               (NULL for a nullable field) and reads the unquoted text NULL
//               as NULL.
//               A text field (String, VarChar, Text), and any value whose
//               text is empty, reads NULL, or holds a double quote, a CR, a
//               LF or the first unit of a delimiter: between double quotes,
//               a double quote inside written as \" or, where \" would
//               stand before a delimiter, as "". A backslash, a double quote
//               and a delimiter in a row have no written form: the export
//               fails.
//               A binary field (FixedBinary, VarBinary, BLOB, Picture,
//               Sound, Movie): its bytes as two lowercase hex digits each
//               (the importer takes either case).
//               Any other value: its text form as it is.
// The importer reads a quoted value as the exporter writes it: "" and \" are
// one double quote, except that \" before a delimiter is a backslash and the
// closing quote; after the closing quote, text up to the delimiter is
// ordinary. An unquoted double quote is ordinary. A value keeps at most
// kMaxImportValueLength UTF-16 units; its line fails beyond that.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The exchange kind of delimited text.
inline constexpr uint32_t kExchangeText = 0;
// The longest delimiter, in UTF-16 units.
inline constexpr uint32_t kMaxDelimiterLength = 32;
inline constexpr uint32_t kMaxImportValueLength = 65534;

// Writes every record of a table, from its first to its last, after the
// signature and the header. The table is left on its last record.
class Exporter_Text {
 public:
  // Reads "FieldDelimiter", "RecordDelimiter", "Encoding" and
  // "HasColumnHeader" (properties may be null). A delimiter longer than
  // kMaxDelimiterLength, holding a double quote, or equal to the other one is
  // refused (ERR_INTERNAL_INVALID_PARAMETER); an encoding other than UTF-8
  // and UTF-16 too (ERR_FEATURE_NOT_SUPPORTED).
  Exporter_Text(I_Table& table, I_PropertyContainer const* properties);
  // Writes into the empty file from its start; answers the number of records
  // written. A text value the format cannot hold (a backslash, a double
  // quote and a delimiter in a row) fails the export with
  // ERR_FIELD_VALUE_NOT_CONVERTED naming the field.
  uint32_t Run(I_File& file);

 private:
  class Impl;
  I_Table& mTable;
  String mFieldDelimiter;
  String mRecordDelimiter;
  bool mUtf16 = false;
  bool mHeader = false;
};

// Adds one record per line of the text to a table. A value that its field
// refuses, or a record the table refuses, fails its line: the line number
// (counting the header line, from 0) is kept and, while the warnings mode is
// on, a warning says why; the next line goes on. Errors of the file and
// damaged text (bytes that are not text of the encoding) end the import with
// the records added so far kept.
class Importer_Text {
 public:
  // Reads "MaxRecordsToImport" (0 or negative: no limit) and the options of
  // the exporter; the same refusals.
  Importer_Text(I_Table& table, I_PropertyContainer const* properties);
  // Reads the open file from its start; answers the number of records added.
  uint32_t Run(I_File& file);
  std::vector<uint32_t> const& get_FailedLines() const { return mFailedLines; }
  std::vector<uint32_t> const& get_AddedRecords() const { return mAdded; }

 private:
  class Reader;
  I_Table& mTable;
  String mFieldDelimiter;
  String mRecordDelimiter;
  bool mDefaultRecordDelimiter = true;
  // 0: from the signature, else UTF-8; 1 UTF-8; 2 UTF-16 little-endian; 3 big-endian.
  int mEncoding = 0;
  bool mHeader = false;
  uint32_t mMaxRecords = 0;
  std::vector<uint32_t> mFailedLines;
  std::vector<uint32_t> mAdded;
};

// The table's records to a new file at the location (an existing file is
// replaced); answers the number of records written. Kinds other than
// kExchangeText: ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT with the kind.
uint32_t ExportTable(I_Table& table, smart_ptr<I_Location> const& location, uint32_t kind,
                     I_PropertyContainer const* properties);
// The file at the location into the table; the same refusals. The importer's
// failed lines go to `failedLines` when given.
uint32_t ImportTable(I_Table& table, smart_ptr<I_Location> const& location, uint32_t kind,
                     I_PropertyContainer const* properties, std::vector<uint32_t>* failedLines = nullptr);

}  // namespace tqr
