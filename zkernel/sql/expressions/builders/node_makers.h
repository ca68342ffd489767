// Makers of expression nodes by class name. The operator, predicate and
// keyword-function nodes that the SQL builders ask for, and the NOW node a
// CURRENT_TIMESTAMP constant holds, belong to the function layer: each of
// their classes registers one maker under its name when it is built into the
// kernel. Asking for a class that has no maker fails with xFeatureError
// naming the class, never with a stand-in node.
//
// Comparisons are made by one factory that picks the typed class from the
// operator and the operand types; it is registered under its own name,
// kCmpPredicateMaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

// The operands of a request, the first few in place: the walker makes a
// node by name for nearly every comparison and operator a statement writes,
// and a list of its own on the heap for each would cost more than the
// node's other steps. Past kInPlace operands the list moves to the heap.
class ENodeOperands {
 public:
  using value_type = smart_ptr<I_ENode>;
  using List = std::vector<value_type>;
  static constexpr std::size_t kInPlace = 3;

  ENodeOperands() = default;
  ENodeOperands(std::initializer_list<value_type> operands) { *this = operands; }
  ENodeOperands(ENodeOperands&& other) noexcept { TakeFrom(other); }
  ENodeOperands& operator=(ENodeOperands&& other) noexcept {
    if (this != &other) {
      clear();
      TakeFrom(other);
    }
    return *this;
  }
  ENodeOperands(ENodeOperands const&) = delete;
  ENodeOperands& operator=(ENodeOperands const&) = delete;
  ENodeOperands& operator=(std::initializer_list<value_type> operands) {
    clear();
    reserve(operands.size());
    for (value_type const& operand : operands) push_back(operand);
    return *this;
  }
  ENodeOperands& operator=(List const& operands) {
    clear();
    reserve(operands.size());
    for (value_type const& operand : operands) push_back(operand);
    return *this;
  }
  ENodeOperands& operator=(List&& operands) {
    clear();
    if (operands.size() > kInPlace) {
      mHeap = std::move(operands);
      mOnHeap = true;
    } else {
      for (value_type& operand : operands) mPlace[mCount++] = std::move(operand);
    }
    operands.clear();
    return *this;
  }
  // The operands as a list of their own; this one is left empty.
  operator List() && {
    List list;
    if (mOnHeap) {
      list = std::move(mHeap);
    } else {
      list.reserve(mCount);
      for (std::size_t i = 0; i < mCount; ++i) list.push_back(std::move(mPlace[i]));
    }
    clear();
    return list;
  }

  std::size_t size() const { return mOnHeap ? mHeap.size() : mCount; }
  bool empty() const { return size() == 0; }
  value_type* begin() { return mOnHeap ? mHeap.data() : mPlace; }
  value_type* end() { return begin() + size(); }
  value_type const* begin() const { return mOnHeap ? mHeap.data() : mPlace; }
  value_type const* end() const { return begin() + size(); }
  value_type& operator[](std::size_t i) { return begin()[i]; }
  value_type const& operator[](std::size_t i) const { return begin()[i]; }
  value_type& back() { return end()[-1]; }

  void reserve(std::size_t count) {
    if (count <= kInPlace) return;
    ToHeap();
    mHeap.reserve(count);
  }
  void push_back(value_type operand) {
    if (!mOnHeap && mCount < kInPlace) [[likely]] {
      mPlace[mCount++] = std::move(operand);
      return;
    }
    PushOnHeap(std::move(operand));
  }
  void pop_back() {
    if (mOnHeap) {
      mHeap.pop_back();
      return;
    }
    mPlace[--mCount] = nullptr;
  }
  void clear() {
    for (std::size_t i = 0; i < mCount; ++i) mPlace[i] = nullptr;
    mCount = 0;
    mHeap.clear();
    mOnHeap = false;
  }

 private:
  void TakeFrom(ENodeOperands& other) noexcept {
    mOnHeap = other.mOnHeap;
    mHeap = std::move(other.mHeap);
    mCount = other.mCount;
    for (std::size_t i = 0; i < other.mCount; ++i) mPlace[i] = std::move(other.mPlace[i]);
    other.mHeap.clear();
    other.mCount = 0;
    other.mOnHeap = false;
  }
  [[gnu::noinline]] void PushOnHeap(value_type operand) {
    ToHeap();
    mHeap.push_back(std::move(operand));
  }
  void ToHeap() {
    if (mOnHeap) return;
    mHeap.reserve(2 * kInPlace);
    for (std::size_t i = 0; i < mCount; ++i) mHeap.push_back(std::move(mPlace[i]));
    mCount = 0;
    mOnHeap = true;
  }

  value_type mPlace[kInPlace];
  std::size_t mCount = 0;
  bool mOnHeap = false;
  List mHeap;
};

// What a maker builds from.
struct ENodeMakeRequest {
  // The operands in argument order; the maker takes them over.
  ENodeOperands mOperands;
  // The comparison operator, or the flag byte of BETWEEN; 0 for the others.
  uint32_t mCode = 0;
  // The last flag of a comparison; the NOT form of IS NULL, IN, BETWEEN
  // and the pattern predicates.
  bool mFlag = false;
  // The description the node is to carry instead of its class's own, for
  // nodes that are not made by name (CHAR_LENGTH, UPPER ...); their display
  // name then stays in messages and printed trees.
  std::optional<FuncInfo> mDescription;
};

// A new node of the maker's class; never null.
using ENodeMaker = smart_ptr<I_ENode> (*)(ENodeMakeRequest& request);

inline constexpr std::string_view kCmpPredicateMaker = "MakeCmpPredicate";

// Installs the maker of a class (null removes it) and answers the one it replaces.
ENodeMaker SetENodeMaker(std::string_view className, ENodeMaker maker);
// The class's maker, or null.
ENodeMaker FindENodeMaker(std::string_view className);

// A new node of the class from the request. xFeatureError naming the class
// when it has no maker; the operands are released on every path.
smart_ptr<I_ENode> MakeENodeOfClass(std::string_view className, ENodeMakeRequest request);

}  // namespace tqr
