// libFuzzer target: see quon_json_fuzz_entry.h.
#include "fuzz/quon/quon_json_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  return quon::fuzz::FuzzQuonJson(data, size);
}
