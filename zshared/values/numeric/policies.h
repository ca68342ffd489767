// Storage policies of the numeric value template: the payload kept in place
// inside the object, and the is-null flag of the nullable twins.
#pragma once

#include <algorithm>
#include <cstring>

namespace tqr {

template <typename T>
struct type_traits {
  using value_type = T;
};

template <class Traits>
class policyInPlace {
 public:
  using value_type = typename Traits::value_type;

  policyInPlace() = default;
  explicit policyInPlace(value_type value) : mValue(value) {}

  value_type* get_ValuePtr() { return &mValue; }
  const value_type* get_ValuePtr() const { return &mValue; }
  void put_ValuePtr(value_type*) {}

  // Reverse the bytes of a payload read from source into target.
  static void SwapPayload(const void* source, void* target) {
    unsigned char bytes[sizeof(value_type)];
    std::memcpy(bytes, source, sizeof bytes);
    std::reverse(bytes, bytes + sizeof bytes);
    std::memcpy(target, bytes, sizeof bytes);
  }
  static void SwapPayload(void* block) { SwapPayload(block, block); }
  void SwapOwnPayload() { SwapPayload(&mValue, &mValue); }

 protected:
  value_type mValue{};
};

template <class InPlace>
class policyNullable {
 public:
  // Stores the flag; a NULL value holds 0.
  void put_IsNull(typename InPlace::value_type* payload, bool isNull) {
    mIsNull = isNull;
    if (isNull && payload) *payload = {};
  }

 protected:
  bool mIsNull = true;
};

}  // namespace tqr
