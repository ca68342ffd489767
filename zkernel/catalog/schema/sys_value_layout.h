// The bytes of one value of a system-table column, as the table stores it.
//
//   Long       4 bytes, two's complement, in the volume's byte order.
//   Byte       1 byte, 0 to 255.
//   ObjectPtr  4 bytes, the RecID pointed to (0: none), unsigned, in the
//              volume's byte order.
//   VarChar    the UTF-16 code units of the text, 2 bytes each, no length,
//   Text       terminator or byte-order mark (the field keeps the length);
//              big-endian under the storage encoding "UTF-16BE", else in the
//              machine's order ("UTF-16"). A VarChar holds at most its
//              maximal length in code units. A null text has no bytes.
//
// The storage encoding is "UTF-16BE" when the database's first volume needs
// byte swapping, else "UTF-16"; so on a little-endian machine the text
// follows the volume's byte order, and on a big-endian machine it is always
// big-endian.
//
// Attribute values are text: strings as they are; integers as decimal
// digits with a leading "-" when negative, no "+", no leading zeros;
// booleans as "0" and "1".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zkernel/catalog/schema/sys_table.h"

namespace tqr {

struct SysByteOrder {
  bool numbersBigEndian;
  bool textBigEndian;
};

char16_t const* SystemTableEncoding(bool needSwap);
SysByteOrder SysByteOrderFor(bool needSwap, bool machineBigEndian);

// Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER for a value the
// column cannot hold (out of range, too long, null where none is allowed).
std::optional<std::vector<uint8_t>> EncodeSysValue(SysColumn const& column, SysValue const& value,
                                                   SysByteOrder order);
// Throws xInternalError ERR_INTERNAL_DATA_CORRUPTED for bytes that are no
// value of the column.
SysValue DecodeSysValue(SysColumn const& column, std::optional<std::span<uint8_t const>> bytes,
                        SysByteOrder order);

}  // namespace tqr
