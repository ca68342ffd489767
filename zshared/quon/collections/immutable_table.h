// The hash table of hash maps and hash sets: entries in insertion order in one
// array, found through an open-addressed index of positions. Each entry keeps
// its key's hash, so growing the index never hashes a key again; each index
// slot keeps the upper half of it, so a probe reads the entries only for
// likely matches. A look-up allocates nothing.
//
// Keys are equal when compare_objects_value finds them equal. The plain
// look-ups (find, try_emplace, insert) compare fully and may run script code:
// they serve tables that no other thread reaches. A container that holds its
// lock probes with probe_native instead, which never runs script code and
// hands the keys it cannot decide back to its caller.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/large_block.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/runtime/compare.h"

namespace quon::internal {

// An entry's key is held as a plain handle; it was an immutable value when it
// was inserted.
struct map_entry {
  uint64_t hash;
  Any first;
  Any second;
  bool alive;
};

struct set_entry {
  uint64_t hash;
  Any first;
  bool alive;
};

template <class Entry>
class immutable_table {
  static constexpr int32_t empty_slot = -1;
  static constexpr int32_t dummy_slot = -2;
  static constexpr uint32_t min_index = 8;

  struct slot_t {
    int32_t index;
    uint32_t tag;  // the upper half of the entry's hash
  };
  static uint32_t tag_of(uint64_t hash) noexcept {
    return static_cast<uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
  }

  // The probe sequence: the first slot is the hash's low bits, so keys whose
  // hashes are close (consecutive integers) lie close together; later slots
  // mix in the upper bits of the hash, so keys that share their low bits do
  // not pile up in one run. It visits every slot of the index.
  struct probe {
    uint64_t perturb;
    uint32_t slot;
    uint32_t mask;
    probe(uint64_t hash, uint32_t index_mask) noexcept
        : perturb(hash), slot(static_cast<uint32_t>(hash) & index_mask), mask(index_mask) {}
    void next() noexcept {
      perturb >>= 5;
      slot = (slot * 5 + 1 + static_cast<uint32_t>(perturb)) & mask;
    }
  };

 public:
  using entry_type = Entry;

  template <class E>
  class basic_iterator {
   public:
    basic_iterator(E* p, E* end) noexcept : m_p(p), m_end(end) { skip(); }
    E& operator*() const noexcept { return *m_p; }
    E* operator->() const noexcept { return m_p; }
    basic_iterator& operator++() noexcept {
      ++m_p;
      skip();
      return *this;
    }
    bool operator==(basic_iterator const& o) const noexcept { return m_p == o.m_p; }
    bool operator!=(basic_iterator const& o) const noexcept { return m_p != o.m_p; }
    E* get() const noexcept { return m_p; }

   private:
    void skip() noexcept {
      while (m_p != m_end && !m_p->alive) ++m_p;
    }
    E* m_p;
    E* m_end;
  };
  using iterator = basic_iterator<Entry>;
  using const_iterator = basic_iterator<Entry const>;

  immutable_table() noexcept = default;
  immutable_table(immutable_table const& other) {
    reserve(other.m_size);
    for (Entry const& e : other) append_unchecked(Entry(e));
  }
  immutable_table(immutable_table&& other) noexcept { swap(other); }
  immutable_table& operator=(immutable_table const& other) {
    if (this != &other) {
      immutable_table copy(other);
      swap(copy);
    }
    return *this;
  }
  immutable_table& operator=(immutable_table&& other) noexcept {
    if (this != &other) {
      immutable_table gone(std::move(other));
      swap(gone);
    }
    return *this;
  }
  ~immutable_table() { destroy(); }

  void swap(immutable_table& other) noexcept {
    std::swap(m_entries, other.m_entries);
    std::swap(m_used, other.m_used);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_size, other.m_size);
    std::swap(m_index, other.m_index);
    std::swap(m_index_size, other.m_index_size);
    std::swap(m_filled, other.m_filled);
    std::swap(m_buckets, other.m_buckets);
  }

  std::size_t size() const noexcept { return m_size; }
  bool empty() const noexcept { return m_size == 0; }
  // The buckets start at 8 and, before an insertion would load them above
  // one key each, grow eightfold while there are fewer than 512, then to the
  // count needed, always to a power of two. The index of positions is kept
  // at least as large, so every growth places the keys again.
  std::size_t bucket_count() const noexcept { return m_buckets; }

  iterator begin() noexcept { return iterator(m_entries, m_entries + m_used); }
  iterator end() noexcept { return iterator(m_entries + m_used, m_entries + m_used); }
  const_iterator begin() const noexcept { return const_iterator(m_entries, m_entries + m_used); }
  const_iterator end() const noexcept { return const_iterator(m_entries + m_used, m_entries + m_used); }

  // Room for n entries without growing; never shrinks.
  void reserve(std::size_t n) {
    if (n > UINT32_MAX / 2) throw std::length_error("hash table too large");
    if (n > m_capacity) grow_entries(static_cast<uint32_t>(n));
    grow_buckets_for(static_cast<uint32_t>(n));
    uint32_t want = index_size_for(static_cast<uint32_t>(n));
    if (want > m_index_size) rebuild_index(want);
  }

  void clear() noexcept {
    immutable_table gone;
    swap(gone);
  }

  // ---- look-ups by full comparison (the caller is the table's only user)
  iterator find(Any const& key) {
    int64_t i = find_full(hash_of_any(key), key);
    return i < 0 ? end() : iterator(m_entries + i, m_entries + m_used);
  }
  const_iterator find(Any const& key) const {
    int64_t i = const_cast<immutable_table*>(this)->find_full(hash_of_any(key), key);
    return i < 0 ? end() : const_iterator(m_entries + i, m_entries + m_used);
  }
  bool contains(Any const& key) const { return find(key) != end(); }
  std::size_t count(Any const& key) const { return contains(key) ? 1 : 0; }

  template <class... V>
  std::pair<iterator, bool> try_emplace(Any key, V&&... value) {
    uint64_t h = hash_of_any(key);
    int64_t i = find_full(h, key);
    if (i >= 0) return {iterator(m_entries + i, m_entries + m_used), false};
    Entry& e = insert_new(h, std::move(key), std::forward<V>(value)...);
    return {iterator(&e, m_entries + m_used), true};
  }
  template <class... V>
  std::pair<iterator, bool> emplace(Any key, V&&... value) {
    return try_emplace(std::move(key), std::forward<V>(value)...);
  }
  std::pair<iterator, bool> insert(Any key) { return try_emplace(std::move(key)); }
  std::size_t erase(Any const& key) {
    int64_t i = find_full(hash_of_any(key), key);
    if (i < 0) return 0;
    erase_at(i);
    return 1;
  }
  void erase(iterator it) { erase_at(it.get() - m_entries); }

  // ---- positional operations for containers that manage their own locking
  // The entry equal to `key` by native comparison, or -1. Keys that only a
  // full comparison can tell are appended to `undecided`, except those in
  // `known_different`.
  int64_t probe_native(uint64_t hash, Any const& key, small_vector<Any, 6>& undecided,
                       small_vector<Any, 6> const& known_different) const {
    if (!m_index) return -1;
    uint32_t tag = tag_of(hash);
    for (probe p(hash, m_index_size - 1);; p.next()) {
      int32_t ix = m_index[p.slot].index;
      if (ix == empty_slot) return -1;
      if (ix == dummy_slot || m_index[p.slot].tag != tag) continue;
      Entry const& e = m_entries[ix];
      if (e.hash != hash) continue;
      quick_result r = native_equal(e.first, key);
      if (r == quick_result::EQUAL) return ix;
      if (r == quick_result::UNDECIDED && !listed(known_different, e.first)) undecided.push_back(e.first);
    }
  }
  // The entry whose key is this very object, or -1.
  int64_t find_identity(uint64_t hash, object_value const* key) const {
    if (!m_index) return -1;
    uint32_t tag = tag_of(hash);
    for (probe p(hash, m_index_size - 1);; p.next()) {
      int32_t ix = m_index[p.slot].index;
      if (ix == empty_slot) return -1;
      if (ix >= 0 && m_index[p.slot].tag == tag && m_entries[ix].hash == hash &&
          m_entries[ix].first.get() == key)
        return ix;
    }
  }
  Entry& at(int64_t i) noexcept { return m_entries[i]; }
  Entry const& at(int64_t i) const noexcept { return m_entries[i]; }

  // Appends an entry for a key known to be absent.
  template <class... V>
  Entry& insert_new(uint64_t hash, Any key, V&&... value) {
    if (m_used == m_capacity) grow_entries(m_used ? m_used * 2 : 4);
    grow_buckets_for(m_size + 1);
    if ((m_filled + 1) * 3 > index_capacity() * 2) rebuild_index(index_size_for(m_size + 1));
    Entry* e = ::new (m_entries + m_used) Entry{hash, std::move(key), std::forward<V>(value)..., true};
    place(hash, static_cast<int32_t>(m_used));
    ++m_used;
    ++m_size;
    ++m_filled;
    return *e;
  }

  // Removes the entry and hands it to the caller, who releases its key and
  // value when that is safe.
  Entry extract_at(int64_t i) {
    Entry& e = m_entries[i];
    for (probe p(e.hash, m_index_size - 1);; p.next())
      if (m_index[p.slot].index == static_cast<int32_t>(i)) {
        m_index[p.slot].index = dummy_slot;
        break;
      }
    Entry gone(std::move(e));
    e.alive = false;
    --m_size;
    if (m_size == 0) {
      // Start over in the same room.
      for (uint32_t k = 0; k < m_used; ++k) m_entries[k].~Entry();
      m_used = 0;
      m_filled = 0;
      for (uint32_t k = 0; k < m_index_size; ++k) m_index[k] = {empty_slot, 0};
    }
    return gone;
  }
  void erase_at(int64_t i) { extract_at(i); }

 private:
  static bool listed(small_vector<Any, 6> const& list, Any const& key) noexcept {
    for (Any const& k : list)
      if (k.same_object(key)) return true;
    return false;
  }
  uint32_t index_capacity() const noexcept { return m_index_size; }
  void grow_buckets_for(uint32_t count) {
    if (count <= m_buckets) return;
    uint32_t required = count > min_index ? count : min_index;
    uint32_t wanted = m_buckets < 512 && m_buckets * 8 > required ? m_buckets * 8 : required;
    uint32_t buckets = min_index;
    while (buckets < wanted) buckets *= 2;
    m_buckets = buckets;
    if (m_buckets > m_index_size) rebuild_index(m_buckets);
  }
  static uint32_t index_size_for(uint32_t n) noexcept {
    uint32_t size = min_index;
    while (size * 2 < n * 3 + 3) size *= 2;
    return size;
  }

  int64_t find_full(uint64_t hash, Any const& key) {
    if (!m_index) return -1;
    uint32_t tag = tag_of(hash);
    for (probe p(hash, m_index_size - 1);; p.next()) {
      int32_t ix = m_index[p.slot].index;
      if (ix == empty_slot) return -1;
      if (ix == dummy_slot || m_index[p.slot].tag != tag || m_entries[ix].hash != hash) continue;
      if (m_entries[ix].first.same_object(key) || compare_objects_value(m_entries[ix].first, key) == 0)
        return ix;
    }
  }

  void place(uint64_t hash, int32_t ix) noexcept {
    probe p(hash, m_index_size - 1);
    while (m_index[p.slot].index >= 0) p.next();
    m_index[p.slot] = {ix, tag_of(hash)};
  }

  void append_unchecked(Entry&& e) {
    if (m_used == m_capacity) grow_entries(m_used ? m_used * 2 : 4);
    grow_buckets_for(m_size + 1);
    if ((m_filled + 1) * 3 > index_capacity() * 2) rebuild_index(index_size_for(m_size + 1));
    uint64_t h = e.hash;
    ::new (m_entries + m_used) Entry(std::move(e));
    place(h, static_cast<int32_t>(m_used));
    ++m_used;
    ++m_size;
    ++m_filled;
  }

  // Entries are moved bitwise: the handles they hold are single pointers.
  void grow_entries(uint32_t n) {
    compact();
    if (n <= m_capacity) return;
    m_entries = static_cast<Entry*>(
        block_resize(static_cast<void*>(m_entries), sizeof(Entry) * m_capacity, sizeof(Entry) * n));
    m_capacity = n;
  }

  // Drops dead entries, keeping the order of the others.
  void compact() noexcept {
    if (m_used == m_size) return;
    uint32_t out = 0;
    for (uint32_t k = 0; k < m_used; ++k) {
      if (!m_entries[k].alive) {
        m_entries[k].~Entry();
        continue;
      }
      if (out != k)
        std::memcpy(static_cast<void*>(m_entries + out), static_cast<void*>(m_entries + k), sizeof(Entry));
      ++out;
    }
    m_used = out;
    if (m_index) fill_index();
  }

  void rebuild_index(uint32_t size) {
    compact();
    auto* index = static_cast<slot_t*>(block_allocate(sizeof(slot_t) * size));
    block_free(m_index, sizeof(slot_t) * m_index_size);
    m_index = index;
    m_index_size = size;
    fill_index();
  }

  void fill_index() noexcept {
    for (uint32_t k = 0; k < m_index_size; ++k) m_index[k] = {empty_slot, 0};
    for (uint32_t k = 0; k < m_used; ++k) place(m_entries[k].hash, static_cast<int32_t>(k));
    m_filled = m_used;
  }

  void destroy() noexcept {
    for (uint32_t k = 0; k < m_used; ++k) m_entries[k].~Entry();
    block_free(static_cast<void*>(m_entries), sizeof(Entry) * m_capacity);
    block_free(m_index, sizeof(slot_t) * m_index_size);
    m_entries = nullptr;
    m_index = nullptr;
    m_used = m_capacity = m_size = m_index_size = m_filled = 0;
    m_buckets = min_index;
  }

  Entry* m_entries = nullptr;
  uint32_t m_used = 0;      // entries written, dead ones included
  uint32_t m_capacity = 0;  // room in the entry array
  uint32_t m_size = 0;      // live entries
  slot_t* m_index = nullptr;
  uint32_t m_index_size = 0;
  uint32_t m_filled = 0;  // index slots that are not empty (dummies included)
  uint32_t m_buckets = min_index;
};

using immutable_map = immutable_table<map_entry>;
using immutable_set = immutable_table<set_entry>;

}  // namespace quon::internal
