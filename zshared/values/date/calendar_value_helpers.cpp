#include "zshared/values/date/calendar_value_helpers.h"

#include <cstring>

#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {

const DTFormat& IsoDTFormat() {
    static const DTFormat kIso = MakeIsoDTFormat();
    return kIso;
}

const DTFormat* DateFormatOf(const I_Value& value) {
    if (auto* d = static_cast<I_ValueDate*>(value.QueryInterface(kIID_I_ValueDate))) return d->get_DTFormat();
    if (auto* t = static_cast<I_ValueTime*>(value.QueryInterface(kIID_I_ValueTime))) return t->get_DTFormat();
    if (auto* dt = static_cast<I_ValueDateTime*>(value.QueryInterface(kIID_I_ValueDateTime))) return dt->get_DTFormat();
    static const DTFormat kLocale = MakeLocaleDTFormat();
    return &kLocale;
}

namespace {
template <typename W>
void Store(I_Value& target, W word) {
    if (target.get_ByteLength() != sizeof(W) || !target.begin()) return;
    std::memcpy(const_cast<char*>(target.begin()), &word, sizeof(W));
}
} // namespace

void StorePayload(I_Value& target, int32_t word) { Store(target, word); }
void StorePayload(I_Value& target, uint32_t word) { Store(target, word); }
void StorePayload(I_Value& target, int64_t word) { Store(target, word); }

void StoreText(I_Value& target, const char* text, int length) {
    const uint32_t max = target.get_MaxChars();
    const int n = static_cast<uint32_t>(length) > max ? static_cast<int>(max) : length;
    target.put_String(String(text, n));
}

void CopyBytesAsText(const I_Value& source, size_t max, char* out) {
    const char* begin = source.begin();
    const char* end = source.end();
    size_t n = 0;
    if (begin && end > begin) {
        const size_t available = static_cast<size_t>(end - begin);
        for (; n < max && n < available && begin[n] != 0; ++n) out[n] = begin[n];
    }
    out[n] = 0;
}

std::string PatternText(const String& pattern) {
    std::string text;
    if (const char16_t* units = pattern.c_str()) {
        for (int i = 0, n = pattern.length(); i < n; ++i)
            text.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
    }
    return text;
}

} // namespace tqr
