// Fuzz entries of the full-text catalog and store manifest readers, shared by
// the libFuzzer targets and the test that runs them over hostile seeds. Each
// returns 0 when the bytes were read or refused with the kernel's own error;
// what was read must come back the same when written and read again. A
// crash, a hang, another exception or a round trip that changes what was
// read is a finding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_manifest.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::fuzz {

// Inputs are cut here: the readers' own limits lie above what a fuzzer
// finds in reasonable time, and the structures are what is tested.
inline constexpr size_t kMaxFtsFuzzInput = 1 << 20;

inline int FuzzFtsCatalog(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  std::span<uint8_t const> const bytes(data, std::min(size, kMaxFtsFuzzInput));
  std::vector<FtsCatalog::Definition> read;
  try {
    read = ParseFtsCatalogData(bytes);
  } catch (xException const&) {  // refused with the kernel's own error: the contract holds
    return 0;
  }
  try {
    return ParseFtsCatalogData(MakeFtsCatalogData(read)) == read ? 0 : 1;
  } catch (xException const&) {
    // A list the reader took is one the writer must take too.
    return 1;
  }
}

inline std::map<std::string, uint16_t> NamesOf(FtsManifestState const& state) {
  return std::map<std::string, uint16_t>(state.mNames.begin(), state.mNames.end());
}

inline int FuzzFtsManifest(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  std::span<uint8_t const> const bytes(data, std::min(size, kMaxFtsFuzzInput));
  FtsManifestState state;
  std::string detail;
  try {
    ParseFtsManifestData(bytes, state, detail);
  } catch (xException const&) {  // refused with the kernel's own error: it says where
    return detail.empty() ? 1 : 0;
  }
  FtsManifestState again;
  try {
    ParseFtsManifestData(MakeFtsManifestData(state), again, detail);
  } catch (xException const&) {
    return 1;
  }
  return NamesOf(again) == NamesOf(state) && again.mNextSlotHint == state.mNextSlotHint ? 0 : 1;
}

}  // namespace tqr::fuzz
