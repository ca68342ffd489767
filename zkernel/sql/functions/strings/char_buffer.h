// The UTF-16 work buffer a string function reads its arguments into and
// builds its results in: 256 units inside the node, so that short texts need
// no allocation, and a heap block for longer ones that grows when needed and
// stays until the node goes. A copied node starts with empty buffers.
//
// Lengths are UTF-16 code units. The text is always followed by a zero unit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class CharBuffer {
 public:
  static constexpr int32_t kInlineUnits = 256;

  CharBuffer() = default;
  CharBuffer(CharBuffer const&) : CharBuffer() {}
  CharBuffer& operator=(CharBuffer const&) = delete;

  // The longest text a buffer takes; Reserve refuses more with 0x53502.
  static int64_t MaxUnits();

  // Room for `units` units and the zero after them; the text held so far is
  // kept. Answers the start of the room.
  char16_t* Reserve(int64_t units);
  // Reads the argument's text for the record, at most `bound` units (-1: no
  // bound): the room is sized from the argument's maximal length. False when
  // the argument is NULL (the buffer then holds an empty text).
  bool Read(I_ENode& argument, uint32_t record, int32_t bound = -1);
  // The same, appending to the text held.
  bool Append(I_ENode& argument, uint32_t record, int32_t bound = -1);
  // The length of the argument's text for the record, as Read would hold it;
  // false for NULL. A long text is measured where it is read, not copied into
  // the buffer too.
  bool ReadLength(I_ENode& argument, uint32_t record, int64_t& length);
  void Append(std::u16string_view text);
  // Keeps the first `length` units (a shorter text only).
  void Truncate(int32_t length);
  void Clear() { Truncate(0); }
  // Sets the length of a text written through data() after Reserve.
  void put_Length(int32_t length);

  char16_t* data() { return mOnHeap ? mHeap.get() : mInline.data(); }
  char16_t const* data() const { return mOnHeap ? mHeap.get() : mInline.data(); }
  int32_t length() const { return mLength; }
  std::u16string_view view() const { return {data(), static_cast<size_t>(mLength)}; }

 private:
  // Appends the argument's text, known to take at most `room` units.
  bool AppendWithin(I_ENode& argument, uint32_t record, int64_t room);

  std::array<char16_t, kInlineUnits> mInline{};
  std::unique_ptr<char16_t[]> mHeap;
  int64_t mHeapUnits = 0;
  bool mOnHeap = false;
  int32_t mLength = 0;
};

// Results of string functions in the caller's two forms: the first
// `maxLength` units (-1: all) as a string, and at most `capacity` units and a
// zero into the caller's buffer (null for a null buffer or a negative
// capacity).
String FirstUnitsOf(std::u16string_view text, int32_t maxLength);
char16_t* CopyUnitsTo(std::u16string_view text, char16_t* buffer, int32_t capacity);

// The smaller of a length and a caller's bound (-1: none).
constexpr int64_t Bounded(int64_t length, int32_t bound) {
  return bound >= 0 && bound < length ? bound : length;
}

}  // namespace tqr
