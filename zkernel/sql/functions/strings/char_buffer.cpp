#include "zkernel/sql/functions/strings/char_buffer.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/system/system_probes.h"
#include "zshared/values/string/string_format.h"

namespace tqr {

namespace {

// Above this room an argument is read at its own length instead of its bound's.
constexpr int64_t kLargeRoomUnits = int64_t{1} << 16;

}  // namespace

int64_t CharBuffer::MaxUnits() {
  // A string value states its stored length in bytes in a signed 32-bit word, so no
  // value holds a longer text. Below that, one text may take a twentieth of the
  // machine's memory: a result is copied several times on its way to the caller
  // (the value, the result table, the client's text), and a text the machine cannot
  // hold all of those times is refused before it is built rather than exhausting it.
  static int64_t const units = std::min<int64_t>(
      stringformat::kMaxDiskTextBytes / sizeof(char16_t),
      std::max<int64_t>(static_cast<int64_t>(getTotalSystemMemory() / 20 / sizeof(char16_t)), kInlineUnits));
  return units;
}

char16_t* CharBuffer::Reserve(int64_t units) {
  units = std::max<int64_t>(units, 0);
  // Refused before anything is allocated: see MaxUnits.
  if (units > MaxUnits()) throw xInsufficientError(ERR_INSUFFICIENT_MEMORY);
  // Once on the heap, the buffer stays there: the block is kept for the node's life.
  if (!mOnHeap && units < kInlineUnits) return mInline.data();
  if (mOnHeap && units < mHeapUnits) return mHeap.get();
  // Twice the asked room, so that appending texts one by one allocates a few times
  // only; the room beyond the text is left unwritten, so a large block costs the
  // memory of its text alone.
  int64_t const grown = std::min(std::max<int64_t>(units + 1, 2 * units), MaxUnits() + 1);
  auto block = std::make_unique_for_overwrite<char16_t[]>(static_cast<size_t>(grown));
  std::memcpy(block.get(), data(), (static_cast<size_t>(mLength) + 1) * sizeof(char16_t));
  mHeap = std::move(block);
  mHeapUnits = grown;
  mOnHeap = true;
  return mHeap.get();
}

bool CharBuffer::Append(I_ENode& argument, uint32_t record, int32_t bound) {
  int64_t const room = Bounded(std::max(argument.get_MaxStringLength(record), 0), bound);
  // A maximal length is a bound, and a large one (LPAD to a length with an empty pad)
  // may be far above the text: such a text is taken as it is, at its own length.
  if (room > kLargeRoomUnits) {
    String const text = argument.get_String(record, bound);
    if (argument.get_IsNull()) return false;
    Append(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())));
    return true;
  }
  return AppendWithin(argument, record, room);
}

bool CharBuffer::AppendWithin(I_ENode& argument, uint32_t record, int64_t room) {
  char16_t* const start = Reserve(mLength + room) + mLength;
  char16_t* const end = argument.CopyString(record, start, static_cast<int32_t>(room));
  if (end == nullptr || argument.get_IsNull()) {
    *start = 0;
    return false;
  }
  put_Length(mLength + static_cast<int32_t>(end - start));
  return true;
}

bool CharBuffer::ReadLength(I_ENode& argument, uint32_t record, int64_t& length) {
  Clear();
  int64_t const room = std::max(argument.get_MaxStringLength(record), 0);
  if (room > kLargeRoomUnits) {
    String const text = argument.get_String(record, -1);
    if (argument.get_IsNull()) return false;
    length = text.length();
    return true;
  }
  if (!AppendWithin(argument, record, room)) return false;
  length = mLength;
  return true;
}

bool CharBuffer::Read(I_ENode& argument, uint32_t record, int32_t bound) {
  Clear();
  return Append(argument, record, bound);
}

void CharBuffer::Append(std::u16string_view text) {
  char16_t* const start = Reserve(mLength + static_cast<int64_t>(text.size())) + mLength;
  if (!text.empty()) std::memcpy(start, text.data(), text.size() * sizeof(char16_t));
  put_Length(mLength + static_cast<int32_t>(text.size()));
}

void CharBuffer::Truncate(int32_t length) {
  if (length < 0 || length >= mLength) return;
  put_Length(length);
}

void CharBuffer::put_Length(int32_t length) {
  mLength = length;
  data()[length] = 0;
}

String FirstUnitsOf(std::u16string_view text, int32_t maxLength) {
  size_t const count = static_cast<size_t>(Bounded(static_cast<int64_t>(text.size()), maxLength));
  return count == 0 ? String() : String(text.data(), static_cast<int32_t>(count));
}

char16_t* CopyUnitsTo(std::u16string_view text, char16_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 0) return nullptr;
  size_t const count = static_cast<size_t>(Bounded(static_cast<int64_t>(text.size()), capacity));
  if (count != 0) std::memcpy(buffer, text.data(), count * sizeof(char16_t));
  buffer[count] = 0;
  return buffer + count;
}

}  // namespace tqr
