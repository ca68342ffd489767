// The root of every reference-counted interface. An object counts its own
// references and deletes itself (through its own virtual destructor, so in the
// library that made it) when the last one is released; other faces of the
// object are reached by numeric interface id through a static table.
#pragma once

#include <atomic>
#include <cstdint>

namespace tqr {

class I_Unknown {
 public:
  virtual ~I_Unknown() = default;
  virtual uint32_t AddRef() const = 0;
  virtual uint32_t Release() const = 0;
  virtual void* QueryInterface(uint32_t id) const = 0;
  virtual uint32_t get_RefsCount() const = 0;

 protected:
  I_Unknown() = default;
  I_Unknown(I_Unknown const&) {}
  I_Unknown& operator=(I_Unknown const&) { return *this; }
};

// One row of a class's interface table; a row with id 0 ends the table.
struct INTERFACE_ITEM {
  uint32_t id;
  int32_t offset;  // bytes from the complete object to the implementing sub-object
};

// Id 1 answers with the first row whatever its id; otherwise the first row
// with a matching id, or null at the terminating row.
void* InterfaceTableQueryInterface(void const* object, INTERFACE_ITEM const* table, unsigned id);

// Byte offset of the Face sub-object inside *self, for a table row built in
// the first call of GetInterfaceTable: `{2201, FaceOffset<I_Value>(this)}`.
template <class Face, class Class>
int32_t FaceOffset(Class const* self) {
  return static_cast<int32_t>(reinterpret_cast<char const*>(static_cast<Face const*>(self)) -
                              reinterpret_cast<char const*>(self));
}

// The counting part of an implementation: a count that starts at 0 in every
// constructor (copies included) and is changed only atomically.
class RefCounter {
 public:
  RefCounter() = default;
  RefCounter(RefCounter const&) {}
  RefCounter& operator=(RefCounter const&) { return *this; }

  uint32_t Increment() const { return mCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Returns the new count; the caller deletes the object when it is 0.
  uint32_t Decrement() const { return mCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  uint32_t Get() const { return mCount.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<uint32_t> mCount{0};
};

// Implements the four counting and query operations for a class whose most
// derived type offers a static-table `GetInterfaceTable()`. Place it as the
// most derived base: `class Foo : public UnknownImpl<Foo, I_Foo, I_Bar>`.
template <class Derived, class... Faces>
class UnknownImpl : public Faces... {
 public:
  uint32_t AddRef() const override { return mCounter.Increment(); }
  uint32_t Release() const override {
    uint32_t left = mCounter.Decrement();
    if (left == 0) delete static_cast<Derived const*>(this);
    return left;
  }
  void* QueryInterface(uint32_t id) const override {
    auto const* self = static_cast<Derived const*>(this);
    return InterfaceTableQueryInterface(self, self->GetInterfaceTable(), id);
  }
  uint32_t get_RefsCount() const override { return mCounter.Get(); }

 protected:
  using Faces::Faces...;
  UnknownImpl() = default;

 private:
  RefCounter mCounter;
};

}  // namespace tqr
