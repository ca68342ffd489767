// Fuzz entry of the object system's JSON reader, shared by the libFuzzer
// target and the test that runs it over hostile seeds. The bytes are the
// text, read as a value and as the roots of an array and of an object; what
// a read builds is walked to its last item, without recursion, so that deep
// nesting costs the walk memory only. A crash, a hang or an exception is a
// finding: every text ends in a value or in the reader's Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zshared/quon/json/json.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon::fuzz {

// Visits every value below the root; returns how many there were.
inline size_t WalkJson(Any const& root) {
  std::vector<Any> open{root};
  size_t visited = 0;
  while (!open.empty()) {
    Any const value = internal::unwrap(open.back());
    open.pop_back();
    ++visited;
    if (!JsonArray::cast(value).empty()) {
      List_Generic items(value);
      for (unsigned i = 0; i < items.length(); ++i) open.push_back(items.at(static_cast<int>(i)));
    } else if (!JsonObject::cast(value).empty()) {
      JsonObject object(value);
      List_Generic keys = object.pairs().keys();
      for (unsigned i = 0; i < keys.length(); ++i)
        open.push_back(object.get(String(keys.at(static_cast<int>(i)))));
    }
  }
  return visited;
}

inline int FuzzQuonJson(uint8_t const* data, size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  WalkJson(Any(internal::parse_json(text)));
  String const asString{std::string_view(text)};
  WalkJson(Any(JsonArray::fromString(asString)));
  WalkJson(Any(JsonObject::fromString(asString)));
  return 0;
}

}  // namespace quon::fuzz
