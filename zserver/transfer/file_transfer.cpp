#include "zserver/transfer/file_transfer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/packets/packet_frame.h"

namespace tqr {

namespace {

I_Compressor* Outgoing(const TransferLine& line) {
  return line.noCompression ? nullptr : line.compressor;
}

void SendSignal(const TransferLine& line, uint32_t method) {
  PacketSnd packet(line.out, nullptr, Outgoing(line));
  packet.Begin(0, method, wire::kFileTransferVersion);
  packet.Send();
}

void SendChunk(const TransferLine& line, const uint8_t* bytes, uint32_t n, uint64_t rest) {
  PacketSnd packet(line.out, nullptr, Outgoing(line));
  packet.Begin(0, kMethodFileChunk, wire::kFileTransferVersion);
  packet.put_ULongParam(n);
  packet.put_ULLongParam(rest);
  if (n > 0) packet.put_BinaryParam(bytes, n);
  packet.Send();
}

// The method of the peer's next packet.
uint32_t ReadAnswer(const TransferLine& line) {
  PacketRcv packet(line.in, nullptr, line.compressor);
  packet.Read();
  return packet.get_MethodID();
}

// The file's bytes from position at; a file that ends early is a failure.
void ReadChunk(I_File* file, uint64_t at, uint8_t* buffer, uint32_t n) {
  if (n > 0 && file->Read(buffer, at, n) != n)
    throw xConnectionError(ERR_CONNECTION_ERROR, "The file became shorter while it was sent.");
}

// Reads one chunk packet into the file at position at; returns the bytes
// still to come. A packet other than a chunk raises chunkRefused.
struct ChunkRefused {};

uint64_t ReceiveChunk(const TransferLine& line, I_File* file, uint64_t& at, std::vector<uint8_t>& buffer,
                      bool methodChecked) {
  PacketRcv packet(line.in, nullptr, line.compressor);
  packet.Read();
  if (methodChecked && packet.get_MethodID() != kMethodFileChunk) throw ChunkRefused();
  const uint32_t n = packet.get_ULongParam();
  const uint64_t rest = packet.get_ULLongParam();
  if (n > kFileChunkBytes || n > packet.get_RemainingBytes())
    throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
  if (n > 0) {
    packet.get_BinaryParam(buffer.data(), n);
    file->Write(buffer.data(), at, n);
    at += n;
  }
  return rest;
}

// Closes the file and, unless the transfer completed, removes what of it
// was written: a partial file must not pass for the whole.
class StReceivedFile {
 public:
  StReceivedFile(smart_ptr<I_File> file, I_Location* location)
      : mFile(std::move(file)), mLocation(location) {}
  ~StReceivedFile() {
    // A destructor cannot report: the transfer's own outcome is what counts.
    try {
      if (mFile->get_IsOpen()) mFile->Close();
      if (!mComplete) {
        std::error_code ignored;
        std::filesystem::remove(NativePath(mLocation->get_Path()), ignored);
      }
    } catch (const xException&) {
    }
  }
  StReceivedFile(const StReceivedFile&) = delete;
  StReceivedFile& operator=(const StReceivedFile&) = delete;
  I_File* get() const { return mFile.get(); }
  void Complete() { mComplete = true; }

 private:
  smart_ptr<I_File> mFile;
  I_Location* mLocation;
  bool mComplete = false;
};

struct StSentFile {
  explicit StSentFile(smart_ptr<I_File> file) : mFile(std::move(file)) {}
  ~StSentFile() {
    try {
      if (mFile && mFile->get_IsOpen()) mFile->Close();
    } catch (const xException&) {
      // Closing a file opened for reading loses nothing.
    }
  }
  StSentFile(const StSentFile&) = delete;
  StSentFile& operator=(const StSentFile&) = delete;
  smart_ptr<I_File> mFile;
};

}  // namespace

bool SendFileChunks(const TransferLine& line, I_Location* location) {
  StSentFile sent{smart_ptr<I_File>(CreateFile(smart_ptr<I_Location>(location)))};
  I_File* file = sent.mFile.get();
  file->Open();
  uint64_t rest = file->get_Length();
  std::vector<uint8_t> buffer(kFileChunkBytes);
  uint64_t at = 0;
  for (;;) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(rest, kFileChunkBytes));
    rest -= n;
    ReadChunk(file, at, buffer.data(), n);
    SendChunk(line, buffer.data(), n, rest);
    if (ReadAnswer(line) != kMethodReply) return false;
    if (rest == 0) return true;
    at += n;
  }
}

bool ReceiveFileChunks(const TransferLine& line, I_Location* location) {
  try {
    smart_ptr<I_File> made(CreateFile(smart_ptr<I_Location>(location)));
    made->Create();
    StReceivedFile received(made, location);
    std::vector<uint8_t> buffer(kFileChunkBytes);
    uint64_t at = 0;
    for (;;) {
      const uint64_t rest = ReceiveChunk(line, received.get(), at, buffer, false);
      SendSignal(line, kMethodReply);
      if (rest == 0) break;
    }
    received.Complete();
    return true;
  } catch (const xException&) {
    try {
      SendSignal(line, kMethodError);
    } catch (const xException&) {
      // The peer may be gone: the first failure is the one to report.
    }
    throw;
  }
}

smart_ptr<I_File> OpenFileForSending(const TransferLine& line, I_Location* location) {
  smart_ptr<I_File> file;
  try {
    file = CreateFile(smart_ptr<I_Location>(location));
    file->Open();
  } catch (const xException&) {
    // The peer learns of it through 87; the caller through no file.
    file = nullptr;
  }
  SendSignal(line, file ? kMethodReply : kMethodTransferFailed);
  if (!file) return nullptr;
  StSentFile guard(file);
  if (ReadAnswer(line) != kMethodReply) return nullptr;
  guard.mFile = nullptr;
  return file;
}

smart_ptr<I_File> CreateFileForReceiving(const TransferLine& line, I_Location* location) {
  smart_ptr<I_File> file;
  if (ReadAnswer(line) == kMethodReply) {
    file = CreateFile(smart_ptr<I_Location>(location));
    file->Create();
  }
  SendSignal(line, kMethodReply);
  return file;
}

bool SendFileByPackets(const TransferLine& line, I_Location* location) {
  smart_ptr<I_File> opened = OpenFileForSending(line, location);
  if (!opened) return false;
  StSentFile sent(opened);
  uint64_t rest = opened->get_Length();
  std::vector<uint8_t> buffer(kFileChunkBytes);
  uint64_t at = 0;
  for (;;) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(rest, kFileChunkBytes));
    rest -= n;
    bool failed = false;
    try {
      ReadChunk(opened.get(), at, buffer.data(), n);
    } catch (const xException&) {
      // Reported to the peer as 87 and to the caller as false.
      failed = true;
    }
    if (failed)
      SendSignal(line, kMethodTransferFailed);
    else
      SendChunk(line, buffer.data(), n, rest);
    if (ReadAnswer(line) != kMethodReply) return false;
    if (failed) return false;
    if (rest == 0) return true;
    at += n;
  }
}

bool ReceiveFileByPackets(const TransferLine& line, I_Location* location) {
  smart_ptr<I_File> created = CreateFileForReceiving(line, location);
  if (!created) return false;
  StReceivedFile received(created, location);
  std::vector<uint8_t> buffer(kFileChunkBytes);
  uint64_t at = 0;
  for (;;) {
    uint64_t rest = 0;
    try {
      rest = ReceiveChunk(line, received.get(), at, buffer, true);
    } catch (const ChunkRefused&) {
      SendSignal(line, kMethodTransferFailed);
      return false;
    } catch (const xConnectionError& error) {
      // A chunk that breaks its packet fails the transfer, as the peer's
      // silence would; other stream and packet errors pass on.
      if (error.get_ErrorCode() != ERR_CONNECTION_BROKEN_RECEIVED_PACKET) throw;
      SendSignal(line, kMethodTransferFailed);
      return false;
    } catch (const xOSFileError&) {
      SendSignal(line, kMethodTransferFailed);
      return false;
    }
    SendSignal(line, kMethodReply);
    if (rest == 0) {
      received.Complete();
      return true;
    }
  }
}

}  // namespace tqr
