// Fuzz entry of the receivers of files in chunks, shared by the libFuzzer
// target and the test that runs it over hostile seeds. Byte 0 picks the form
// (bit 1: the one with the opening exchange, else the plain one), gives the
// line a compressor (bit 0), takes the rest as the wire as it stands (bit 2)
// or else as packets to frame (bit 3: each in an envelope). A framed packet
// is a record of the rest: one byte whose low two bits pick the method (a
// chunk, ready, failure, or the method in its upper bits) and whose bit 7
// leaves the parameters out, the chunk length (u32) and the bytes still to
// come (u64), both little-endian, then a u16 count of the bytes that follow
// as the chunk's bytes. The file is received at `path`. Returns 0 when the
// receiver ended with a file that it reports complete or with none at all,
// 1 when a failed transfer leaves a file behind or a complete one has none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "fuzz/support/fuzz_inputs.h"
#include "fuzz/support/memory_wire.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/transfer/file_transfer.h"
#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/packets/packet_frame.h"

namespace tqr::fuzz {

inline uint64_t LittleEndian(uint8_t const* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// The records of the rest as transfer packets onto the wire.
inline void FrameTransferPackets(uint8_t const* data, size_t size, bool enveloped, MemoryWire& wire) {
  constexpr size_t kRecordHead = 1 + 4 + 8 + 2;
  smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 8192));
  for (int count = 0; size >= kRecordHead && count < 64; ++count) {
    uint8_t const select = data[0];
    auto const n = static_cast<uint32_t>(LittleEndian(data + 1, 4));
    uint64_t const rest = LittleEndian(data + 5, 8);
    size_t const length = std::min<size_t>(LittleEndian(data + 13, 2), size - kRecordHead);
    uint8_t const* bytes = data + kRecordHead;
    data += kRecordHead + length;
    size -= kRecordHead + length;
    uint32_t const methods[3] = {kMethodFileChunk, kMethodReply, kMethodTransferFailed};
    uint32_t const method = (select & 3) < 3 ? methods[select & 3] : (select & 0x7F) >> 2;
    PacketSnd packet(&wire, nullptr, enveloped ? compressor.get() : nullptr);
    packet.Begin(0, method, wire::kFileTransferVersion);
    if (!(select & 0x80)) {
      packet.put_ULongParam(n);
      packet.put_ULLongParam(rest);
      if (length) packet.put_BinaryParam(bytes, static_cast<uint32_t>(length));
    }
    packet.Send();
  }
}

inline int FuzzFileTransfer(uint8_t const* data, size_t size, char const* path) {
  UseKernelStringsOnce();
  if (size == 0) return 0;
  uint8_t const mode = data[0];
  smart_ptr<MemoryWire> in((mode & 4) ? new MemoryWire(std::vector<uint8_t>(data + 1, data + size))
                                      : new MemoryWire());
  smart_ptr<MemoryWire> out(new MemoryWire());
  if (!(mode & 4)) FrameTransferPackets(data + 1, size - 1, (mode & 8) != 0, *in);
  smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 8192));
  TransferLine const line{in.get(), out.get(), (mode & 1) ? compressor.get() : nullptr, false};

  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  smart_ptr<I_Location> const location(CreateDiskLocation(path));
  bool complete = false;
  try {
    complete =
        (mode & 2) ? ReceiveFileByPackets(line, location.get()) : ReceiveFileChunks(line, location.get());
  } catch (xException const&) {  // the stream or a packet broke: the receiver passes it on
  }
  bool const left = std::filesystem::exists(path, ignored);
  std::filesystem::remove(path, ignored);
  return complete == left ? 0 : 1;
}

}  // namespace tqr::fuzz
