// Shared bases of the changeable set kinds and of every set iterator: the
// reference count, the foreign attachment and (for sets) the packet face and
// the algebra, which every kind runs through one entry (set_operation.h).
// The packet forms are described in set_wire_form.h.
#pragma once

#include <utility>

#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/sets/set_operation.h"

namespace tqr {

class Set : public UnknownImpl<I_Set, I_Serializable, ForeignPlugin_imp> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  smart_ptr<I_Set> Union(smart_ptr<const I_Set> other) const override {
    return internal::Combine(SetOperation::kUnion, *this, std::move(other));
  }
  smart_ptr<I_Set> Intersection(smart_ptr<const I_Set> other) const override {
    return internal::Combine(SetOperation::kIntersection, *this, std::move(other));
  }
  smart_ptr<I_Set> Difference(smart_ptr<const I_Set> other) const override {
    return internal::Combine(SetOperation::kDifference, *this, std::move(other));
  }
  smart_ptr<I_Set> SymmetricDifference(smart_ptr<const I_Set> other) const override {
    return internal::Combine(SetOperation::kSymmetricDifference, *this, std::move(other));
  }
  void UnionInPlace(smart_ptr<const I_Set> other) override { CombineInPlace(SetOperation::kUnion, other); }
  void IntersectionInPlace(smart_ptr<const I_Set> other) override {
    CombineInPlace(SetOperation::kIntersection, other);
  }
  void DifferenceInPlace(smart_ptr<const I_Set> other) override {
    CombineInPlace(SetOperation::kDifference, other);
  }
  void SymmetricDifferenceInPlace(smart_ptr<const I_Set> other) override {
    CombineInPlace(SetOperation::kSymmetricDifference, other);
  }

 protected:
  Set() = default;
  // A copy starts with its own count and without an attachment.
  Set(const Set&) : UnknownImpl() {}
  Set& operator=(const Set&) { return *this; }

  // The in-place form of op with any argument, no set included.
  virtual void CombineInPlace(SetOperation op, smart_ptr<const I_Set> other) = 0;
};

class SetIterator : public UnknownImpl<I_SetIterator, ForeignPlugin_imp> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override;

 protected:
  SetIterator() = default;
};

}  // namespace tqr
