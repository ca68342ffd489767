// The full-text side of the database format: a database of format 0x310
// keeps its full-text data in the older form, which only an installed
// full-text engine can bring to the form of 0x320, the current format. The
// conversion runs in place the first time such a database is opened, or used
// for full-text work, with an engine installed and the volume writable; it
// rebuilds every full-text index of every table and then marks the database
// 0x320. Without an engine the database stays 0x310, unchanged, for a later
// open with one. Formats below 0x310 hold no such data: they are only raised
// to 0x320 when a table starts using full-text indexes.
#pragma once

#include <cstdint>

namespace tqr {

class I_DatabaseEx;
class I_TableEx;

inline constexpr uint16_t kFtsOlderFormatVersion = 0x310;
inline constexpr uint16_t kFtsCurrentFormatVersion = 0x320;

// Converts when needed, else does nothing; the conversion's errors pass,
// with the database still at 0x310. A call made on the same thread from
// inside a conversion returns at once.
void ConvertFtsFormat_31_32(I_DatabaseEx& database);
// Converts the table's database when needed, then raises its format to
// 0x320 at least and writes the header at once.
void StampFtsFormatVersion(I_TableEx& table);

}  // namespace tqr
