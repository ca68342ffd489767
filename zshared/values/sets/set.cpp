#include "zshared/values/sets/set.h"

namespace tqr {

uint32_t Set::Release() const {
    uint32_t left = mRefs.Decrement();
    if (left == 0) delete this;
    return left;
}

void* Set::QueryInterface(uint32_t id) const {
    switch (id) {
        case kIID_Unknown:
        case kIID_Set: return const_cast<I_Set*>(static_cast<const I_Set*>(this));
        case kIID_ForeignPlugin:
            return const_cast<I_ForeignPlugin*>(static_cast<const I_ForeignPlugin*>(this));
        case kIID_Serializable:
            return const_cast<I_Serializable*>(static_cast<const I_Serializable*>(this));
        default: return nullptr;
    }
}

uint32_t SetIterator::Release() const {
    uint32_t left = mRefs.Decrement();
    if (left == 0) delete this;
    return left;
}

void* SetIterator::QueryInterface(uint32_t id) const {
    switch (id) {
        case kIID_Unknown:
        case kIID_SetIterator: return const_cast<I_SetIterator*>(static_cast<const I_SetIterator*>(this));
        case kIID_ForeignPlugin:
            return const_cast<I_ForeignPlugin*>(static_cast<const I_ForeignPlugin*>(this));
        default: return nullptr;
    }
}

}  // namespace tqr
