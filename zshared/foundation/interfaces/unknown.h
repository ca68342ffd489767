// The root of every reference-counted interface. An object counts its own
// references and deletes itself (through its own virtual destructor, so in the
// library that made it) when the last one is released; other faces of the
// object are reached by numeric interface id through a static table.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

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
// The offsets hold for the complete object as long as the class that builds
// the table sits at its start; a subclass that moves it builds its own.
template <class Face, class Class>
int32_t FaceOffset(Class const* self) {
  return static_cast<int32_t>(reinterpret_cast<char const*>(static_cast<Face const*>(self)) -
                              reinterpret_cast<char const*>(self));
}

// The one implementation of counting and interface queries, for a class that
// implements the faces given: `class Foo : public UnknownImpl<I_Foo, I_Bar>`.
// The count starts at 0 in every constructor, copies included, and changes
// only atomically; the last Release deletes the object through its virtual
// destructor. Queries walk the table of the most derived class that gives
// one, a function-local static built on its first call.
template <class... Faces>
class UnknownImpl : public Faces... {
 public:
  // Marks the base that keeps the count (see UnknownJoined).
  using CountingBase = UnknownImpl;

  uint32_t AddRef() const override { return mCount.value.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() const override {
    const uint32_t left = mCount.value.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      OnFinalRelease();
      delete this;
    }
    return left;
  }
  void* QueryInterface(uint32_t id) const override {
    // Table offsets count from the start of the complete object.
    return InterfaceTableQueryInterface(dynamic_cast<void const*>(this), GetInterfaceTable(), id);
  }
  // An acquire load: a holder that sees the count fall to its own reference
  // also sees what the other holders wrote before their Release.
  uint32_t get_RefsCount() const override { return mCount.value.load(std::memory_order_acquire); }

  virtual INTERFACE_ITEM const* GetInterfaceTable() const = 0;

 protected:
  // Runs when the last reference goes, before destruction begins, while the
  // object is still whole: an object whose workers may still call it waits
  // for them here, not in its destructor.
  virtual void OnFinalRelease() const {}

  using Faces::Faces...;
  UnknownImpl() = default;

 private:
  // Copying an object makes a new one, so a count is never copied or assigned.
  struct Count {
    Count() = default;
    Count(Count const&) {}
    Count& operator=(Count const&) { return *this; }
    mutable std::atomic<uint32_t> value{0};
  };
  Count mCount;
};

namespace unknown_detail {

template <class T>
concept Counting = requires {
  typename T::CountingBase;
};

template <class... Bases>
struct CountingOf {
  using type = void;
};
template <class First, class... Rest>
struct CountingOf<First, Rest...> {
  using type = std::conditional_t<Counting<First>, First, typename CountingOf<Rest...>::type>;
};

}  // namespace unknown_detail

// A counted class (one made with UnknownImpl) joined with more faces, all
// listed in layout order: `UnknownJoined<Value_Raw_imp, I_ValueArray>`. Each
// added face brings an I_Unknown of its own; all of them answer through the
// counted class's one count, and the joined class gives the table that also
// names the added faces.
template <class... Bases>
class UnknownJoined : public Bases... {
  static_assert((int{unknown_detail::Counting<Bases>} + ...) == 1, "exactly one base keeps the count");
  using Counted = typename unknown_detail::CountingOf<Bases...>::type;

 public:
  uint32_t AddRef() const override { return Counted::AddRef(); }
  uint32_t Release() const override { return Counted::Release(); }
  void* QueryInterface(uint32_t id) const override { return Counted::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return Counted::get_RefsCount(); }

  INTERFACE_ITEM const* GetInterfaceTable() const override = 0;

 protected:
  using Bases::Bases...;
  UnknownJoined() = default;
};

}  // namespace tqr
