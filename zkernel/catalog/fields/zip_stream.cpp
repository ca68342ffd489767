#include "zkernel/catalog/fields/zip_stream.h"

#include <algorithm>
#include <cstring>

namespace tqr {

std::vector<char> CompressToStream(I_Compressor& compressor, char const* data, uint32_t size) {
  std::vector<char> stream;
  stream.reserve(std::min<uint32_t>(compressor.EstimateMaxCompressedBytesFor(size), size / 2 + 64));
  compressor.PrepareCompress(data, size);
  while (uint32_t const produced = compressor.Compress()) {
    auto const* out = reinterpret_cast<char const*>(compressor.get_Buffer());
    stream.insert(stream.end(), out, out + produced);
    compressor.ResetBuffer(true);
  }
  compressor.FinalizeCompress();
  return stream;
}

uint32_t UncompressStream(I_Compressor& compressor, std::vector<char> const& stream, char* buffer,
                          uint32_t capacity) {
  if (capacity == 0) return 0;
  compressor.PrepareUncompress(buffer, capacity);
  uint32_t produced = 0;
  size_t at = 0;
  while (at < stream.size() && produced < capacity) {
    uint32_t const chunk =
        static_cast<uint32_t>(std::min<size_t>(compressor.get_BufferSize(), stream.size() - at));
    std::memcpy(compressor.get_Buffer(), stream.data() + at, chunk);
    compressor.ResetBuffer(false);
    produced += compressor.Uncompress(chunk);
    at += chunk;
  }
  compressor.FinalizeUncompress();
  return produced;
}

}  // namespace tqr
