// Objects that refer to another object without keeping it alive: the weak
// reference and the external value (a value that the owner's class loads by
// identifier). Each holds one weak count on its target.
#pragma once

#include <cstdint>

#include "zshared/quon/core/any.h"

namespace quon::internal {

class weak_ref_builtin : public object_value {
 public:
  weak_ref_builtin() noexcept = default;
  // An empty value gives no target; a weak reference gives its own target.
  explicit weak_ref_builtin(Any const& value) noexcept;
  ~weak_ref_builtin() override;

  // A new strong reference while the target lives, else empty.
  Any resolve() const;
  bool has_same_target(weak_ref_builtin const& other) const noexcept { return m_target == other.m_target; }
  bool is_target(object_value const* object) const noexcept { return m_target == object; }
  object_value* target_unsafe() const noexcept { return m_target; }
  // The target of a weak reference, or any other object itself, with its
  // weak count raised; null for an empty value.
  static object_value* target_value(Any const& value) noexcept;

 private:
  object_value* m_target = nullptr;
};

class object_value_weak_ref : public weak_ref_builtin {
 public:
  using weak_ref_builtin::weak_ref_builtin;
  ObjectType type() const noexcept override { return ObjectType::WEAK_REF; }
  void on_release_last_strong() override { destroy_and_release(); }
};

class object_value_weak_ref_static : public object_value_weak_ref {
 public:
  bool is_static() const noexcept override { return true; }
  void on_release_last_strong() override {}
};

class object_value_external : public weak_ref_builtin {
 public:
  object_value_external(Any const& owner, int64_t identifier, bool flag) noexcept
      : weak_ref_builtin(owner), m_flag(flag), m_identifier(identifier) {}
  ObjectType type() const noexcept override { return ObjectType::EXTERNAL; }
  // The owner's weak count is dropped once, by the base destructor.
  void on_release_last_strong() override { destroy_and_release(); }
  bool flag() const noexcept { return m_flag; }
  int64_t identifier() const noexcept { return m_identifier; }
  // The value that the owner's loadObject gives for the identifier, as a
  // weak reference when the flag asks for one; an Error when the owner is
  // gone or has no such method.
  Any load() const;
  // What the owner's loadedObject reports, the same way.
  Any loaded() const;

 private:
  bool m_flag;
  int64_t m_identifier;
};

}  // namespace quon::internal
