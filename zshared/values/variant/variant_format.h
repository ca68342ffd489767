// Byte layouts of a Variant:
//   bytes:   payload type code as a variable-length integer, then the
//            payload's binary representation; no bytes: no payload
//   packet:  byte 1 = no payload; else byte 0, uint32 type code, uint32 k,
//            then k bytes: the binary representation, or for a text sent to
//            or from an 8-bit peer a uint32 byte count (machine order) and
//            the text in the peer's encoding. The whole is one parameter.
#pragma once

#include <cstdint>

namespace tqr::variantformat {

inline constexpr uint8_t kNoPayload = 1;
inline constexpr uint8_t kPayload = 0;
inline constexpr uint32_t kTextCountBytes = 4;

inline bool IsPeerText(uint32_t code) {
  return code == 19 || code == 20 || code == 24;
}

}  // namespace tqr::variantformat
