// The date-and-time format a Date, Time or DateTime value reads at every
// conversion: its database's record (a change of the database's format shows
// in the next conversion; once the database is gone the value reads the
// locale's format), a record lent by the caller (who keeps it alive), or a
// record of the value's own.
#pragma once

#include <memory>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/database_anchor.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/date/date_format.h"

namespace tqr {

class FormatBinding {
 public:
  // A null database gives an own record: defaults, then the locale.
  explicit FormatBinding(smart_ptr<I_Database> database);
  // A null format gives an own record as above.
  explicit FormatBinding(const DTFormat* borrowed);
  // An own record is copied; a database or a lent record is shared.
  FormatBinding(const FormatBinding& other);
  FormatBinding& operator=(const FormatBinding&) = delete;

  const DTFormat* get() const;
  I_Database* database() const { return mDatabase.get(); }

 private:
  // Named without being kept alive: the database holds the fields that hold
  // such values.
  DatabaseRef mDatabase;
  const DTFormat* mBorrowed = nullptr;
  std::unique_ptr<DTFormat> mOwned;
};

}  // namespace tqr
