// Makers of nodes by class name: a class built into the kernel installs its
// maker under its name at start, and callers that know only the name (the
// SQL builders, the function catalogue) find it there. Safe to use from
// several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tqr {

template <class Maker>
class ClassMakerRegistry {
 public:
  // Installs the class's maker (null removes it) and answers the one it replaces.
  Maker Set(std::string_view className, Maker maker) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mMakers.find(className);
    Maker const previous = found == mMakers.end() ? nullptr : found->second;
    if (maker == nullptr) {
      if (found != mMakers.end()) mMakers.erase(found);
    } else if (found == mMakers.end()) {
      mMakers.emplace(std::string(className), maker);
    } else {
      found->second = maker;
    }
    mGeneration.fetch_add(1, std::memory_order_release);
    return previous;
  }

  // The class's maker, or null.
  Maker Find(std::string_view className) const {
    uint64_t generation = 0;
    return Find(className, generation);
  }
  // The same, with the generation the answer holds for.
  Maker Find(std::string_view className, uint64_t& generation) const {
    std::lock_guard<std::mutex> lock(mMutex);
    generation = mGeneration.load(std::memory_order_relaxed);
    auto found = mMakers.find(className);
    return found == mMakers.end() ? nullptr : found->second;
  }
  // Counts the changes: an answer kept from generation g is the registry's
  // answer while get_Generation() is still g. Never 0.
  uint64_t get_Generation() const { return mGeneration.load(std::memory_order_acquire); }

 private:
  // Hashed and found by the name's view: a look-up compares one name, not a
  // path of them, and every operator of every text statement is looked up.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>{}(name);
    }
  };
  mutable std::mutex mMutex;
  std::atomic<uint64_t> mGeneration{1};
  std::unordered_map<std::string, Maker, NameHash, std::equal_to<>> mMakers;
};

}  // namespace tqr
