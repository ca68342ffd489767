// The packet forms of the sets; each set counts as one packet parameter.
// Numbers are big-endian packet fields (put_ULongParam), raw blocks are
// put_BinaryParam bytes.
//   bit set:   kind 1, byte length L (0: nothing follows), L bytes of the bit
//              array as kept in memory, MaxValue (at most 8 * L)
//   array set: kind 2, room R in bytes (0: nothing follows), used length U in
//              bytes (0: nothing follows; U <= R, a multiple of 4), U bytes of
//              ids least significant byte first, the sorted flag (1 byte)
//   row set:   the held set's form, or the single field 0 without a set
// A reader refuses a length that the packet's remaining bytes cannot hold or
// that breaks these bounds with xConnectionError ERR_CONNECTION_BROKEN_RECEIVED_PACKET.
#pragma once

#include <cstdint>

#include "zshared/foundation/errors/exception.h"

namespace tqr::set_wire {

[[noreturn]] inline void ThrowBroken() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}

}  // namespace tqr::set_wire
