// The kinds of object answered by object_value::type(). Several object classes
// share one kind; finer distinctions go through the object's class.
#pragma once

#include <cstdint>

namespace quon::internal {

enum class ObjectType : uint8_t {
  BOOLEAN = 0,
  BYTE_ARRAY = 1,
  CALLABLE = 2,
  CLASS = 3,
  FLOAT = 4,
  HASH_MAP = 5,
  HASH_SET = 6,
  INSTANCE = 7,
  INTEGER = 8,
  LIST = 9,
  STRING = 10,
  TUPLE = 11,
  BOXED = 12,
  COMPUTED = 13,
  EXTERNAL = 14,
  WEAK_REF = 15,
  NONE = 16,
  UNDEFINED = 17,
};

}  // namespace quon::internal
