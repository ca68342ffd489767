// Shared bases of the changeable set kinds and of every set iterator: the
// reference count, the foreign attachment and (for sets) the packet face.
// The packet forms are described in set_wire_form.h.
#pragma once

#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/core/i_serializable.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/sets/set_operation.h"

namespace tqr {

class Set : public I_Set, public I_Serializable, public ForeignPlugin_imp {
public:
    uint32_t AddRef() const override { return mRefs.Increment(); }
    uint32_t Release() const override;
    void* QueryInterface(uint32_t id) const override;
    uint32_t get_RefsCount() const override { return mRefs.Get(); }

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

protected:
    Set() = default;
    Set(const Set& other) : I_Set(other), I_Serializable(other), ForeignPlugin_imp() {}
    Set& operator=(const Set&) { return *this; }

private:
    RefCounter mRefs;
};

class SetIterator : public I_SetIterator, public ForeignPlugin_imp {
public:
    uint32_t AddRef() const override { return mRefs.Increment(); }
    uint32_t Release() const override;
    void* QueryInterface(uint32_t id) const override;
    uint32_t get_RefsCount() const override { return mRefs.Get(); }

protected:
    SetIterator() = default;

private:
    RefCounter mRefs;
};

}  // namespace tqr
