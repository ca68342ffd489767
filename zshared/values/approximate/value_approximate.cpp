#include "zshared/values/approximate/value_approximate.h"

#include <cstdio>

namespace tqr {

int FormatFixed(double value, uint16_t precision, uint16_t scale, char* out, int bufferSize) {
  int n = std::snprintf(out, static_cast<size_t>(bufferSize), "%*.*f", static_cast<int>(precision),
                        static_cast<int>(scale), value);
  if (n < 0) n = 0;
  if (n > bufferSize - 1) n = bufferSize - 1;
  out[n] = 0;
  return n;
}

}  // namespace tqr
