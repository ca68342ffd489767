#include "zshared/quon/core/object_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include "zshared/quon/core/leak_roots.h"
#include "zshared/quon/core/spinlock.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUON_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUON_POOL_ASAN 1
#endif
#endif

#if QUON_POOL_ASAN
#include <sanitizer/asan_interface.h>
// The pool reads and writes the links of poisoned free blocks.
#define QUON_POOL_UNPOISONED __attribute__((no_sanitize_address, noinline))
#else
#define QUON_POOL_UNPOISONED inline
#endif

namespace quon::internal {

namespace {

constexpr std::array<uint32_t, 20> class_sizes = {64,  128,  192,  256,  320,  384,  448,  512,  640,  768,
                                                  896, 1024, 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};
constexpr unsigned class_count = class_sizes.size();
static_assert(class_sizes.back() == object_pool::largest_class);

// The class of a size, by the number of 64-byte units it spans.
constexpr auto class_of_units = [] {
  std::array<uint8_t, object_pool::largest_class / object_pool::alignment + 1> table{};
  unsigned c = 0;
  for (unsigned units = 0; units < table.size(); ++units) {
    while (class_sizes[c] < units * object_pool::alignment) ++c;
    table[units] = static_cast<uint8_t>(c);
  }
  return table;
}();

inline unsigned class_of(std::size_t size) noexcept {
  return class_of_units[(size + object_pool::alignment - 1) / object_pool::alignment];
}

// Blocks a thread keeps per class before it hands a chain to the shared list,
// and takes per visit to it: about 32 KiB.
constexpr uint32_t chain_length(uint32_t block) noexcept {
  uint32_t n = 32768 / block;
  return n < 16 ? 16 : n > 256 ? 256 : n;
}

// A span serves one class; its class is found from its index in the range.
constexpr unsigned span_shift = 18;
constexpr std::size_t span_bytes = std::size_t(1) << span_shift;
// Address space reserved, halved while the system refuses it; pages are
// committed in steps as spans are taken.
constexpr std::size_t most_reserved = std::size_t(64) << 30;
constexpr std::size_t least_reserved = std::size_t(256) << 20;
constexpr std::size_t commit_step = std::size_t(4) << 20;
constexpr std::size_t huge_page = std::size_t(2) << 20;

// A free block. `next` links a chain; the first block of a chain in a shared
// list also holds the chain below it and its own length.
struct free_block {
  free_block* next;
  free_block* next_chain;
  uint32_t count;
};

QUON_POOL_UNPOISONED free_block* next_of(free_block const* block) noexcept {
  return block->next;
}
QUON_POOL_UNPOISONED void link(void* block, free_block* next) noexcept {
  (::new (block) free_block)->next = next;
}
QUON_POOL_UNPOISONED void set_chain(free_block* head, free_block* below, uint32_t count) noexcept {
  head->next_chain = below;
  head->count = count;
}
QUON_POOL_UNPOISONED free_block* chain_below(free_block const* head) noexcept {
  return head->next_chain;
}
QUON_POOL_UNPOISONED uint32_t chain_count(free_block const* head) noexcept {
  return head->count;
}

inline void poison(void* block, std::size_t size) noexcept {
#if QUON_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block, (void)size;
#endif
}

// The object may not read past what it asked for.
inline void* hand_out(void* block, std::size_t size) noexcept {
#if QUON_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)size;
#endif
  return block;
}

// ---- the reserved range --------------------------------------------------------

std::atomic<uintptr_t> g_base{0};
std::atomic<uintptr_t> g_reserved{0};  // 0 until reserved

struct range_state {
  spinlock lock;
  bool tried = false;
  std::size_t next_span = 0;  // offsets from the base
  std::size_t committed = 0;
};
constinit range_state g_range;
uint8_t g_span_class[most_reserved >> span_shift];

bool pooling_enabled() noexcept {
  static bool const enabled = [] {
    char const* setting = std::getenv("ZARQUINE_OBJECT_POOL");
    return !(setting && std::strcmp(setting, "off") == 0);
  }();
  return enabled;
}

void reserve_range() noexcept {
  for (std::size_t size = most_reserved; size >= least_reserved; size /= 2) {
    void* p = mmap(nullptr, size + huge_page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    uintptr_t base = (reinterpret_cast<uintptr_t>(p) + huge_page - 1) & ~(huge_page - 1);
    // Objects in the pool hold the only pointers to much of the heap.
    add_leak_root(reinterpret_cast<void*>(base), size);
    g_base.store(base, std::memory_order_relaxed);
    g_reserved.store(size, std::memory_order_relaxed);
    return;
  }
}

// A fresh span for class c, or null when the range is spent or refused.
char* take_span(unsigned c) noexcept {
  g_range.lock.lock();
  char* span = nullptr;
  if (!g_range.tried) {
    g_range.tried = true;
    reserve_range();
  }
  std::size_t reserved = g_reserved.load(std::memory_order_relaxed);
  char* base = reinterpret_cast<char*>(g_base.load(std::memory_order_relaxed));
  std::size_t offset = g_range.next_span;
  if (offset + span_bytes <= reserved) {
    if (offset + span_bytes > g_range.committed) {
      std::size_t step = std::min(commit_step, reserved - g_range.committed);
      if (mprotect(base + g_range.committed, step, PROT_READ | PROT_WRITE) == 0) {
        poison(base + g_range.committed, step);
        // Once a process outgrows its first step, spans of a few classes share
        // a huge page: far fewer faults on first use. One that never does
        // keeps only the 4 KiB pages its objects touched, not the huge pages
        // around them.
        if (g_range.committed == commit_step) madvise(base, reserved, MADV_HUGEPAGE);
        g_range.committed += step;
      }
    }
    if (offset + span_bytes <= g_range.committed) {
      g_span_class[offset >> span_shift] = static_cast<uint8_t>(c);
      g_range.next_span = offset + span_bytes;
      span = base + offset;
    }
  }
  g_range.lock.unlock();
  return span;
}

// ---- shared lists ----------------------------------------------------------------

struct alignas(64) shared_list {
  spinlock lock;
  free_block* chains = nullptr;  // a stack of chains
  char* run = nullptr;           // the untouched rest of the newest span
  char* run_end = nullptr;
};
constinit shared_list g_shared[class_count];

void give_chain(unsigned c, free_block* head, uint32_t count) noexcept {
  shared_list& shared = g_shared[c];
  shared.lock.lock();
  set_chain(head, shared.chains, count);
  shared.chains = head;
  shared.lock.unlock();
}

// Fresh blocks for class c from the newest span, a new one when it is used up;
// at most `most` of them. Called under the class's lock.
std::pair<char*, char*> carve(shared_list& shared, unsigned c, uint32_t most) noexcept {
  std::size_t size = class_sizes[c];
  if (static_cast<std::size_t>(shared.run_end - shared.run) < size) {
    char* span = take_span(c);
    if (!span) return {nullptr, nullptr};
    shared.run = span;
    shared.run_end = span + span_bytes / size * size;
  }
  std::size_t n = std::min<std::size_t>(most, (shared.run_end - shared.run) / size);
  char* first = shared.run;
  shared.run += n * size;
  return {first, shared.run};
}

// One block straight from the shared list, for a thread whose cache is gone.
void* take_one(unsigned c) noexcept {
  shared_list& shared = g_shared[c];
  shared.lock.lock();
  void* block = nullptr;
  if (free_block* head = shared.chains) {
    free_block* below = chain_below(head);
    uint32_t count = chain_count(head);
    if (count > 1) {
      free_block* rest = next_of(head);
      set_chain(rest, below, count - 1);
      shared.chains = rest;
    } else {
      shared.chains = below;
    }
    block = head;
  } else {
    block = carve(shared, c, 1).first;
  }
  shared.lock.unlock();
  return block;
}

// One block straight back to the shared list, for a thread whose cache is gone:
// onto the top chain while it is short.
void give_one(unsigned c, void* block) noexcept {
  shared_list& shared = g_shared[c];
  auto* freed = static_cast<free_block*>(block);
  shared.lock.lock();
  free_block* top = shared.chains;
  if (top && chain_count(top) < chain_length(class_sizes[c])) {
    link(freed, top);
    set_chain(freed, chain_below(top), chain_count(top) + 1);
  } else {
    link(freed, nullptr);
    set_chain(freed, top, 1);
  }
  shared.chains = freed;
  shared.lock.unlock();
}

// ---- thread caches ---------------------------------------------------------------

// Per class: the chain that serves, a full chain held back so that a thread
// going to and fro across the limit does not visit the shared list each time,
// and fresh blocks not yet handed out.
struct thread_list {
  free_block* head;
  free_block* spare;
  char* fresh;
  char* fresh_end;
  uint32_t count;
  uint32_t spare_count;
  uint32_t limit;
  uint64_t taken;  // blocks handed out by this thread
};

enum class cache_state : uint8_t { fresh, live, gone };

#if QUON_POOL_ASAN
constexpr unsigned quarantine_size = 256;
#endif

struct thread_cache {
  thread_list lists[class_count];
  uint64_t others;  // blocks of the normal allocator and of the shared lists
  uint64_t other_pooled_bytes;
  cache_state state;
#if QUON_POOL_ASAN
  unsigned quarantine_next;
  void* quarantine[quarantine_size];
#endif
};

constinit thread_local thread_cache t_cache{};
// The cache while it is live, else null. The hot paths reach it with one load
// from the thread pointer, for eight bytes of static thread storage.
constinit thread_local thread_cache* t_live __attribute__((tls_model("initial-exec"))) = nullptr;

inline unsigned class_of_block(void const* block) noexcept {
  return g_span_class[(reinterpret_cast<uintptr_t>(block) - g_base.load(std::memory_order_relaxed)) >>
                      span_shift];
}

// Into the thread's chains, handing the spare chain to the shared list when
// both are full.
void push(thread_cache& cache, unsigned c, void* block) noexcept {
  thread_list& list = cache.lists[c];
  if (list.count < list.limit) {
    link(block, list.head);
    list.head = static_cast<free_block*>(block);
    ++list.count;
    return;
  }
  if (list.spare) give_chain(c, list.spare, list.spare_count);
  list.spare = std::exchange(list.head, static_cast<free_block*>(block));
  list.spare_count = std::exchange(list.count, 1);
  link(block, nullptr);
}

// Hands every block of the ending thread back to the shared lists.
void flush(thread_cache& cache) noexcept {
#if QUON_POOL_ASAN
  for (void*& waiting : cache.quarantine)
    if (void* block = std::exchange(waiting, nullptr)) push(cache, class_of_block(block), block);
#endif
  for (unsigned c = 0; c < class_count; ++c) {
    thread_list& list = cache.lists[c];
    if (list.head) give_chain(c, list.head, list.count);
    if (list.spare) give_chain(c, list.spare, list.spare_count);
    if (list.fresh != list.fresh_end) {
      std::size_t size = class_sizes[c];
      auto count = static_cast<uint32_t>((list.fresh_end - list.fresh) / size);
      free_block* chain = nullptr;
      for (uint32_t i = count; i-- > 0;) {
        link(list.fresh + i * size, chain);
        chain = reinterpret_cast<free_block*>(list.fresh + i * size);
      }
      give_chain(c, chain, count);
    }
    uint64_t taken = list.taken;
    list = thread_list{};
    list.taken = taken;
  }
  cache.state = cache_state::gone;
  t_live = nullptr;
}

struct cache_flusher {
  ~cache_flusher() {
    if (t_cache.state == cache_state::live) flush(t_cache);
  }
};
thread_local cache_flusher t_flusher;

void set_up(thread_cache& cache) noexcept {
  static_cast<void>(&t_flusher);  // registers the flush at thread exit
  for (unsigned c = 0; c < class_count; ++c) cache.lists[c].limit = chain_length(class_sizes[c]);
  cache.state = cache_state::live;
  t_live = &cache;
}

void* allocate_large(std::size_t size) noexcept {
  if (size > SIZE_MAX - object_pool::alignment) return nullptr;
  std::size_t rounded = (size + object_pool::alignment - 1) & ~(object_pool::alignment - 1);
  return std::aligned_alloc(object_pool::alignment, rounded ? rounded : object_pool::alignment);
}

// Everything the hot path leaves: a thread without a live cache, empty chains,
// large blocks, the pool switched off. Kept apart, so that the hot paths save
// no registers.
[[gnu::noinline]] void* allocate_slow(std::size_t size) noexcept {
  thread_cache& cache = t_cache;
  if (size > object_pool::largest_class || !pooling_enabled()) {
    ++cache.others;
    return allocate_large(size);
  }
  unsigned c = class_of(size);
  void* block = nullptr;
  if (cache.state == cache_state::gone) {
    block = take_one(c);
    if (block) {
      ++cache.others;
      cache.other_pooled_bytes += class_sizes[c];
    }
  } else {
    if (cache.state == cache_state::fresh) set_up(cache);
    thread_list& list = cache.lists[c];
    if (!list.head && list.fresh == list.fresh_end) {
      if (list.spare) {
        list.head = std::exchange(list.spare, nullptr);
        list.count = std::exchange(list.spare_count, 0);
      } else {
        shared_list& shared = g_shared[c];
        shared.lock.lock();
        if (free_block* chain = shared.chains) {
          shared.chains = chain_below(chain);
          list.head = chain;
          list.count = chain_count(chain);
        } else {
          std::tie(list.fresh, list.fresh_end) = carve(shared, c, list.limit);
        }
        shared.lock.unlock();
      }
    }
    if (free_block* head = list.head) {
      list.head = next_of(head);
      --list.count;
      block = head;
    } else if (list.fresh != list.fresh_end) {
      block = list.fresh;
      list.fresh += class_sizes[c];
    }
    if (block) ++list.taken;
  }
  if (!block) {  // the range is spent
    ++cache.others;
    return allocate_large(size);
  }
  return hand_out(block, size);
}

[[gnu::noinline]] void deallocate_slow(void* block) noexcept {
  unsigned c = class_of_block(block);
  poison(block, class_sizes[c]);
  thread_cache& cache = t_cache;
  if (cache.state == cache_state::gone) return give_one(c, block);
  if (cache.state == cache_state::fresh) set_up(cache);
#if QUON_POOL_ASAN
  // The block waits, poisoned, while later frees pass through.
  block = std::exchange(cache.quarantine[cache.quarantine_next], block);
  cache.quarantine_next = (cache.quarantine_next + 1) % quarantine_size;
  if (!block) return;
  c = class_of_block(block);
#endif
  push(cache, c, block);
}

}  // namespace

void* object_pool::allocate(std::size_t size) noexcept {
  thread_cache* cache = t_live;
  if (cache && size <= largest_class) [[likely]] {
    unsigned c = class_of(size);
    thread_list& list = cache->lists[c];
    void* block;
    if (free_block* head = list.head) [[likely]] {
      list.head = next_of(head);
      --list.count;
      block = head;
    } else if (list.fresh != list.fresh_end) {
      block = list.fresh;
      list.fresh += class_sizes[c];
    } else {
      return allocate_slow(size);
    }
    ++list.taken;
    return hand_out(block, size);
  }
  return allocate_slow(size);
}

void object_pool::deallocate(void* block) noexcept {
  uintptr_t offset = reinterpret_cast<uintptr_t>(block) - g_base.load(std::memory_order_relaxed);
  if (offset >= g_reserved.load(std::memory_order_relaxed)) return std::free(block);
#if !QUON_POOL_ASAN
  if (thread_cache* cache = t_live) [[likely]] {
    thread_list& list = cache->lists[g_span_class[offset >> span_shift]];
    if (list.count < list.limit) [[likely]] {
      link(block, list.head);
      list.head = static_cast<free_block*>(block);
      ++list.count;
      return;
    }
  }
#endif
  deallocate_slow(block);
}

std::size_t object_pool::block_size(std::size_t size) noexcept {
  if (size <= largest_class) return class_sizes[class_of(size)];
  return (size + alignment - 1) & ~(alignment - 1);
}

bool object_pool::owns(void const* block) noexcept {
  uintptr_t offset = reinterpret_cast<uintptr_t>(block) - g_base.load(std::memory_order_relaxed);
  return offset < g_reserved.load(std::memory_order_relaxed);
}

uint64_t object_pool::thread_allocations() noexcept {
  thread_cache const& cache = t_cache;
  uint64_t n = cache.others;
  for (thread_list const& list : cache.lists) n += list.taken;
  return n;
}

uint64_t object_pool::thread_pooled_bytes() noexcept {
  thread_cache const& cache = t_cache;
  uint64_t bytes = cache.other_pooled_bytes;
  for (unsigned c = 0; c < class_count; ++c) bytes += cache.lists[c].taken * class_sizes[c];
  return bytes;
}

}  // namespace quon::internal
