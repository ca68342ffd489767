// Values for the conversion tests: numbers read from their text, strings and
// binaries of a given size, and an enumerated type with two members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/value_test_support.h"

namespace tqr::test {

// A value of the code; a string or binary holds at most size characters or bytes.
inline smart_ptr<I_Value> Sized(uint32_t code, int32_t size, bool nullable = false) {
    MakeValue(kTypeLong);  // registers the standard factories
    // Only strings and binaries read a length; the others read a database or nothing.
    const bool sized = code == kTypeString || code == kTypeVarChar || code == kTypeFixedBinary || code == kTypeVarBinary;
    return smart_ptr<I_Value>(
        internal::CreateValue(code, nullable ? internal::kValueNullable : 0, sized ? &size : nullptr));
}

// A value of the code read from text by the value itself.
inline smart_ptr<I_Value> From(uint32_t code, const char* text, int32_t size = 40) {
    smart_ptr<I_Value> v = Sized(code, size);
    v->put_String(String(text));
    return v;
}

inline smart_ptr<I_Value> Binary(uint32_t code, int32_t size, const std::string& bytes) {
    smart_ptr<I_Value> v = Sized(code, size);
    static_cast<I_ValueBinary*>(v->QueryInterface(kIID_I_ValueBinary))
        ->put_Data(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return v;
}

inline std::string Bytes(const I_Value& v) { return v.begin() ? std::string(v.begin(), v.end()) : std::string(); }

// The members red (1) and green (2).
class Colors : public UnknownImpl<Colors, I_Type_Enumerated, I_Type> {
public:
    explicit Colors(uint16_t maximum) : mMax(maximum) {}
    const INTERFACE_ITEM* GetInterfaceTable() const {
        static const INTERFACE_ITEM kTable[] = {{I_Type_Enumerated::kInterfaceId, FaceOffset<I_Type_Enumerated>(this)},
                                                {I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
                                                {0, 0}};
        return kTable;
    }
    const String& get_TypeName() const override { return mName; }
    uint32_t get_MaxChars() const override { return 5; }
    const String& get_DefaultValue() const override { return mEmpty; }
    void put_MaxIdentCount(uint16_t count) override { mMax = count; }
    uint16_t get_MaxIdentCount() const override { return mMax; }
    void AddIdent(const String&) override {}
    const String& get_IdentAsString(uint16_t index) const override {
        return index >= 1 && index <= 2 ? mNames[index - 1] : mEmpty;
    }
    String get_LocaleIdentAsString(const String&, uint16_t index) const override { return get_IdentAsString(index); }
    uint16_t get_IdentAsLong(const String& name) const override {
        for (uint16_t i = 0; i < 2; ++i)
            if (name.c_str() && std::u16string(mNames[i].c_str()) == name.c_str()) return i + 1;
        return 0;
    }
    uint16_t get_LocaleIdentAsLong(const String&, const String& name) const override { return get_IdentAsLong(name); }

private:
    uint16_t mMax;
    String mName{u"Color"};
    String mEmpty{u""};
    String mNames[2] = {String(u"red"), String(u"green")};
};

inline smart_ptr<I_Type_Enumerated> ColorType(uint16_t maximum = 255) {
    return smart_ptr<I_Type_Enumerated>(new Colors(maximum));
}

} // namespace tqr::test
