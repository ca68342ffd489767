#include "zshared/values/date/field_scanner.h"

namespace tqr {

bool FieldScanner::Digits(bool& negative, uint64_t& magnitude) {
    if (mStopped) return false;
    const char* p = mText;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (*p < '0' || *p > '9') {
        mStopped = true;
        return false;
    }
    magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (magnitude < (1ull << 40)) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    mText = p;
    return true;
}

bool FieldScanner::Number(uint16_t& out) {
    bool negative;
    uint64_t magnitude;
    if (!Digits(negative, magnitude)) return false;
    const uint64_t v = negative ? 0ull - magnitude : magnitude;
    out = static_cast<uint16_t>(v);
    return true;
}

bool FieldScanner::Number(int32_t& out) {
    bool negative;
    uint64_t magnitude;
    if (!Digits(negative, magnitude)) return false;
    const uint64_t v = negative ? 0ull - magnitude : magnitude;
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool FieldScanner::Separator() {
    if (mStopped || *mText == 0) {
        mStopped = true;
        return false;
    }
    ++mText;
    return true;
}

} // namespace tqr
