#include "zshared/values/date/format_binding.h"

namespace tqr {

FormatBinding::FormatBinding(smart_ptr<I_Database> database) : mDatabase(database.get()) {
  if (!mDatabase) mOwned = std::make_unique<DTFormat>(MakeLocaleDTFormat());
}

FormatBinding::FormatBinding(const DTFormat* borrowed) : mBorrowed(borrowed) {
  if (!mBorrowed) mOwned = std::make_unique<DTFormat>(MakeLocaleDTFormat());
}

FormatBinding::FormatBinding(const FormatBinding& other)
    : mDatabase(other.mDatabase), mBorrowed(other.mBorrowed) {
  if (other.mOwned) mOwned = std::make_unique<DTFormat>(*other.mOwned);
}

const DTFormat* FormatBinding::get() const {
  if (I_Database* database = mDatabase.get()) {
    if (const DTFormat* format = database->get_DTFormat()) return format;
  }
  if (mOwned) return mOwned.get();
  if (mBorrowed) return mBorrowed;
  static const DTFormat kFallback = MakeLocaleDTFormat();
  return &kFallback;
}

}  // namespace tqr
