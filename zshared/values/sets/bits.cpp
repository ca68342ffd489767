#include "zshared/values/sets/bits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/threads/zasync.h"
#include "zshared/values/sets/bits_binary_form.h"

static_assert(std::endian::native == std::endian::little,
              "bit arrays read their bytes as little-endian words");

namespace tqr {

namespace {

constexpr std::array<uint32_t, 256> MakeCounts() {
  std::array<uint32_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<uint32_t>(std::popcount(i));
  return table;
}
constexpr std::array<uint32_t, 256> MakeFirstIndexes() {
  std::array<uint32_t, 256> table{};
  for (unsigned i = 1; i < 256; ++i) table[i] = static_cast<uint32_t>(std::countr_zero(i)) + 1;
  return table;
}
constexpr auto kCounts = MakeCounts();
constexpr auto kFirstIndexes = MakeFirstIndexes();

// Mask of the bits lo..hi (0-based, inclusive) of one 32-bit word.
uint32_t WordMask(uint32_t lo, uint32_t hi) {
  uint32_t upper = hi == 31 ? 0xFFFFFFFFu : ((1u << (hi + 1)) - 1);
  return upper & ~((1u << lo) - 1);
}

// Built twice on x86-64, once with the popcnt instruction, chosen at load
// time: without it every word's count is a library call.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
uint32_t
CountPlain(const uint8_t* bytes, uint32_t size) {
  uint64_t total = 0;
  uint32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    total += static_cast<uint64_t>(std::popcount(word));
  }
  for (; i < size; ++i) total += kCounts[bytes[i]];
  return static_cast<uint32_t>(total);
}

[[noreturn]] void ThrowBrokenForm(const char* what) {
  throw xValueError(ERR_VALUE_INVALID, std::string("Broken bit array form: ") + what);
}

}  // namespace

const uint8_t Bits::sMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};
const uint32_t Bits::sBitsCount[256] = {
#define TQR_C(i) kCounts[i]
#define TQR_R4(i) TQR_C(i), TQR_C(i + 1), TQR_C(i + 2), TQR_C(i + 3)
#define TQR_R16(i) TQR_R4(i), TQR_R4(i + 4), TQR_R4(i + 8), TQR_R4(i + 12)
#define TQR_R64(i) TQR_R16(i), TQR_R16(i + 16), TQR_R16(i + 32), TQR_R16(i + 48)
    TQR_R64(0), TQR_R64(64), TQR_R64(128), TQR_R64(192)};
#undef TQR_C
#define TQR_C(i) kFirstIndexes[i]
const uint32_t Bits::sFirstBitIndex[256] = {TQR_R64(0), TQR_R64(64), TQR_R64(128), TQR_R64(192)};
#undef TQR_C
#undef TQR_R4
#undef TQR_R16
#undef TQR_R64

std::atomic<uint32_t> Bits::sTotalSize{0};

uint32_t CountBitsInBlock(const uint8_t* bytes, uint32_t size) {
  if (gpThreadPool == nullptr || size <= kBitCountPiece) return CountPlain(bytes, size);
  std::vector<std::future<uint32_t>> jobs;
  jobs.reserve(size / kBitCountPiece + 1);
  try {
    for (uint32_t offset = 0; offset < size; offset += kBitCountPiece)
      jobs.push_back(zasync(CountPlain, bytes + offset, std::min(kBitCountPiece, size - offset)));
  } catch (...) {
    for (auto& job : jobs) job.wait();
    throw;
  }
  uint64_t total = 0;
  for (auto& job : jobs) job.wait();
  for (auto& job : jobs) total += job.get();
  return static_cast<uint32_t>(total);
}

uint32_t Bits::StorageSizeFor(uint32_t maxValue) {
  if (maxValue == 0) return 0;
  uint64_t bytes = (static_cast<uint64_t>(maxValue) + 7) / 8;
  return static_cast<uint32_t>((bytes & ~uint64_t{3}) + 4);
}

Bits::Bits(const Bits& other) : mMaxValue(other.mMaxValue), mSize(other.mSize), mCount_1(other.mCount_1) {
  if (mSize != 0) {
    AllocateWords(mSize);
    memcpy_mt(Bytes(), other.Bytes(), mSize);
    sTotalSize.fetch_add(mSize, std::memory_order_relaxed);
  }
}

Bits::Bits(Bits&& other) noexcept
    : mMaxValue(std::exchange(other.mMaxValue, 0)),
      mSize(std::exchange(other.mSize, 0)),
      mWords(std::move(other.mWords)),
      mCount_1(std::exchange(other.mCount_1, 0)) {}

Bits::~Bits() {
  Free();
}

void Bits::Free() {
  if (mWords) {
    mWords.reset();
    sTotalSize.fetch_sub(mSize, std::memory_order_relaxed);
  }
  mSize = 0;
}

void Bits::InitSelf(uint32_t maxValue) {
  Free();
  mMaxValue = maxValue;
  mCount_1 = 0;
  mSize = StorageSizeFor(maxValue);
  if (mSize != 0) {
    AllocateWords(mSize);
    memset_mt(Bytes(), 0, mSize);
    sTotalSize.fetch_add(mSize, std::memory_order_relaxed);
  }
}

void Bits::put_MaxValue(uint32_t value) {
  uint64_t room = static_cast<uint64_t>(mSize) * 8;
  mMaxValue = value > room ? static_cast<uint32_t>(room) : value;
}

Bits& Bits::operator=(const Bits& other) {
  if (this != &other) {
    uint32_t common = std::min(mSize, other.mSize);
    if (common != 0) memcpy_mt(Bytes(), other.Bytes(), common);
    RefreshCount_1();
  }
  return *this;
}

Bits& Bits::operator=(const char* text) {
  for (uint32_t i = 1; text != nullptr && text[i - 1] != 0; ++i)
    if (text[i - 1] != '0') Append(i);
  return *this;
}

void Bits::AppendSorted_123(const uint32_t* first, const uint32_t* last) {
  for (; first != last; ++first) Append(*first);
}

void Bits::AppendSorted_321(const uint32_t* first, const uint32_t* last) {
  for (; last != first; --last) Append(*last);
}

void Bits::SetBits(uint32_t from, uint32_t to) {
  ChangeBits(from, to, true);
}

void Bits::ClearBits(uint32_t from, uint32_t to) {
  ChangeBits(from, to, false);
}

void Bits::ChangeBits(uint32_t from, uint32_t to, bool set) {
  if (to < from || from > mMaxValue) return;
  to = std::max<uint32_t>(std::min(to, mMaxValue), 1);
  from = std::max<uint32_t>(from, 1);
  uint32_t lo = from - 1, hi = to - 1;
  uint32_t firstWord = lo / 32, lastWord = hi / 32;
  auto changeMasked = [this, set](uint32_t w, uint32_t mask) {
    uint32_t old = LoadWord(w);
    uint32_t changed = static_cast<uint32_t>(std::popcount(mask & (set ? ~old : old)));
    mCount_1 = set ? mCount_1 + changed : mCount_1 - changed;
    StoreWord(w, set ? old | mask : old & ~mask);
  };
  if (firstWord == lastWord) {
    changeMasked(firstWord, WordMask(lo % 32, hi % 32));
    return;
  }
  changeMasked(firstWord, WordMask(lo % 32, 31));
  uint32_t middle = lastWord - firstWord - 1;
  if (middle != 0) {
    uint8_t* start = Bytes() + (firstWord + 1) * 4;
    uint32_t present = CountBitsInBlock(start, middle * 4);
    memset_mt(start, set ? 0xFF : 0, middle * 4);
    mCount_1 = set ? mCount_1 + (middle * 32 - present) : mCount_1 - present;
  }
  changeMasked(lastWord, WordMask(0, hi % 32));
}

void Bits::SetAll() {
  if (mSize != 0) memset_mt(Bytes(), 0xFF, mSize);
  mCount_1 = mMaxValue;
}

void Bits::ClearAll() {
  if (mSize != 0) memset_mt(Bytes(), 0, mSize);
  mCount_1 = 0;
}

void Bits::Invert() {
  for (uint32_t w = 0; w < WordCount(); ++w) StoreWord(w, ~LoadWord(w));
  mCount_1 = mMaxValue - mCount_1;
}

bool Bits::IsEqual(const Bits& other) const {
  if (mMaxValue != other.mMaxValue || mCount_1 != other.mCount_1) return false;
  // Spare bits and storage beyond the ids do not take part.
  uint32_t fullWords = mMaxValue / 32;
  if (fullWords != 0 && std::memcmp(Bytes(), other.Bytes(), fullWords * 4) != 0) return false;
  if (mMaxValue % 32 == 0) return true;
  uint32_t mask = WordMask(0, mMaxValue % 32 - 1);
  return (LoadWord(fullWords) & mask) == (other.LoadWord(fullWords) & mask);
}

template <class F>
void Bits::CombineInPlace(const Bits& other, F f) {
  uint32_t words = std::min(WordCount(), other.WordCount());
  for (uint32_t w = 0; w < words; ++w) StoreWord(w, f(LoadWord(w), other.LoadWord(w)));
  RefreshCount_1();
}

void Bits::UnionInPlace(const Bits& other) {
  CombineInPlace(other, [](uint32_t x, uint32_t y) { return x | y; });
}

void Bits::IntersectionInPlace(const Bits& other) {
  uint32_t common = std::min(mSize, other.mSize);
  if (mSize > common) memset_mt(Bytes() + common, 0, mSize - common);
  CombineInPlace(other, [](uint32_t x, uint32_t y) { return x & y; });
}

void Bits::DifferenceInPlace(const Bits& other) {
  CombineInPlace(other, [](uint32_t x, uint32_t y) { return x & ~y; });
}

void Bits::SymmetricDifferenceInPlace(const Bits& other) {
  CombineInPlace(other, [](uint32_t x, uint32_t y) { return x ^ y; });
}

uint32_t Bits::CopyIds(uint32_t* out, uint32_t limit) const {
  if (mMaxValue == 0 || limit == 0) return 0;
  uint32_t written = 0;
  uint32_t lastWord = (mMaxValue - 1) / 32;
  for (uint32_t w = 0; w <= lastWord; ++w) {
    uint32_t word = LoadWord(w);
    if (w == lastWord) word &= WordMask(0, (mMaxValue - 1) % 32);
    for (uint32_t base = w * 32 + 1; word != 0; word &= word - 1) {
      out[written++] = base + static_cast<uint32_t>(std::countr_zero(word));
      if (written == limit) return written;
    }
  }
  return written;
}

uint32_t Bits::FindFirst_1_Bit() const {
  return FindNext(1, true);
}

uint32_t Bits::FindNth_1_Bit(uint32_t n) const {
  if (n == 0) return 0;
  uint32_t seen = 0;
  for (uint32_t w = 0; w < WordCount(); ++w) {
    uint32_t word = LoadWord(w);
    uint32_t here = static_cast<uint32_t>(std::popcount(word));
    if (seen + here >= n) {
      for (uint32_t k = n - seen; k > 1; --k) word &= word - 1;  // drop the lower 1-bits
      uint64_t id = static_cast<uint64_t>(w) * 32 + static_cast<uint32_t>(std::countr_zero(word)) + 1;
      return id <= mMaxValue ? static_cast<uint32_t>(id) : 0;
    }
    seen += here;
  }
  return 0;
}

uint32_t Bits::CountBits_1() const {
  if (mSize == 0 || mMaxValue == 0) return 0;
  uint32_t fullWords = mMaxValue / 32;
  uint32_t count = CountBitsInBlock(Bytes(), fullWords * 4);
  if (mMaxValue % 32 != 0)
    count += static_cast<uint32_t>(std::popcount(LoadWord(fullWords) & WordMask(0, mMaxValue % 32 - 1)));
  return count;
}

uint32_t Bits::CountInRange(uint32_t from, uint32_t to) const {
  if (mSize == 0 || from == 0 || to < from || from > mMaxValue) return 0;
  to = std::min(to, mMaxValue);
  uint32_t lo = from - 1, hi = to - 1;
  uint32_t firstWord = lo / 32, lastWord = hi / 32;
  if (firstWord == lastWord)
    return static_cast<uint32_t>(std::popcount(LoadWord(firstWord) & WordMask(lo % 32, hi % 32)));
  uint32_t count = static_cast<uint32_t>(std::popcount(LoadWord(firstWord) & WordMask(lo % 32, 31)));
  count += CountBitsInBlock(Bytes() + (firstWord + 1) * 4, (lastWord - firstWord - 1) * 4);
  count += static_cast<uint32_t>(std::popcount(LoadWord(lastWord) & WordMask(0, hi % 32)));
  return count;
}

uint32_t Bits::FindNext(uint32_t from, bool present) const {
  if (from == 0) from = 1;
  if (from > mMaxValue || mSize == 0) return 0;
  uint32_t bit = from - 1;
  uint32_t w = bit / 32;
  uint32_t lastWord = (mMaxValue - 1) / 32;
  uint32_t word = (present ? LoadWord(w) : ~LoadWord(w)) & WordMask(bit % 32, 31);
  while (word == 0) {
    if (++w > lastWord) return 0;
    word = present ? LoadWord(w) : ~LoadWord(w);
  }
  uint64_t id = static_cast<uint64_t>(w) * 32 + static_cast<uint32_t>(std::countr_zero(word)) + 1;
  return id <= mMaxValue ? static_cast<uint32_t>(id) : 0;
}

uint32_t Bits::FindPrev(uint32_t from, bool present) const {
  from = std::min(from, mMaxValue);
  if (from == 0 || mSize == 0) return 0;
  uint32_t bit = from - 1;
  uint32_t w = bit / 32;
  uint32_t word = (present ? LoadWord(w) : ~LoadWord(w)) & WordMask(0, bit % 32);
  while (word == 0) {
    if (w-- == 0) return 0;
    word = present ? LoadWord(w) : ~LoadWord(w);
  }
  return w * 32 + (31 - static_cast<uint32_t>(std::countl_zero(word))) + 1;
}

void Bits::get_NonZeroBounds(uint32_t& first, uint32_t& last) const {
  uint32_t words = WordCount();
  first = 0;
  while (first < words && LoadWord(first) == 0) ++first;
  if (first == words) {
    // Every word is 0: an empty range, first above last even without storage.
    first = std::max<uint32_t>(words, 1);
    last = first - 1;
    return;
  }
  last = words - 1;
  while (LoadWord(last) == 0) --last;
}

void Bits::ToBinaryRepresentation(uint8_t* out) const {
  std::memcpy(out + bits_form::kSizeOffset, &mSize, 4);
  std::memcpy(out + bits_form::kMaxValueOffset, &mMaxValue, 4);
  if (mSize != 0) memcpy_mt(out + bits_form::kHeaderSize, Bytes(), mSize);
}

void Bits::FromBinaryRepresentation(const uint8_t* in, uint32_t available) {
  if (available < bits_form::kHeaderSize) ThrowBrokenForm("the header is cut short");
  uint32_t size, maxValue;
  std::memcpy(&size, in + bits_form::kSizeOffset, 4);
  std::memcpy(&maxValue, in + bits_form::kMaxValueOffset, 4);
  if (size > available - bits_form::kHeaderSize) ThrowBrokenForm("the storage is cut short");
  if (size % 4 != 0) ThrowBrokenForm("the storage is not whole words");
  if (maxValue > static_cast<uint64_t>(size) * 8) ThrowBrokenForm("the maximum does not fit the storage");
  Free();
  mSize = size;
  mMaxValue = maxValue;
  if (size != 0) {
    AllocateWords(size);
    memcpy_mt(Bytes(), in + bits_form::kHeaderSize, size);
    sTotalSize.fetch_add(size, std::memory_order_relaxed);
  }
  RefreshCount_1();
}

bool BitsIterator_RO::NextBit() {
  if (mPos >= mBits->get_MaxValue()) return false;
  ++mPos;
  return true;
}

bool BitsIterator_RO::PrevBit() {
  if (mPos <= 1) return false;
  --mPos;
  return true;
}

bool BitsIterator_RO::GoToBit(uint32_t id) {
  if (id == 0 || id > mBits->get_MaxValue()) return false;
  mPos = id;
  return true;
}

bool BitsIterator_RO::GoTo(uint32_t n) {
  uint32_t id = mBits->FindNth_1_Bit(n);
  if (id == 0) return false;
  mPos = id;
  return true;
}

bool BitsIterator_RO::First(bool present) {
  return Step(1, present, true);
}

bool BitsIterator_RO::Last(bool present) {
  return Step(mBits->get_MaxValue(), present, false);
}

bool BitsIterator_RO::Step(uint32_t from, bool present, bool up) {
  uint32_t id = up ? mBits->FindNext(from, present) : mBits->FindPrev(from, present);
  if (id == 0) return false;
  mPos = id;
  return true;
}

}  // namespace tqr
