// A vector with room for N elements in place. The first element that does not
// fit moves the elements into a heap block of 2 * N; later overflows double the
// block. Allocation failure throws std::bad_alloc and leaves the vector as it
// was.
//
// Elements of a type that relocates bitwise (a handle is one pointer) grow
// their heap block in place, without moving one element at a time.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "zshared/quon/core/large_block.h"

namespace quon {
class Any;
class Type;
}  // namespace quon

namespace quon::internal {

template <class T>
struct relocates_bitwise : std::is_trivially_copyable<T> {};
template <>
struct relocates_bitwise<Any> : std::true_type {};
template <>
struct relocates_bitwise<Type> : std::true_type {};

// The heap block of a bitwise-relocatable vector grows by a resize, which GCC
// takes for a use after free wherever it inlines a later size().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

template <class T, unsigned N>
class small_vector {
  static_assert(N > 0);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = T const*;

  small_vector() noexcept : m_begin(inline_data()), m_end(m_begin), m_cap(m_begin + N) {}
  small_vector(std::initializer_list<T> items) : small_vector() {
    reserve(static_cast<unsigned>(items.size()));
    for (auto const& item : items) push_back(item);
  }
  small_vector(small_vector const& other) : small_vector() {
    reserve(other.size());
    for (auto const& item : other) push_back(item);
  }
  small_vector(small_vector&& other) noexcept : small_vector() { take(std::move(other)); }
  small_vector& operator=(small_vector const& other) {
    if (this != &other) {
      small_vector copy(other);
      swap(copy);
    }
    return *this;
  }
  small_vector& operator=(small_vector&& other) noexcept {
    if (this != &other) {
      clear_and_free();
      take(std::move(other));
    }
    return *this;
  }
  ~small_vector() { clear_and_free(); }

  T* begin() noexcept { return m_begin; }
  T* end() noexcept { return m_end; }
  T const* begin() const noexcept { return m_begin; }
  T const* end() const noexcept { return m_end; }
  T* data() noexcept { return m_begin; }
  T const* data() const noexcept { return m_begin; }
  unsigned size() const noexcept { return static_cast<unsigned>(m_end - m_begin); }
  unsigned capacity() const noexcept { return static_cast<unsigned>(m_cap - m_begin); }
  bool empty() const noexcept { return m_begin == m_end; }
  bool is_inline() const noexcept { return m_begin == inline_data(); }
  T& operator[](unsigned i) noexcept { return m_begin[i]; }
  T const& operator[](unsigned i) const noexcept { return m_begin[i]; }
  T& back() noexcept { return m_end[-1]; }

  void reserve(unsigned n) {
    if (n > capacity()) grow_to(n);
  }
  void push_back(T const& value) {
    if (m_end == m_cap) {
      T copy(value);  // value may live inside this vector
      grow_to(next_capacity());
      ::new (m_end) T(std::move(copy));
    } else {
      ::new (m_end) T(value);
    }
    ++m_end;
  }
  void push_back(T&& value) {
    if (m_end == m_cap) {
      T moved(std::move(value));
      grow_to(next_capacity());
      ::new (m_end) T(std::move(moved));
    } else {
      ::new (m_end) T(std::move(value));
    }
    ++m_end;
  }
  // Appends without growing; false (the value untouched) when full.
  bool try_push_back(T&& value) noexcept {
    if (m_end == m_cap) return false;
    ::new (m_end) T(std::move(value));
    ++m_end;
    return true;
  }
  template <class... A>
  T& emplace_back(A&&... args) {
    if (m_end == m_cap) grow_to(next_capacity());
    ::new (m_end) T(std::forward<A>(args)...);
    return *m_end++;
  }
  void pop_back() noexcept { (--m_end)->~T(); }
  // Removes the element at `pos`, closing the gap; keeps the order.
  T* erase(T* pos) noexcept {
    std::move(pos + 1, m_end, pos);
    pop_back();
    return pos;
  }
  void clear() noexcept {
    while (m_end != m_begin) pop_back();
  }
  void swap(small_vector& other) noexcept {
    small_vector tmp(std::move(other));
    other = std::move(*this);
    *this = std::move(tmp);
  }

 private:
  T* inline_data() noexcept { return reinterpret_cast<T*>(m_inline); }
  T const* inline_data() const noexcept { return reinterpret_cast<T const*>(m_inline); }
  unsigned next_capacity() const noexcept { return is_inline() ? 2 * N : 2 * capacity(); }

  void grow_to(unsigned n) {
    unsigned count = size();
    if constexpr (relocates_bitwise<T>::value) {
      // A heap block grows in place where the allocator can; the bytes move.
      if (!is_inline()) {
        m_begin =
            static_cast<T*>(block_resize(static_cast<void*>(m_begin), sizeof(T) * capacity(), sizeof(T) * n));
        m_end = m_begin + count;
        m_cap = m_begin + n;
        return;
      }
    }
    T* block = static_cast<T*>(block_allocate(sizeof(T) * n));
    for (unsigned i = 0; i < count; ++i) {
      ::new (block + i) T(std::move(m_begin[i]));
      m_begin[i].~T();
    }
    if (!is_inline()) block_free(m_begin, sizeof(T) * capacity());
    m_begin = block;
    m_end = block + count;
    m_cap = block + n;
  }
  void clear_and_free() noexcept {
    clear();
    if (!is_inline()) block_free(m_begin, sizeof(T) * capacity());
    m_begin = m_end = inline_data();
    m_cap = m_begin + N;
  }
  // Heap storage is taken over whole; inline elements are moved one by one.
  void take(small_vector&& other) noexcept {
    if (other.is_inline()) {
      for (T& item : other) emplace_back_nothrow(std::move(item));
      other.clear();
    } else {
      m_begin = other.m_begin;
      m_end = other.m_end;
      m_cap = other.m_cap;
      other.m_begin = other.m_end = other.inline_data();
      other.m_cap = other.m_begin + N;
    }
  }
  void emplace_back_nothrow(T&& value) noexcept { ::new (m_end++) T(std::move(value)); }

  T* m_begin;
  T* m_end;
  T* m_cap;
  alignas(T) unsigned char m_inline[sizeof(T) * N];
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace quon::internal
