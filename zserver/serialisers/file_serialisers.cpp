#include "zserver/serialisers/file_serialisers.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"

namespace tqr {

namespace {

constexpr uint64_t kLongestPacketFile = 0xFFFFFFFE;
constexpr uint32_t kFileCopyStep = 64u << 10;

// Closes the file however the copy ends.
struct StClosedFile {
  explicit StClosedFile(I_File* file) : mFile(file) {}
  ~StClosedFile() {
    if (mFile->get_IsOpen()) mFile->Close();
  }
  StClosedFile(const StClosedFile&) = delete;
  StClosedFile& operator=(const StClosedFile&) = delete;
  I_File* mFile;
};

// Sends `length` bytes that `read` (at, count, into) gives, as one parameter.
template <class Read>
void PutBytesToPacket(I_PacketSnd* packet, uint64_t length, Read const& read) {
  if (length > kLongestPacketFile)
    throw xConnectionError(ERR_CONNECTION_ERROR, "The file is too long to travel in one packet.");
  packet->put_ULLongParam(length);
  std::vector<uint8_t> step(static_cast<size_t>(std::min<uint64_t>(length, kFileCopyStep)));
  for (uint64_t at = 0; at < length;) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(length - at, kFileCopyStep));
    if (!read(at, n, step.data()))
      throw xConnectionError(ERR_CONNECTION_ERROR, "The file became shorter while it was sent.");
    // One parameter of S bytes: the pieces append without counting.
    packet->put_BinaryParam(step.data(), n);
    at += n;
  }
}

// A file one of the server's own databases holds for writing refuses a
// second open, as a reader beside another process's writer must; the
// server's copy of its own file is read as it stands.
void PutHeldFileToPacket(I_PacketSnd* packet, I_Location* location) {
  std::ifstream in(NativePath(location->get_Path()), std::ios::binary | std::ios::ate);
  if (!in) throw xConnectionError(ERR_CONNECTION_ERROR, "The file cannot be read to travel in a packet.");
  const auto length = static_cast<uint64_t>(in.tellg());
  PutBytesToPacket(packet, length, [&in](uint64_t at, uint32_t n, uint8_t* into) {
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(into), n));
  });
}

}  // namespace

void PutFileToPacket(I_PacketSnd* packet, I_Location* location) {
  OneParameter one(packet);
  smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(location)));
  try {
    file->Open();
  } catch (xException const& error) {
    if (error.get_ErrorCode() != ERR_OS_FILE_BUSY) throw;
    return PutHeldFileToPacket(packet, location);
  }
  StClosedFile closed(file.get());
  PutBytesToPacket(packet, file->get_Length(),
                   [&file](uint64_t at, uint32_t n, uint8_t* into) { return file->Read(into, at, n) == n; });
}

void GetFileFromPacket(I_PacketRcv* packet, I_Location* location) {
  const uint64_t length = packet->get_ULLongParam();
  if (length > kLongestPacketFile || length > packet->get_RemainingBytes())
    throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
  smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(location)));
  file->Create();
  StClosedFile closed(file.get());
  std::vector<uint8_t> step(static_cast<size_t>(std::min<uint64_t>(length, kFileCopyStep)));
  for (uint64_t at = 0; at < length;) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(length - at, kFileCopyStep));
    packet->get_BinaryParam(step.data(), n);
    file->Write(step.data(), at, n);
    at += n;
  }
}

}  // namespace tqr
