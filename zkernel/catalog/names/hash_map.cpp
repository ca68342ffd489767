#include "zkernel/catalog/names/hash_map.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tqr {

namespace {

uint32_t Get16Bits(unsigned char const* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

// A remainder byte as the signed number it widens to.
uint32_t SignedByte(unsigned char b) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(b)));
}

// The default folding of an ASCII unit: only the capitals change.
char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The default case folding of a text, in a buffer on the stack unless it
// needs more than 128 units.
class FoldedText {
 public:
  FoldedText(char16_t const* text, int32_t length) {
    // Names are nearly always ASCII, which folds without ICU.
    if (length <= kLocal) {
      int32_t i = 0;
      for (; i < length && text[i] <= 127; ++i) mLocal[i] = FoldAscii(text[i]);
      if (i == length) {
        mLength = length;
        return;
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    mLength = u_strFoldCase(mLocal, kLocal, text, length, U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      mHeap.reset(new char16_t[static_cast<size_t>(mLength) + 1]);
      status = U_ZERO_ERROR;
      mLength = u_strFoldCase(mHeap.get(), mLength + 1, text, length, U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status)) {
      // Folding never fails on valid arguments; hash the text as it is then.
      mHeap.reset(new char16_t[static_cast<size_t>(length) + 1]);
      std::copy(text, text + length, mHeap.get());
      mLength = length;
    }
  }
  char16_t const* data() const { return mHeap ? mHeap.get() : mLocal; }
  int32_t length() const { return mLength; }
  std::u16string_view view() const { return {data(), static_cast<size_t>(mLength)}; }

 private:
  static constexpr int32_t kLocal = 128;
  char16_t mLocal[kLocal];
  std::unique_ptr<char16_t[]> mHeap;
  int32_t mLength = 0;
};

// HashBytes over the units' bytes, low byte first, without copying them.
uint32_t HashUnits(char16_t const* units, size_t count) {
  if (count == 0) return 0;
  uint32_t hash = static_cast<uint32_t>(count * 2);
  for (size_t pairs = count >> 1; pairs > 0; --pairs) {
    hash += units[0];
    uint32_t const tmp = (static_cast<uint32_t>(units[1]) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    units += 2;
    hash += hash >> 11;
  }
  if (count & 1) {
    hash += units[0];
    hash ^= hash << 11;
    hash += hash >> 17;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 2;
  hash += hash >> 15;
  hash ^= hash << 10;
  return hash;
}

}  // namespace

uint32_t HashBytes(void const* data, size_t byteCount) {
  if (data == nullptr || byteCount == 0) return 0;
  auto const* p = static_cast<unsigned char const*>(data);
  uint32_t hash = static_cast<uint32_t>(byteCount);
  size_t const rem = byteCount & 3;
  for (size_t blocks = byteCount >> 2; blocks > 0; --blocks) {
    hash += Get16Bits(p);
    uint32_t const tmp = (Get16Bits(p + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    p += 4;
    hash += hash >> 11;
  }
  switch (rem) {
    case 3:
      hash += Get16Bits(p);
      hash ^= hash << 16;
      hash ^= SignedByte(p[2]) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += Get16Bits(p);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += SignedByte(p[0]);
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 2;
  hash += hash >> 15;
  hash ^= hash << 10;
  return hash;
}

std::u16string FoldedName(String const& name) {
  FoldedText const folded(name.c_str(), name.length());
  return std::u16string(folded.data(), static_cast<size_t>(folded.length()));
}

HashMap::HashMap(bool caseSensitive) : ArrayOfPtrs<hash_item*>(10, 1), mCaseSensitive(caseSensitive) {}

uint32_t HashMap::HashName(String const& name) const {
  std::u16string_view const units = name.view();
  if (mCaseSensitive) return HashUnits(units.data(), units.size());
  FoldedText const folded(units.data(), static_cast<int32_t>(units.size()));
  return HashUnits(folded.data(), static_cast<size_t>(folded.length()));
}

uint32_t HashMap::Position(uint32_t hash, bool& found) const {
  uint32_t lo = 1;
  uint32_t hi = get_Count() + 1;
  while (lo < hi) {
    uint32_t const mid = lo + (hi - lo) / 2;
    if (get_ItemAt(mid)->mHash < hash)
      lo = mid + 1;
    else
      hi = mid;
  }
  found = lo <= get_Count() && get_ItemAt(lo)->mHash == hash;
  return lo;
}

void HashMap::Add(String const& name, void* value) {
  if (name.isEmpty()) return;
  auto item = std::make_unique<hash_item>();
  item->mName = name;
  if (mCaseSensitive) {
    item->mKey = name.view();
  } else {
    item->mKey = FoldedName(name);
  }
  item->mHash = HashUnits(item->mKey.data(), item->mKey.size());
  item->mValue = value;
  bool found = false;
  uint32_t const position = Position(item->mHash, found);
  // Append makes the room, then the items from the position on move up one
  // place in one move: a table of thousands of fields adds each at the end.
  Append(nullptr);
  hash_item** const at = &get_ItemAt(position);
  hash_item** const last = &get_ItemAt(get_Count());
  std::move_backward(at, last, last + 1);
  *at = item.release();
}

// Each item keeps its name folded, so a look-up reads the wanted name once,
// folds it on the stack, and compares units: calls into the string or ICU
// per candidate cost more than hashing a short name.
void* HashMap::Find(String const& name) const {
  if (get_Count() == 0) return nullptr;
  std::u16string_view const units = name.view();
  if (units.empty()) return nullptr;
  if (mCaseSensitive) return FindKey(units);
  FoldedText const folded(units.data(), static_cast<int32_t>(units.size()));
  return FindKey(folded.view());
}

void* HashMap::FindKey(std::u16string_view key) const {
  uint32_t const count = get_Count();
  if (count == 0) return nullptr;
  uint32_t const hash = HashUnits(key.data(), key.size());
  // Straight over the items: a field name is looked up for every column a
  // statement names, and positions counted from 1 cost a step each.
  hash_item* const* const first = &get_ItemAt(1);
  hash_item* const* const last = first + count;
  hash_item* const* at = std::lower_bound(
      first, last, hash, [](hash_item const* item, uint32_t wanted) { return item->mHash < wanted; });
  for (; at != last && (*at)->mHash == hash; ++at)
    if ((*at)->mKey == key) return (*at)->mValue;
  return nullptr;
}

bool HashMap::Remove(String const& name, void* value) {
  if (get_Count() == 0) return false;
  uint32_t const hash = HashName(name);
  bool found = false;
  for (uint32_t i = Position(hash, found); found && i <= get_Count() && get_ItemAt(i)->mHash == hash; ++i) {
    if (get_ItemAt(i)->mValue == value) {
      RemoveAt(i);
      return true;
    }
  }
  return false;
}

void* HashMap::FindDuplicate(bool caseSensitive) const {
  // Equal names need not stand side by side: other names may share their
  // hash, and names hashed case-sensitively are asked for without case.
  std::unordered_map<std::u16string, void*> seen;
  seen.reserve(get_Count());
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    String const& name = get_ItemAt(i)->mName;
    std::u16string key = caseSensitive ? std::u16string(name.view()) : FoldedName(name);
    auto [at, inserted] = seen.emplace(std::move(key), get_ItemAt(i)->mValue);
    if (!inserted) return at->second;
  }
  return nullptr;
}

}  // namespace tqr
