// Operands that hold raw bytes, and their byte order.
//
// An operand holds raw bytes when it is a node that answers get_Bytes (the
// hexadecimal literals and the binary, BLOB and picture value nodes), a
// BLOB-like column (whose data are read), a reference to a FixedBinary or
// VarBinary field, directly or at the end of a path of links, or a
// conditional whose results are such operands. Two such operands compare byte for byte: the
// text reading of a comparison would take their bytes for characters, which a collation reorders or ignores
// (zero bytes) and which a field of bytes does not even give as text. An operand of bytes meeting a text
// keeps the text reading.
//
// Order: unsigned bytes over the common length, then the shorter run first;
// no bytes sort before 0x00.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"

namespace tqr {

bool HoldsRawBytes(I_ENode& node);

// Whether the operand holds raw bytes that spell no number: a binary column
// or bound value, read as a number, is 0 whatever its bytes, so that every
// binary would equal 0. A hexadecimal literal spells the number of its digits;
// a scalar subquery of a binary column holds bytes without a number too.
bool HoldsBytesWithoutNumber(I_ENode& node);

// For a node whose arguments are numbers (the arithmetic, the numeric
// functions, SUM and AVG): fails with ERR_CONVERT_NOT_ALLOWED when one of
// them holds bytes without a number, which every row would read as 0.
void RefuseArgumentsOfBytes(I_ENode& node);

// The bytes a read of the operand may have to copy: a field's maximal length;
// 0 for an operand that keeps its bytes itself.
uint32_t RawBytesCapacity(I_ENode& node);

struct ByteRun {
  uint8_t const* mData = nullptr;
  uint32_t mSize = 0;
  bool mIsNull = false;
};

// The operand's bytes for the record. `scratch` holds RawBytesCapacity bytes
// and is aligned for UTF-16 units; the run may point into it or into the
// node, and stays valid until the next read of either.
ByteRun ReadRawBytes(I_ENode& node, uint32_t record, uint8_t* scratch);

// The bytes a node holds itself (get_Bytes) and, unless they are NULL, their
// count, from one read: a subquery's from one run of it. Null for a node that
// holds none.
uint8_t const* ReadHeldBytes(I_ENode& node, uint32_t record, int32_t& count);

// Negative, 0 or positive; neither run may be NULL.
int32_t CompareRawBytes(ByteRun const& left, ByteRun const& right);

}  // namespace tqr
