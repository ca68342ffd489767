// Memory that the leak checker must scan for pointers although it did not
// hand it out: the blocks the object system maps itself, whose objects hold
// the only pointers to much of the heap. Without it the checker takes all
// that heap for leaked. A library built without the sanitizer may still run
// in a program that has the checker (a fuzz target): the checker is then
// found when the program runs, and nothing is done in a program without one.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUON_LEAK_ROOTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUON_LEAK_ROOTS_ASAN 1
#endif
#endif

#if QUON_LEAK_ROOTS_ASAN
#include <sanitizer/lsan_interface.h>
#else
extern "C" {
[[gnu::weak]] void __lsan_register_root_region(void const* begin, std::size_t size);
[[gnu::weak]] void __lsan_unregister_root_region(void const* begin, std::size_t size);
}
#endif

namespace quon::internal {

inline void add_leak_root(void const* begin, std::size_t size) noexcept {
#if QUON_LEAK_ROOTS_ASAN
  __lsan_register_root_region(begin, size);
#else
  if (__lsan_register_root_region) __lsan_register_root_region(begin, size);
#endif
}

inline void remove_leak_root(void const* begin, std::size_t size) noexcept {
#if QUON_LEAK_ROOTS_ASAN
  __lsan_unregister_root_region(begin, size);
#else
  if (__lsan_unregister_root_region) __lsan_unregister_root_region(begin, size);
#endif
}

}  // namespace quon::internal
