#pragma once

#include <stdexcept>
#include <string>

namespace quon::internal {

// A class is built once, inside the function-local static of its getClass.
// A nested first use on the building thread would wait on that static for
// ever, so it is refused with a runtime error instead. `building` is the
// class's own thread-local flag.
inline void refuse_recursive_class_build(bool building, char const* class_name) {
  if (building)
    throw std::runtime_error(std::string("Recursive call detected while initializing class: ") + class_name);
}

// Holds the flag set while the class is built, and clears it however the
// build ends, so a failed build can be tried again.
class class_init_guard {
 public:
  explicit class_init_guard(bool& building) noexcept : m_building(building) { m_building = true; }
  ~class_init_guard() { m_building = false; }
  class_init_guard(class_init_guard const&) = delete;
  class_init_guard& operator=(class_init_guard const&) = delete;

 private:
  bool& m_building;
};

}  // namespace quon::internal
