// The format version of a database on disk, read and written in place, so
// that a test can make a file of an older format out of a current one.
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tqr::test {

// The version field of the database header: byte 6 of the 80-byte header at
// byte 1024 of the description file, in the volume's byte order.
inline void WriteFormatVersion(std::filesystem::path const& file, uint16_t version, bool swapped) {
  bool const bigEndian = (std::endian::native == std::endian::big) != swapped;
  char const bytes[2] = {static_cast<char>(bigEndian ? version >> 8 : version & 0xFF),
                         static_cast<char>(bigEndian ? version & 0xFF : version >> 8)};
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(1024 + 6);
  out.write(bytes, 2);
}

inline uint16_t ReadFormatVersion(std::filesystem::path const& file, bool swapped) {
  bool const bigEndian = (std::endian::native == std::endian::big) != swapped;
  unsigned char bytes[2] = {};
  std::ifstream in(file, std::ios::binary);
  in.seekg(1024 + 6);
  in.read(reinterpret_cast<char*>(bytes), 2);
  return static_cast<uint16_t>(bigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0]);
}

}  // namespace tqr::test
