// A socket stream over bytes in memory, for the fuzz entries of the server's
// readers: what is put is kept, what is got comes from the kept bytes in
// order, and the end of them reads as a closed peer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zserver/streams/binary_socket_stream.h"

namespace tqr::fuzz {

class BytesWire final : public UnknownImpl<Binary_Socket_Stream> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_IStream::kInterfaceId, FaceOffset<I_IStream>(this)},
                                            {I_OStream::kInterfaceId, FaceOffset<I_OStream>(this)},
                                            {0, 0}};
    return kTable;
  }
  void Close() override {}
  std::vector<uint8_t> mBytes;

 protected:
  int64_t DoPut(const void* buffer, uint32_t bytes) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    mBytes.insert(mBytes.end(), p, p + bytes);
    return bytes;
  }
  int64_t DoGet(void* buffer, uint32_t bytes) override {
    const size_t n = std::min<size_t>(bytes, mBytes.size() - mRead);
    if (n) std::memcpy(buffer, mBytes.data() + mRead, n);
    mRead += n;
    return static_cast<int64_t>(n);
  }

 private:
  size_t mRead = 0;
};

}  // namespace tqr::fuzz
