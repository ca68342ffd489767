#include <vector>

#include "zshared/foundation/threads/zasync.h"

namespace tqr::details {

namespace {

// Every submitted piece is waited for before an error leaves, so no piece
// still touches the caller's memory afterwards.
template <typename Piece>
void RunInPieces(unsigned size, Piece piece) {
  std::vector<std::future<void>> futures;
  futures.reserve(size / kParallelMemoryPiece + 1);
  try {
    for (unsigned offset = 0; offset < size; offset += kParallelMemoryPiece) {
      unsigned length = size - offset < kParallelMemoryPiece ? size - offset : kParallelMemoryPiece;
      futures.push_back(zasync(piece, offset, length));
    }
  } catch (...) {
    for (auto& future : futures) future.wait();
    throw;
  }
  for (auto& future : futures) future.wait();
  for (auto& future : futures) future.get();
}

}  // namespace

void memset_mt(void* destination, int value, unsigned size) {
  char* bytes = static_cast<char*>(destination);
  RunInPieces(
      size, [bytes, value](unsigned offset, unsigned length) { std::memset(bytes + offset, value, length); });
}

void memcpy_mt(void* destination, const void* source, unsigned size) {
  char* to = static_cast<char*>(destination);
  const char* from = static_cast<const char*>(source);
  RunInPieces(size, [to, from](unsigned offset, unsigned length) {
    std::memcpy(to + offset, from + offset, length);
  });
}

}  // namespace tqr::details
