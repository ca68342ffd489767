// The date-and-time format a Date, Time or DateTime value reads at every
// conversion: a record lent by the caller (who keeps it alive), or a record
// of the value's own.
#pragma once

#include <memory>

#include "zshared/values/calendar/date_format.h"

namespace tqr {

class FormatBinding {
public:
    // A null format gives an own record: defaults, then the locale.
    explicit FormatBinding(const DTFormat* borrowed);
    // An own record is copied; a borrowed record is shared.
    FormatBinding(const FormatBinding& other);
    FormatBinding& operator=(const FormatBinding&) = delete;

    const DTFormat* get() const;

private:
    const DTFormat* mBorrowed = nullptr;
    std::unique_ptr<DTFormat> mOwned;
};

} // namespace tqr
