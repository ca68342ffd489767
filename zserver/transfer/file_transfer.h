// Files too large for one packet travel in chunks, each in a packet of its
// own answered by the other side, outside the normal request and reply.
// Every packet of a transfer goes to receiver 0 with version 0x300:
//
//   method 15  chunk:    u32 chunk length n (at most 102400), u64 bytes still
//                        to come after this chunk, then the n bytes
//   method 79  ready, or chunk received (no parameters)
//   method 87  failure: the transfer ends (no parameters)
//   method 69  failure of the plain form's receiver (no parameters)
//
// The sender starts with min(length, 102400) and goes on with min(rest,
// 102400); an empty file is one chunk of length 0 with 0 to come. The plain
// form starts with the first chunk; the other opens with an exchange: the
// sender answers 79 when it could open the file (87 otherwise), the receiver
// answers 79 after creating it. A receiver that fails removes the part of the
// file it wrote.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Compressor;
class I_File;
class I_IStream;
class I_Location;
class I_OStream;

inline constexpr uint32_t kFileChunkBytes = 102400;
inline constexpr uint32_t kMethodFileChunk = 15;
inline constexpr uint32_t kMethodReply = 79;
inline constexpr uint32_t kMethodTransferFailed = 87;
inline constexpr uint32_t kMethodError = 69;

// The connection a transfer runs over: its streams and compressor; outgoing
// packets are compressed unless noCompression is set.
struct TransferLine {
  I_IStream* in = nullptr;
  I_OStream* out = nullptr;
  I_Compressor* compressor = nullptr;
  bool noCompression = false;
};

// Plain form. The sender answers true when every chunk was acknowledged; the
// receiver answers true, or sends 69 and lets the exception pass on.
bool SendFileChunks(const TransferLine& line, I_Location* location);
bool ReceiveFileChunks(const TransferLine& line, I_Location* location);

// The form with the opening exchange; false when the peer or the file failed.
bool SendFileByPackets(const TransferLine& line, I_Location* location);
bool ReceiveFileByPackets(const TransferLine& line, I_Location* location);

// The two halves of the opening exchange: the opened or created file, or none.
smart_ptr<I_File> OpenFileForSending(const TransferLine& line, I_Location* location);
smart_ptr<I_File> CreateFileForReceiving(const TransferLine& line, I_Location* location);

}  // namespace tqr
