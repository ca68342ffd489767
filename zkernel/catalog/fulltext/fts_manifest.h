// The manifest of a table's embedded full-text store: the file in slot 0
// that records which storage name lives in which slot, so that the store's
// name map comes back when the table opens again. All numbers are
// little-endian, whatever the byte order of the volume or the machine:
//
//   offset  width  field
//        0      4  magic "ZFTD"
//        4      1  version, 1
//        5      4  u32 record count, at most 65535
//        9      -  the records, one per entry of the name map, in any order
//
// A record starts with its type byte:
//
//   type 1: u16 slot, u32 name length n, n bytes of the storage name (no
//           terminator): that file lives in that slot
//   type 2: nothing more: the entry "#" (the full-text catalog) in slot 1
//
// The writer uses type 2 for exactly the entry "#" in slot 1 and type 1 for
// every other one. A manifest is at most 16,777,216 bytes (that size is
// valid); the smallest is 9 bytes. A missing or empty manifest stands for an
// empty name map; the store deletes the file rather than write it empty.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tqr {

struct FtsManifestState;

inline constexpr uint64_t kFtsManifestMaxBytes = 16777216;
inline constexpr uint32_t kFtsManifestMaxRecords = 65535;
inline constexpr uint32_t kFtsManifestHeaderBytes = 9;

// The manifest of the state's name map; larger than kFtsManifestMaxBytes is
// xIndexError ERR_INDEX_FTS_EMB_MANIFEST_TOO_LARGE.
std::vector<uint8_t> MakeFtsManifestData(FtsManifestState const& state);

// Rebuilds the state's name map, used slots and next-slot hint from the
// bytes; clean afterwards. Damage is an xIndexError (invalid header, invalid
// entry count, invalid entry, reserved slot, duplicate slot, duplicate name,
// trailing data) with `detail` telling where; the entries read before the
// damage stay in the map. `detail` is cleared first.
void ParseFtsManifestData(std::span<uint8_t const> bytes, FtsManifestState& state, std::string& detail);

// How the manifest's warnings and reports write a name or a namespace: in
// double quotes, a quote or a backslash inside preceded by a backslash.
std::string FtsQuotedName(std::string_view text);
// " xx" for each of the first 32 bytes, in lower-case hexadecimal.
std::string FtsFirstBytesHex(std::span<uint8_t const> bytes);

}  // namespace tqr
