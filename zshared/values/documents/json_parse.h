// A second, independent JSON reader: parses a writable text buffer in place
// into 64-bit tagged values whose nodes come from a zone allocator. Strings
// are unescaped inside the buffer, so the values live as long as both the
// buffer and the allocator.
//
// JsonValue layout: a number is the IEEE double itself; any other kind is a
// quiet NaN (bits 51..62 set, sign clear) with the tag in bits 47..50 and the
// payload in bits 0..46 (a pointer or a small integer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tqr {

class String;

enum JsonTag : uint32_t {
  kJsonNumber = 0,
  kJsonString = 1,  // payload: zero-terminated UTF-8 inside the buffer
  kJsonBool = 2,    // payload: 1 true, 0 false
  kJsonArray = 3,   // payload: first JsonNode, or null when empty
  kJsonObject = 4,  // payload: first JsonNode, or null when empty
  kJsonNull = 15
};

enum JsonParseStatus : int {
  kJsonOk = 0,
  kJsonBadNumber = 1,
  kJsonBadString = 2,
  kJsonBadIdentifier = 3,
  kJsonStackOverflow = 4,
  kJsonStackUnderflow = 5,
  kJsonMismatchBracket = 6,
  kJsonUnexpectedCharacter = 7,
  kJsonUnquotedKey = 8,
  kJsonBreakingBad = 9,        // the text ended inside an unfinished value
  kJsonAllocationFailure = 10  // the allocator had no memory for a node
};

struct JsonNode;

class JsonValue {
 public:
  static constexpr uint64_t kNanMask = 0x7FF8000000000000ull;
  static constexpr uint64_t kPayloadMask = (1ull << 47) - 1;

  JsonValue() : mBits(kNanMask | (uint64_t(kJsonNull) << 47)) {}
  JsonValue(double number) { std::memcpy(&mBits, &number, sizeof number); }
  JsonValue(JsonTag tag, const void* payload)
      : mBits(kNanMask | (uint64_t(tag) << 47) | (reinterpret_cast<uintptr_t>(payload) & kPayloadMask)) {}
  JsonValue(JsonTag tag, uint64_t payload)
      : mBits(kNanMask | (uint64_t(tag) << 47) | (payload & kPayloadMask)) {}

  bool isDouble() const { return getTag() == kJsonNumber; }
  JsonTag getTag() const {
    if ((mBits >> 51) != (kNanMask >> 51)) return kJsonNumber;
    return static_cast<JsonTag>((mBits >> 47) & 0xF);
  }
  uint64_t getPayload() const { return mBits & kPayloadMask; }
  double toNumber() const {
    double d;
    std::memcpy(&d, &mBits, sizeof d);
    return d;
  }
  bool toBool() const { return getPayload() != 0; }
  char* toString() const { return reinterpret_cast<char*>(static_cast<uintptr_t>(getPayload())); }
  JsonNode* toNode() const { return reinterpret_cast<JsonNode*>(static_cast<uintptr_t>(getPayload())); }

 private:
  uint64_t mBits;
};

struct JsonNode {
  JsonValue value;
  JsonNode* next = nullptr;
  char* key = nullptr;  // objects only
};

// Hands out memory from 4096-byte zones; frees every zone when destroyed.
class JsonAllocator {
 public:
  static constexpr size_t kZoneSize = 4096;

  JsonAllocator() = default;
  ~JsonAllocator();
  JsonAllocator(const JsonAllocator&) = delete;
  JsonAllocator& operator=(const JsonAllocator&) = delete;

  // n bytes at the alignment (a power of two), or null when the heap is exhausted.
  void* allocate(size_t n, size_t alignment = 8);

 private:
  struct Zone {
    Zone* next;
  };
  Zone* mHead = nullptr;
  size_t mUsed = 0;  // bytes of the head zone in use, header included
};

JsonParseStatus json_parse(char* text, char** end, JsonValue* value, JsonAllocator& allocator);

// Appends to out the value of every member of object whose key matches key
// without regard to letter case; the result tells whether the last match was
// a number, string or boolean.
bool GetSimpleValue(const JsonValue& object, const String& key, String& out);

}  // namespace tqr
