// Names for the cases of a parameterised suite, so that a failure and the test
// list say which row of a table it is.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace tqr::test {

// The row's index, which keeps names unique, then the words of its
// description joined by '_'; gtest allows nothing but letters, digits and '_'.
inline std::string CaseName(std::size_t index, std::string_view description) {
  constexpr std::size_t kMaxLength = 48;
  std::string name = std::to_string(index);
  bool gap = true;
  for (unsigned char c : description) {
    if (name.size() >= kMaxLength) break;
    if (c < 0x80 && std::isalnum(c)) {
      if (gap) name += '_';
      name += static_cast<char>(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

}  // namespace tqr::test
