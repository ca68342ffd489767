#include "zshared/values/documents/json_parse.h"

#include <strings.h>

#include <cstdlib>
#include <new>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// ---- allocator ----

JsonAllocator::~JsonAllocator() {
  while (mHead != nullptr) {
    Zone* next = mHead->next;
    std::free(mHead);
    mHead = next;
  }
}

void* JsonAllocator::allocate(size_t n, size_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  auto alignUp = [alignment](uintptr_t p) { return (p + alignment - 1) & ~uintptr_t(alignment - 1); };
  if (mHead != nullptr) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(mHead);
    const uintptr_t at = alignUp(base + mUsed);
    if (at >= base + mUsed && n <= kZoneSize && at - base <= kZoneSize - n) {
      mUsed = at - base + n;
      return reinterpret_cast<void*>(at);
    }
  }
  const size_t header = sizeof(Zone);
  const bool oversized = n > kZoneSize - header - alignment;
  if (oversized && n > SIZE_MAX - alignment - header) return nullptr;
  const size_t size = oversized ? n + alignment + header : kZoneSize;
  Zone* zone = static_cast<Zone*>(std::malloc(size));
  if (zone == nullptr) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(zone);
  const uintptr_t at = alignUp(base + header);
  if (oversized && mHead != nullptr) {
    // Behind the head, so the head keeps serving small requests.
    zone->next = mHead->next;
    mHead->next = zone;
  } else {
    zone->next = mHead;
    mHead = zone;
    mUsed = oversized ? kZoneSize : at - base + n;
  }
  return reinterpret_cast<void*>(at);
}

// ---- reader ----

namespace {

constexpr int kMaxDepth = 32;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsDelimiter(char c) {
  return IsSpace(c) || c == ',' || c == ':' || c == ']' || c == '}' || c == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 10 (or 0.1) to the power, by repeated squaring.
double PowerOfTen(double base, unsigned exponent) {
  double result = 1.0;
  while (exponent != 0) {
    if (exponent & 1u) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

// Reads a number starting at s; false when it is malformed.
bool ReadNumber(char*& s, double& out) {
  const bool negative = *s == '-';
  if (negative) ++s;
  if (!IsDigit(*s)) return false;
  double number = 0;
  while (IsDigit(*s)) number = number * 10 + (*s++ - '0');
  if (*s == '.') {
    ++s;
    if (!IsDigit(*s)) return false;
    double fraction = 1;
    while (IsDigit(*s)) {
      fraction *= 0.1;
      number += (*s++ - '0') * fraction;
    }
  }
  if (*s == 'e' || *s == 'E') {
    ++s;
    bool smaller = false;
    if (*s == '+' || *s == '-') smaller = *s++ == '-';
    if (!IsDigit(*s)) return false;
    unsigned exponent = 0;
    while (IsDigit(*s)) {
      if (exponent < 100000) exponent = exponent * 10 + unsigned(*s - '0');
      ++s;
    }
    number *= PowerOfTen(smaller ? 0.1 : 10.0, exponent);
  }
  out = negative ? -number : number;
  return true;
}

// Unescapes the string whose opening quote precedes s, in place; s ends
// after the closing quote. False when it is malformed or unterminated.
bool ReadString(char*& s) {
  char* out = s;
  for (;;) {
    char c = *s++;
    if (c == 0) return false;
    if (c == '"') {
      *out = 0;
      return true;
    }
    if (c != '\\') {
      *out++ = c;
      continue;
    }
    switch (*s++) {
      case '"':
        *out++ = '"';
        break;
      case '\\':
        *out++ = '\\';
        break;
      case '/':
        *out++ = '/';
        break;
      case 'b':
        *out++ = '\b';
        break;
      case 'f':
        *out++ = '\f';
        break;
      case 'n':
        *out++ = '\n';
        break;
      case 'r':
        *out++ = '\r';
        break;
      case 't':
        *out++ = '\t';
        break;
      case 'u': {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexValue(*s++);
          if (digit < 0) return false;
          code = code * 16 + unsigned(digit);
        }
        if (code < 0x80) {
          *out++ = char(code);
        } else if (code < 0x800) {
          *out++ = char(0xC0 | (code >> 6));
          *out++ = char(0x80 | (code & 0x3F));
        } else {
          *out++ = char(0xE0 | (code >> 12));
          *out++ = char(0x80 | ((code >> 6) & 0x3F));
          *out++ = char(0x80 | (code & 0x3F));
        }
        break;
      }
      default:
        return false;
    }
  }
}

bool ReadWord(char*& s, const char* rest) {
  const size_t length = std::strlen(rest);
  if (std::strncmp(s, rest, length) != 0) return false;
  s += length;
  return IsDelimiter(*s);
}

struct Level {
  JsonTag tag;
  JsonNode* head;
  JsonNode* tail;
  char* key;  // the key read and waiting for its value
};

}  // namespace

JsonParseStatus json_parse(char* s, char** end, JsonValue* value, JsonAllocator& allocator) {
  Level levels[kMaxDepth];
  int depth = -1;
  bool separated = true;  // a value may come next
  char* dummy = nullptr;
  if (end == nullptr) end = &dummy;
  *end = s;
  if (s == nullptr) return kJsonBreakingBad;

  for (;;) {
    while (IsSpace(*s)) ++s;
    *end = s;
    if (*s == 0) break;
    JsonValue item;
    char c = *s;
    switch (c) {
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        double number = 0;
        if (!ReadNumber(s, number) || !IsDelimiter(*s)) {
          *end = s;
          return kJsonBadNumber;
        }
        item = JsonValue(number);
        break;
      }
      case '"': {
        char* text = ++s;
        if (!ReadString(s) || !IsDelimiter(*s)) {
          *end = s;
          return kJsonBadString;
        }
        item = JsonValue(kJsonString, static_cast<const void*>(text));
        break;
      }
      case 't':
      case 'f':
      case 'n': {
        const bool ok = c == 't'   ? ReadWord(s, "true")
                        : c == 'f' ? ReadWord(s, "false")
                                   : ReadWord(s, "null");
        if (!ok) {
          *end = s;
          return kJsonBadIdentifier;
        }
        item = c == 'n' ? JsonValue() : JsonValue(kJsonBool, uint64_t(c == 't'));
        break;
      }
      case '[':
      case '{':
        if (depth >= 0 && !separated) return kJsonUnexpectedCharacter;
        if (depth >= 0 && levels[depth].tag == kJsonObject && levels[depth].key == nullptr)
          return kJsonUnquotedKey;
        if (++depth == kMaxDepth) return kJsonStackOverflow;
        levels[depth] = {c == '[' ? kJsonArray : kJsonObject, nullptr, nullptr, nullptr};
        separated = true;
        ++s;
        continue;
      case ']':
      case '}': {
        if (depth < 0) return kJsonStackUnderflow;
        Level& level = levels[depth];
        if (level.tag != (c == ']' ? kJsonArray : kJsonObject)) return kJsonMismatchBracket;
        if (level.key != nullptr || (separated && level.head != nullptr)) return kJsonUnexpectedCharacter;
        ++s;
        item = JsonValue(level.tag, static_cast<const void*>(level.head));
        --depth;
        // The closed container is the value that the level below waits for.
        separated = true;
        break;
      }
      case ',':
        if (depth < 0 || separated || levels[depth].key != nullptr) return kJsonUnexpectedCharacter;
        separated = true;
        ++s;
        continue;
      case ':':
        if (depth < 0 || separated || levels[depth].tag != kJsonObject || levels[depth].key == nullptr)
          return kJsonUnexpectedCharacter;
        separated = true;
        ++s;
        continue;
      default:
        return kJsonUnexpectedCharacter;
    }

    if (depth < 0) {
      *end = s;
      *value = item;
      return kJsonOk;
    }
    if (!separated) return kJsonUnexpectedCharacter;
    separated = false;
    Level& level = levels[depth];
    if (level.tag == kJsonObject && level.key == nullptr) {
      if (item.getTag() != kJsonString) return kJsonUnquotedKey;
      level.key = item.toString();
      continue;
    }
    auto* node = static_cast<JsonNode*>(allocator.allocate(sizeof(JsonNode), 8));
    if (node == nullptr) return kJsonAllocationFailure;
    new (node) JsonNode{item, nullptr, level.key};
    level.key = nullptr;
    if (level.tail != nullptr)
      level.tail->next = node;
    else
      level.head = node;
    level.tail = node;
  }
  return kJsonBreakingBad;
}

bool GetSimpleValue(const JsonValue& object, const String& key, String& out) {
  if (object.getTag() != kJsonObject) return false;
  const char* wanted = key.getBufferUtf8();
  if (wanted == nullptr) wanted = "";
  bool found = false;
  for (const JsonNode* node = object.toNode(); node != nullptr; node = node->next) {
    if (node->key == nullptr || strcasecmp(node->key, wanted) != 0) continue;
    switch (node->value.getTag()) {
      case kJsonNumber:
        out.addDouble(node->value.toNumber());
        found = true;
        break;
      case kJsonString:
        out.append(node->value.toString(), -1);
        found = true;
        break;
      case kJsonBool:
        out += node->value.toBool() ? "true" : "false";
        found = true;
        break;
      default:
        found = false;
        break;
    }
  }
  return found;
}

}  // namespace tqr
