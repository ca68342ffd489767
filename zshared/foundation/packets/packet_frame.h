// The frame around a packet's parameters and the compressed envelope that may
// wrap a whole packet. Every field is big-endian.
//
// Packet (total length L = 30 + B):
//   offset  size  field
//   0       4     magic 0xF2F2F2F2
//   4       4     total length L, magic through trailer
//   8       2     protocol version
//   10      4     receiver id (0 in a reply)
//   14      4     method id
//   18      2     reserved: written as 0, kept but not interpreted on receipt
//   20      2     parameter count (a composite counts once)
//   22      4     body length B
//   26      B     body: the parameters (wire_format.h)
//   26 + B  4     trailer 0xF4F4F4F4
//
// Envelope (envelope length E = K + 20):
//   0       4     magic 0xF5F5F5F5
//   4       4     envelope length E, magic through envelope trailer
//   8       4     plain length P: the total length L of the packet inside
//   12      4     packed length K
//   16      K     the whole packet, magic to trailer, as one zlib stream
//   16 + K  4     envelope trailer 0xF6F6F6F6
#pragma once

#include <cstddef>
#include <cstdint>

namespace tqr::wire {

inline constexpr uint32_t kPacketMagic = 0xF2F2F2F2;
inline constexpr uint32_t kPacketTrailer = 0xF4F4F4F4;
inline constexpr uint32_t kEnvelopeMagic = 0xF5F5F5F5;
inline constexpr uint32_t kEnvelopeTrailer = 0xF6F6F6F6;
inline constexpr size_t kPacketHeaderBytes = 26;
inline constexpr size_t kPacketTrailerBytes = 4;
inline constexpr uint32_t kPacketOverhead = 30;
inline constexpr size_t kEnvelopeHeaderBytes = 16;
inline constexpr uint32_t kEnvelopeOverhead = 20;
// Packets longer than this travel in an envelope when the sender can compress.
inline constexpr uint32_t kEnvelopeThreshold = 1024;
// zlib expands at most about 1032 to 1: a plain length above this many times
// the packed length cannot be honest.
inline constexpr uint64_t kMaxInflateRatio = 1032;

// The version of every packet of a file transfer.
inline constexpr uint16_t kFileTransferVersion = 0x300;
// The first version whose value header carries the compare type.
inline constexpr uint16_t kVersionWithCompareType = 0x369;

struct PacketHeader {
  uint32_t totalLength = 0;
  uint16_t version = 0;
  uint32_t receiverId = 0;
  uint32_t methodId = 0;
  uint16_t reserved = 0;
  uint16_t paramCount = 0;
  uint32_t bodyLength = 0;
};

struct EnvelopeHeader {
  uint32_t envelopeLength = 0;
  uint32_t plainLength = 0;
  uint32_t packedLength = 0;
};

// 0x300, 0x310, 0x352, 0x360 to 0x369, 0x370 to 0x379 and 0x380.
bool IsAcceptedVersion(uint16_t version);

// Writes the 26 header bytes, magic included.
void StorePacketHeader(const PacketHeader& header, uint8_t* out);
// Reads the fields of a header whose magic the caller has checked.
PacketHeader LoadPacketHeader(const uint8_t* in);
// Refuses a header that no honest sender writes: a version outside the
// accepted set (ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION), a total
// length below 30 or above maxTotal, or a body length other than L - 30
// (ERR_CONNECTION_BROKEN_RECEIVED_PACKET).
void CheckPacketHeader(const PacketHeader& header, uint32_t maxTotal);

// Writes the 16 envelope header bytes, magic included.
void StoreEnvelopeHeader(const EnvelopeHeader& header, uint8_t* out);
EnvelopeHeader LoadEnvelopeHeader(const uint8_t* in);
// Refuses an envelope whose lengths disagree (E != K + 20), whose plain length
// is below 30 or above maxPlain, or whose plain length is more than zlib can
// make of K bytes (ERR_CONNECTION_BROKEN_RECEIVED_PACKET).
void CheckEnvelopeHeader(const EnvelopeHeader& header, uint32_t maxPlain);

// A big-endian u32 at in.
uint32_t LoadWord(const uint8_t* in);

}  // namespace tqr::wire
