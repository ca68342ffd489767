// The face of an SQLite database of this engine that opens its file for
// reading only: the library then refuses every write to the file, also the
// ones a statement makes without changing data (a new journal mode), and
// ATTACH opens only files that exist, for reading.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr::zsql {

class I_SqliteReadOnly : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1911;

  // Open for reading only; fails on a missing file as Open does.
  virtual void OpenReadOnly() = 0;
};

}  // namespace tqr::zsql
