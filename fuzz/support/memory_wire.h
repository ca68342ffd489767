// A socket stream over bytes in memory: what one side wrote is what the other
// reads, and the end of the bytes reads as a closed peer. Each read asks the
// transport for a number of bytes; the largest one asked for shows how far a
// reader trusted a length it was told. The fuzz entries of the server's
// readers and the server's tests share it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "zserver/streams/binary_socket_stream.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::fuzz {

class MemoryWire final : public UnknownImpl<Binary_Socket_Stream> {
 public:
  MemoryWire() = default;
  explicit MemoryWire(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                            {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                            {0, 0}};
    return kTable;
  }
  void Close() override {}

  const std::vector<uint8_t>& get_Bytes() const { return mBytes; }
  uint32_t get_Writes() const { return mWrites; }
  uint32_t get_LargestAsk() const { return mLargestAsk; }

 protected:
  int64_t DoPut(const void* buffer, uint32_t bytes) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    mBytes.insert(mBytes.end(), p, p + bytes);
    ++mWrites;
    return bytes;
  }
  int64_t DoGet(void* buffer, uint32_t bytes) override {
    mLargestAsk = std::max(mLargestAsk, bytes);
    const size_t n = std::min<size_t>(bytes, mBytes.size() - mRead);
    if (n) std::memcpy(buffer, mBytes.data() + mRead, n);
    mRead += n;
    return static_cast<int64_t>(n);
  }

 private:
  std::vector<uint8_t> mBytes;
  size_t mRead = 0;
  uint32_t mWrites = 0;
  uint32_t mLargestAsk = 0;
};

}  // namespace tqr::fuzz
