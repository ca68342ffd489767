// The conversion of VarChar and VarBinary columns kept in the layouts of the
// formats before 593 into the current VarChar file (var_char_file.h), run
// once by the format upgrade of the database.
//
// The records go into a new pair of files (the VarChar file and its ref
// file, made under field id 0xFFFF), which take the column's place only
// once every record is in them; the old files are dropped then. The whole
// conversion runs between two flushes of the database, so the rollback
// journal brings back the old files after a crash at any point of it.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/storage/files/logical_file.h"

namespace tqr {

class ZVarBinary;
class ZVarChar;

// Receives record `recID` (from 1) with its bytes.
using OldRecordSink = std::function<void(uint32_t recID, char const* bytes, uint32_t length)>;

// The older VarChar file, every number in the file's byte order:
//   0       4096  header, not read
//   4096 + (p - 1) x 8192   physical page p (from 1), 8192 bytes
//   4092 + 4k     u32, inside physical page 1: the physical page of logical
//                 page k (k from 1); the first 0 ends the list
// A data page (c = its record count):
//   8190          u16 c
//   8188 - 2i     u16 boundary b[i], i = 0..c, rising; record i (from 1)
//                 is the bytes b[i - 1] .. b[i] - 1 of the page
// Records are numbered in logical page order and in order within a page.
// A record longer than `maxRecordBytes`, a page outside the file or in the
// inventory's place, boundaries that fall or overlap their table, or a full
// inventory (whose continuation the layout does not give) throw
// xInternalError ERR_INTERNAL_VARCHAR_CORRUPTED before the sink sees a
// record of that page. Answers the number of records.
uint32_t ReadOldVarCharRecords(I_LogicalFile& file, uint32_t maxRecordBytes, OldRecordSink const& sink);

// The older VarBinary column: items of maxLength + 2 bytes from offset 0,
// item k (from 1) at (k - 1) x (maxLength + 2):
//   0   2          u16 length L, in the file's byte order
//   2   maxLength  the value's bytes, of which the first L count
// The walk runs while an item's offset + 2 lies before the file's end; an
// item whose L is above maxLength, or whose bytes run past the file's end,
// throws xInternalError ERR_INTERNAL_VARCHAR_CORRUPTED. Answers the number
// of items.
uint32_t ReadOldVarBinaryItems(I_LogicalFile& file, uint32_t maxLength, OldRecordSink const& sink);

// The field's column, in the older VarChar layout, rewritten into a new
// VarChar file that then becomes the column's.
void ConvertVarCharFile(ZVarChar& field);

// The field's column, in the older fixed-item layout, rewritten into a new
// VarChar file that then becomes the column's.
void ConvertVarBinaryStorage(ZVarBinary& field);

}  // namespace tqr
