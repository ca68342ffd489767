// Float (code 12) and Double (code 13) values: an IEEE number with a precision
// and a scale that shape its text ("%*.*f"). Stored, index and packet forms
// are the number's 4 or 8 bytes (little-endian on disk, big-endian in
// packets). Value_real_imp is the body shared by both widths.
#pragma once

#include "zshared/values/approximate/value_approximate.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

template <uint32_t Code, typename T, uint16_t DefaultPrecision, uint16_t DefaultScale, int TextBuffer>
class Value_real_imp : public Value_Approximate_Imp,
                       public Value_Numeric<Code, VALUE_CATEGORY::Real, policyInPlace<type_traits<T>>> {
    using Numeric = Value_Numeric<Code, VALUE_CATEGORY::Real, policyInPlace<type_traits<T>>>;

public:
    Value_real_imp() : Value_Approximate_Imp(DefaultPrecision, DefaultScale) {}
    Value_real_imp(uint16_t precision, uint16_t scale) : Value_Approximate_Imp(precision, scale) {}
    Value_real_imp(const Value_real_imp& other) : Value_Approximate_Imp(other), Numeric(other) {}

    uint32_t AddRef() const override { return Numeric::AddRef(); }
    uint32_t Release() const override { return Numeric::Release(); }
    void* QueryInterface(uint32_t id) const override { return Numeric::QueryInterface(id); }
    uint32_t get_RefsCount() const override { return Numeric::get_RefsCount(); }
    const INTERFACE_ITEM* GetInterfaceTable() const override {
        static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                                {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                                {kIID_I_ValueApproximate, FaceOffset<I_ValueApproximate>(this)},
                                                {0, 0}};
        return kTable;
    }

    char16_t* get_String(char16_t* buffer, int max) const override {
        if (!buffer || max < 1) return nullptr;
        char text[TextBuffer];
        return ValueTextToBuffer(text, FormatText(text), buffer, max);
    }
    char* get_String(char* buffer, int max) const override {
        if (!buffer || max < 1) return nullptr;
        char text[TextBuffer];
        return ValueTextToBuffer(text, FormatText(text), buffer, max);
    }
    using Numeric::get_String;

protected:
    int FormatText(char* out) const override {
        return FormatFixed(static_cast<double>(this->mValue), mPrecision, mScale, out, TextBuffer);
    }
};

// The concrete classes: Clone makes an object of the same class.
template <class Self, class Imp>
class Value_real : public Imp {
public:
    using Imp::Imp;
    Value_real() = default;
    Value_real(const Value_real&) = default;

    smart_ptr<I_Value> Clone(bool copyData) const override {
        auto* copy = new Self(static_cast<const Self&>(*this));
        if (!copyData) copy->put_IsNull(true);
        copy->put_IsRemote(this->get_IsRemote());
        return smart_ptr<I_Value>(copy);
    }
};

} // namespace tqr
