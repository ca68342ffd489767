// The byte swapper of a file whose pages hold numbers: aspect 1 of the file.
// The page cache hands it a view of a page of a volume kept in the other byte
// order, to convert after loading and before writing. Only the file's owner
// knows where the numbers of its pages lie.
#pragma once

#include <cstdint>

#include "zkernel/storage/cache/page_header.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Page_ByteSwapper : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1651;
  // The aspect place of a file's byte swapper.
  static constexpr uint16_t kAspectId = 1;

  virtual void SwapToNative(PageView const& view) = 0;
  virtual void SwapFromNative(PageView const& view) = 0;
};

}  // namespace tqr
