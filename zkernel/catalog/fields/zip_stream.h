// Whole-value zlib streams of the fields that keep their data in segment
// chains: one value in, one stream out (RFC 1950, no framing of ours), and
// back. The compressor's work buffer carries the bytes in both directions.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/compression/compressor.h"

namespace tqr {

// The zlib stream of `size` bytes.
std::vector<char> CompressToStream(I_Compressor& compressor, char const* data, uint32_t size);

// Inflates the stream into `buffer`, at most `capacity` bytes; answers the
// bytes produced (fewer than the value had when the stream is cut short).
uint32_t UncompressStream(I_Compressor& compressor, std::vector<char> const& stream, char* buffer,
                          uint32_t capacity);

}  // namespace tqr
