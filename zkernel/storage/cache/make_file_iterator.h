// The file iterator factory and the byte-order signatures of text files.
#pragma once

#include <cstdint>

#include "zkernel/storage/cache/i_file_iterator.h"

namespace tqr {

// Kinds of iterator over a cached file (every caller in the kernel asks for 1):
//   1 read and write, 2 read and write with a page limit,
//   3 read only, 4 read only with a page limit,
//   5 write only, 6 write only with a page limit.
// A cached file gets a cached iterator of that kind (null for another kind),
// an in-memory file the in-memory iterator, any other file the buffered one.
smart_ptr<I_FileIterator> MakeNewFileIterator(uint32_t kind, smart_ptr<I_File> file);

// Writes the byte-order signature of the text encoding at the position and
// flushes; the signature's length, 0 for a name without one.
uint32_t WriteEncodingSignature(I_FileIterator& iterator, char const* encoding);

}  // namespace tqr
