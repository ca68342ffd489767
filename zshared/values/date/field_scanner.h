// Reads the numeric fields of date and time texts the way a formatted scan
// with "%hu", "%lu"/"%ld" and "%c" reads them: a number skips leading white
// space, takes an optional sign and decimal digits (none: the scan stops); a
// separator is any single character. Fields after a stop stay as they were.
#pragma once

#include <cstdint>

namespace tqr {

class FieldScanner {
public:
    explicit FieldScanner(const char* text) : mText(text) {}

    // False (and the scan stopped) when no number starts here.
    bool Number(uint16_t& out);
    bool Number(int32_t& out);
    // Any one character; false at the end of the text.
    bool Separator();

    bool stopped() const { return mStopped; }

private:
    bool Digits(bool& negative, uint64_t& magnitude);

    const char* mText;
    bool mStopped = false;
};

} // namespace tqr
