// What an open makes of the format version in the database header (the
// 16-bit field at byte 6 of the header, whose layout is stated in
// zkernel/storage/header/database_header.h), and the conversions of an older file.
//
// The current version is 800. A newer file is never opened, nor a header
// that says less than 512, the first format that kept one. An older file is
// converted once, by the open that meets it, and only by an open that may
// write: a read-only open would read it in the wrong layout. The steps run
// in this order, each for the versions its condition names:
//   624        the stored IDs of user types, and the fields' references to
//              them, count one higher (RenumberPropertyValues), before the
//              schema is read; the header then says 625, so that a later
//              failure never renumbers twice;
//   to 591     the chains of the schema's long texts ("TextValue" of
//              "sysItem") were kept clear in a database whose structure is
//              encrypted: they are enciphered before the schema is read;
//              the schema is read with the storage in its conversion mode
//              (the columns leave alone the files their current layout has
//              and the older one lacks); the VarBinary columns leave their
//              fixed items for the current VarChar file;
//   then, by exact version, each falling through to the next:
//   512        the VarChar columns of more than 1022 characters leave their
//              older page file for the current VarChar file
//              (varchar_conversion.h); more than 2044 is refused;
//   560        the Boolean columns of one byte per record become files of
//              bits;
//   576        in an encrypted database the BLOB-like columns kept their
//              segment numbers enciphered and their chains clear: now the
//              chains are enciphered and the numbers clear (ZBlob::
//              ReencryptForUpgrade); a BLOB-like column that needs a key of
//              its own or its table's in a database that is not encrypted
//              is an encryption error; a FixedBinary column whose items are
//              two bytes longer than now drops the two bytes that ended
//              each item (ZFixedBinary::ConvertOlderItems, where the older
//              item is stated); one whose file's length fits both item
//              sizes refuses the file rather than be read by a guess, and
//              one whose length fits neither is damaged;
//   592        the binary links copy their older indexes into their columns;
//   below 624  the catalogue row of Kind -7 in "sysItemDescription" takes
//              the ColumnName "Type" (RenameTypeDescription);
//   below 768  every segment chain takes the current segment-header layout
//              (RelinkSegmentChains);
//   below 800  the full-text indexes of a 784 file (0x310) are rebuilt by
//              the installed full-text engine (ConvertFtsFormat_31_32); the
//              indexes are made anew; then the header says 800. A 784 file
//              opened without an engine keeps its version, so that an open
//              with one converts it.
// Every column of a file before 593 is checked before the first changes;
// the files then convert between two flushes, so that the journal brings
// back the old file after a crash, or at once when the open fails, and the
// header says 593 only after the flush that ends them. The steps from 593
// on are the same again when repeated.
#pragma once

#include <cstdint>

namespace tqr {

class SegmentFile;
class SysItem;
class SysItemDescription;

// The first format with a database header: older files are not read.
inline constexpr uint16_t kFirstHeaderedFormat = 512;
// What the header says once the columns and links of an older file are
// converted: the steps of the later formats are still to run.
inline constexpr uint16_t kOldestConvertedFormat = 593;
// The last format whose VarBinary columns keep fixed items.
inline constexpr uint16_t kLastFixedItemFormat = 591;
// The format whose long VarChar columns are older page files.
inline constexpr uint16_t kVarCharPagesFormat = 512;
// The last format whose Boolean columns keep a byte per record.
inline constexpr uint16_t kBooleanBytesFormat = 560;
// The last format whose BLOB-like columns keep their older files.
inline constexpr uint16_t kBlobFilesFormat = 576;
// The last format whose binary links keep indexes for their columns.
inline constexpr uint16_t kLinkIndexesFormat = 592;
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

// Throws xDBError ERR_DB_VERSION ("Database version is "%S". But the current
// version is "%S".") for a version newer than the current one, for one
// older than kFirstHeaderedFormat, and for any other older one when
// `readOnly`.
EFormatStep CheckFormatVersion(uint16_t version, bool readOnly);

// The conversions a file of an older version takes, by the conditions
// above; none for the current version.
struct FormatSteps {
  bool mRenumberTypes = false;
  // Encrypted schema texts, the conversion mode and the VarBinary columns.
  bool mFixedItems = false;
  bool mLongVarChars = false;
  bool mBooleanBytes = false;
  // The BLOB-like and FixedBinary columns.
  bool mBlobFiles = false;
  bool mLinkIndexes = false;
  bool mRenameTypeRow = false;
  bool mRelinkChains = false;
  // The full-text data, the indexes and the header's version.
  bool mMakeCurrent = false;

  // Columns or links of a file before 593.
  bool get_ConvertsColumns() const { return mFixedItems || mLinkIndexes; }
};
FormatSteps StepsOf(uint16_t version);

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
