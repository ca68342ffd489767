#include "zshared/quon/definitions/test_units.h"

#include <string>
#include <string_view>

namespace quon::internal {

std::vector<test_unit_initializer>& test_units_initializers() {
  static std::vector<test_unit_initializer> registry;
  return registry;
}

String generate_test_unit_name(char const* path) {
  if (!path) return String();
  std::string name(path);
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == '/' || name[i] == '\\') break;
    if (name[i] == '.') {
      name.resize(i);
      break;
    }
  }
  for (char& c : name)
    if (c == '\\') c = '/';
  std::string_view rest(name);
  while (rest.substr(0, 3) == "../") rest.remove_prefix(3);
  return rest.empty() ? String() : String(rest);
}

}  // namespace quon::internal
