// The corrupt-input driver: derives damaged copies of a good encoded form
// (cut short at every length, single bytes flipped, 32-bit fields replaced by
// huge and negative numbers, random bytes from a fixed seed) and hands each to
// a reader. A reader may succeed or throw an error of the xException family;
// anything else fails the test, and a crash or overrun is caught by the
// sanitizers. Every copy lives in a heap block of exactly its size, so an
// overrun of even one byte is seen.
//
// Set ZARQUINE_CORRUPT_TRACE=1 to print each case before it runs: the last
// line names the case that crashed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"

namespace tqr::test::corrupt {

using Bytes = std::vector<uint8_t>;

enum class Mutation { Truncate, Flip, Number, Random };

struct Plan {
  // The first `protect` bytes are never changed by flips and random bytes
  // (a disk form's own length, which only its caller can bound).
  size_t protect = 0;
  bool truncate = true;
  size_t truncateAll = 64;
  // 32-bit fields are replaced only at these offsets; empty: at every
  // offset up to numberLimit.
  std::vector<size_t> numberOffsets;
  size_t flipLimit = 40;
  size_t numberLimit = 40;
  // Replacement numbers (empty: HugeNumbers) and their byte orders.
  std::vector<uint32_t> numbers;
  bool bigEndian = true;
  bool littleEndian = true;
  // Random cases keep the good form's length (forms without an outer length).
  bool keepLength = false;
  int randomCount = 120;
  uint32_t seed = 20261217;
};

// Numbers a corrupted count or length field is replaced by: sizes no packet
// holds, sign-bit values and one past the usual limits.
inline const std::vector<uint32_t>& HugeNumbers() {
  static const std::vector<uint32_t> numbers = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu,
                                                0x40000001u, 0x00FFFFFFu, 0x00010001u};
  return numbers;
}

struct Case {
  Mutation kind;
  std::string what;
  Bytes bytes;
};

inline bool TraceCases() {
  static const bool on = std::getenv("ZARQUINE_CORRUPT_TRACE") != nullptr;
  return on;
}

// Calls visit(Case) for every corrupted copy of good that the plan allows,
// limited to the kinds in `kinds`.
inline void ForEachCase(const Bytes& good, const Plan& plan, const std::vector<Mutation>& kinds,
                        const std::function<void(const Case&)>& visit) {
  auto wanted = [&](Mutation m) {
    for (Mutation k : kinds)
      if (k == m) return true;
    return false;
  };
  const size_t n = good.size();
  if (plan.truncate && wanted(Mutation::Truncate)) {
    // Every short length, then a sample of the longer ones.
    const size_t step = n <= plan.truncateAll ? 1 : n / plan.truncateAll;
    for (size_t length = 0; length < n; length += length < plan.truncateAll ? 1 : step)
      visit({Mutation::Truncate, "cut to " + std::to_string(length),
             Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length))});
  }
  if (wanted(Mutation::Flip)) {
    const size_t last = std::min(n, plan.protect + plan.flipLimit);
    for (size_t at = plan.protect; at < last; ++at) {
      for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes bytes = good;
        bytes[at] ^= mask;
        visit({Mutation::Flip, "byte " + std::to_string(at) + " ^ " + std::to_string(mask), bytes});
      }
    }
  }
  if (wanted(Mutation::Number) && n >= 4) {
    std::vector<size_t> offsets = plan.numberOffsets;
    if (offsets.empty())
      for (size_t at = 0; at + 4 <= n && at < plan.numberLimit; ++at) offsets.push_back(at);
    for (size_t at : offsets) {
      if (at + 4 > n) continue;
      for (uint32_t number : plan.numbers.empty() ? HugeNumbers() : plan.numbers) {
        for (bool bigEndian : {true, false}) {
          if (bigEndian ? !plan.bigEndian : !plan.littleEndian) continue;
          Bytes bytes = good;
          for (size_t i = 0; i < 4; ++i) {
            const size_t shift = bigEndian ? 8 * (3 - i) : 8 * i;
            bytes[at + i] = static_cast<uint8_t>(number >> shift);
          }
          char what[64];
          std::snprintf(what, sizeof what, "0x%08X (%s) at %zu", number, bigEndian ? "BE" : "LE", at);
          visit({Mutation::Number, what, bytes});
        }
      }
    }
  }
  if (wanted(Mutation::Random)) {
    std::mt19937 random(plan.seed);
    for (int i = 0; i < plan.randomCount; ++i) {
      Bytes bytes;
      if (i % 2 == 0 || n <= plan.protect) {
        // A whole random form, of a length near the good one.
        if (plan.protect) continue;
        bytes.resize(plan.keepLength ? n : random() % (n + 9));
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
      } else {
        bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c)
          bytes[plan.protect + random() % (n - plan.protect)] = static_cast<uint8_t>(random());
      }
      visit({Mutation::Random, "random #" + std::to_string(i), bytes});
    }
  }
}

// Runs one read; true when it succeeded, false when it threw an error of the
// family. Any other exception fails the test with the case's name.
inline bool ReadsOrRefuses(const std::string& subject, const Case& c,
                           const std::function<void(const Bytes&)>& read) {
  if (TraceCases()) std::fprintf(stderr, "[corrupt] %s: %s\n", subject.c_str(), c.what.c_str());
  try {
    // A block of exactly the case's size: nothing past it is readable.
    Bytes exact(c.bytes.begin(), c.bytes.end());
    exact.shrink_to_fit();
    read(exact);
    return true;
  } catch (const xException&) {
    return false;
  } catch (const std::exception& e) {
    ADD_FAILURE() << subject << ", " << c.what << ": threw " << e.what() << " outside the error family";
  } catch (...) {
    ADD_FAILURE() << subject << ", " << c.what << ": threw something outside the error family";
  }
  return false;
}

struct Tally {
  int good = 0;
  int refused = 0;
};

// Every case of the plan through read; returns how many read and how many
// were refused.
inline Tally Sweep(const std::string& subject, const Bytes& good, const Plan& plan,
                   const std::vector<Mutation>& kinds, const std::function<void(const Bytes&)>& read) {
  Tally tally;
  ForEachCase(good, plan, kinds, [&](const Case& c) {
    if (ReadsOrRefuses(subject, c, read))
      ++tally.good;
    else
      ++tally.refused;
  });
  return tally;
}

inline const char* Name(Mutation m) {
  switch (m) {
    case Mutation::Truncate:
      return "Truncate";
    case Mutation::Flip:
      return "Flip";
    case Mutation::Number:
      return "Number";
    case Mutation::Random:
      return "Random";
  }
  return "?";
}

inline void PrintTo(Mutation m, std::ostream* os) {
  *os << Name(m);
}

inline const std::vector<Mutation>& AllMutations() {
  static const std::vector<Mutation> all = {Mutation::Truncate, Mutation::Flip, Mutation::Number,
                                            Mutation::Random};
  return all;
}

}  // namespace tqr::test::corrupt
