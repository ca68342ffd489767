// What an open makes of the format version in the database header (the
// 16-bit field at byte 6 of the header, whose layout is stated in
// zkernel/header/database_header.h), and the conversions of an older file.
//
// The current version is 800. A newer file is never opened. An older file is
// converted once, by the open that meets it, and only by an open that may
// write: a read-only open would read it in the wrong layout. This kernel
// converts the files from version 593 on:
//   below 624  the catalogue row of Kind -7 in "sysItemDescription" takes
//              the ColumnName "Type" (RenameTypeDescription), which is the
//              same again when repeated;
//   624        the stored IDs of user types, and the fields' references to
//              them, count one higher (RenumberPropertyValues); the header
//              then says 625, so that a later failure never renumbers twice;
//   below 768  every segment chain takes the current segment-header layout
//              (RelinkSegmentChains), which is the same again when repeated;
//   below 800  the full-text indexes of a 784 file (0x310) are rebuilt by
//              the installed full-text engine (ConvertFtsFormat_31_32); the
//              indexes are made anew; then the header says 800. A 784 file
//              opened without an engine keeps its version, so that an open
//              with one converts it.
// Files of the older formats 512, 560, 576 and 592 first have their columns
// and binary links brought to the layout of 593, by exact version, each
// falling through to the next:
//   512  the VarChar columns of more than 1022 characters leave their older
//        page file for the current VarChar file (varchar_conversion.h);
//   560  the Boolean columns of one byte per record become files of bits;
//   576  a FixedBinary column whose items are two bytes longer than its
//        values, and an encrypted database, are refused (their older
//        layouts are not known here); a BLOB-like column that needs a key
//        in a database that is not encrypted is an encryption error;
//   592  the binary links copy their older indexes into their columns;
// and below 592 the VarBinary columns leave their fixed items for the
// current VarChar file. Every column is checked before the first changes;
// the columns then convert between two flushes, so that the journal brings
// back the old file after a crash, or at once when the open fails, and the
// header says 593 only after the flush that ends them. Other versions below
// 593 are refused.
#pragma once

#include <array>
#include <cstdint>

namespace tqr {

class SegmentFile;
class SysItem;
class SysItemDescription;

inline constexpr uint16_t kOldestConvertedFormat = 593;
// The formats before it that are converted, each in its own steps.
inline constexpr std::array<uint16_t, 4> kOlderFormats{512, 560, 576, 592};
// The oldest format whose VarBinary columns are VarChar files.
inline constexpr uint16_t kFirstVarBinaryFormat = 592;
// The format whose long VarChar columns are older page files.
inline constexpr uint16_t kVarCharPagesFormat = 512;
// The last format whose Boolean columns keep a byte per record.
inline constexpr uint16_t kBooleanBytesFormat = 560;
// The version whose type IDs count one lower.
inline constexpr uint16_t kLowerTypeNumbersFormat = 624;
// The first version whose catalogue names the row of Kind -7 "Type".
inline constexpr uint16_t kTypeRowNamedFormat = 624;
// A 624 file whose type IDs are renumbered already.
inline constexpr uint16_t kRenumberedFormat = 625;
// The first version whose segment chains are in the current layout.
inline constexpr uint16_t kRelinkedFormat = 768;

enum class EFormatStep : uint8_t {
  // The current layout: the schema is read as it stands.
  kRead,
  // An older layout this kernel converts: read, then brought up to date.
  kConvert,
};

// One of kOlderFormats.
bool IsOlderFormat(uint16_t version);

// Throws xDBError ERR_DB_VERSION ("Database version is "%S". But the current
// version is "%S".") for a version newer than the current one, for one older
// than kOldestConvertedFormat that is not one of kOlderFormats, and for any
// older one when `readOnly`.
EFormatStep CheckFormatVersion(uint16_t version, bool readOnly);

// Every "sysItem" attribute record of the description row of Kind `kindId`
// whose value is a number above 8 takes that number plus one. Nothing when
// the description has no such row. Answers how many changed.
uint32_t RenumberPropertyValues(SysItem& items, int32_t kindId);

// The description row of Kind -7 takes the ColumnName "Type". Answers
// whether it changed: not when the row is missing or named so already.
bool RenameTypeDescription(SysItemDescription& description);

// The older layout kept the chain's last segment in word 8 (byte 32) of
// every segment after the first and 0 in the first one's; the current
// layout keeps it in the first segment's header only (see segment_file.h).
// Every chain that holds a value over more than one segment, and the list
// of deleted segments, is walked and rewritten so. A chain that runs past
// the file or in a circle throws xInternalError ERR_INTERNAL_DATA_CORRUPTED.
void RelinkSegmentChains(SegmentFile& file);

}  // namespace tqr
