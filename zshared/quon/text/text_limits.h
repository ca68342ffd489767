// The length limit of texts and byte arrays: lengths are counted in 32-bit
// signed units, so a result of more than 2^31 - 1 units cannot be made.
// Lengths are summed in 64 bits and checked before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quon::internal {

inline constexpr uint64_t k_max_text_length = 0x7FFFFFFF;

// The length when it is within the limit; else throws the Error "The result
// is too long: {} units.".
std::size_t checked_length(uint64_t length);

bool valid_utf8(std::string_view bytes) noexcept;

}  // namespace quon::internal
