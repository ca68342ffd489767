// Fuzz entry of the JSON readers, shared by the libFuzzer target and the test
// that runs it over hostile seeds. Byte 0 picks the path steps that the
// document operations take (two bits a step, three steps: a member "a", the
// indexes 0 and 1, or a member named by the text's first byte) and, with bit 6,
// the text as UTF-16 halves instead of 8-bit characters; the rest is the text.
// A text the JSON value takes is walked, read and changed as SQL's JSON
// functions do, and every document it holds afterwards must parse again; the
// same text also goes through the in-place reader. Returns 0 when every text
// was taken or refused with the engine's own error, 1 when a value ends up
// holding a text that does not parse.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/documents/json_parse.h"
#include "zshared/values/json/value_json.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::fuzz {

// Longer texts only slow the fuzzer down: every operation parses the whole.
inline constexpr size_t kMaxJsonText = 1 << 16;

inline JsonPath JsonPathOf(uint8_t mode, uint8_t first) {
  JsonPath path(new ArrayOfClasses<String>());
  for (int step = 0; step < 3; ++step) {
    switch ((mode >> (2 * step)) & 3) {
      case 0:
        path->Append(String("a"));
        break;
      case 1:
        path->Append(String("0"));
        break;
      case 2:
        path->Append(String("1"));
        break;
      default: {
        char const name[2] = {static_cast<char>(first ? first : 'b'), 0};
        path->Append(String(name));
        break;
      }
    }
  }
  return path;
}

// What a value holds must parse again, or the next read of it fails.
inline bool HoldsJson(Value_JSON_null const& value) {
  return value.get_IsNull() || Value_JSON_null::CheckIsValid(value.get_String(-1));
}

inline int WalkJsonValue(Value_JSON_null& value, uint8_t mode, uint8_t first) {
  JsonPath const path = JsonPathOf(mode, first);
  JsonPath const parent(new ArrayOfClasses<String>());
  parent->Append(path->get_ItemAt(1));
  for (JsonPath const& at : {JsonPath(), parent, path}) {
    (void)value.get_Type(at);
    (void)value.get_JsonValue(at);
    (void)value.get_Value(at);
    uint32_t const children = value.get_ArraySize(at);
    for (uint32_t i = 0; i < children && i < 8; ++i) (void)value.get_ValueFromArray(at, i);
    (void)value.get_ValueFromArray(at, 0x7FFFFFFFu);
  }
  Json const document(value.get_String(-1).getBufferA());
  (void)document.get_Matrix("a");
  (void)document.get_Strings_Matrix("a");
  (void)document.Print(64);

  smart_ptr<Value_JSON_null> part(new Value_JSON_null());
  part->put_String(String("[1,\"x\",{\"k\":null}]"));
  for (int change = 0; change < 4; ++change) {
    smart_ptr<I_Value> copy = value.Clone(true);
    auto* changed = dynamic_cast<Value_JSON_null*>(copy.get());
    if (changed == nullptr) return 1;
    switch (change) {
      case 0:
        changed->set_Value(path, part.get(), true);
        break;
      case 1:
        changed->insert_Value(parent, part.get());
        break;
      case 2:
        changed->insert_ValueToArray(parent, &value);
        break;
      default:
        changed->remove_Value(parent);
        break;
    }
    if (!HoldsJson(*changed)) return 1;
  }
  return 0;
}

inline int FuzzJsonValue(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  static bool const registered = [] {
    internal::RegisterStandardValues();
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  uint8_t const mode = data[0];
  char const* text = reinterpret_cast<char const*>(data + 1);
  size_t const length = std::min(size - 1, kMaxJsonText);

  smart_ptr<Value_JSON_null> value(new Value_JSON_null());
  try {
    if (mode & 0x40) {
      std::vector<char16_t> wide(length / 2);
      if (!wide.empty()) std::memcpy(wide.data(), text, wide.size() * 2);
      value->put_String(wide.data(), wide.data() + wide.size());
    } else {
      value->put_String(text, text + length);
    }
  } catch (xException const&) {  // a text that does not parse is refused
  }
  if (!value->get_IsNull()) {
    if (!HoldsJson(*value)) return 1;
    try {
      if (WalkJsonValue(*value, mode, length ? static_cast<uint8_t>(text[0]) : 0) != 0) return 1;
    } catch (xException const&) {  // refused with the engine's own error
    }
  }

  // The in-place reader takes a zero-terminated buffer it may write into.
  std::string buffer(text, length);
  char* end = nullptr;
  JsonAllocator zone;
  tqr::JsonValue parsed;
  if (json_parse(buffer.data(), &end, &parsed, zone) == kJsonOk) {
    String out;
    (void)GetSimpleValue(parsed, String("a"), out);
  }
  return 0;
}

}  // namespace tqr::fuzz
