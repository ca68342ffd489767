// A project: a file that groups databases and documents, opened locally or
// through a connection. Project objects come from the report library outside
// the system; the registry and the SQL layer read only these operations.
#pragma once

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/printing/i_zreport.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

class I_ZProject : public I_Unknown {
 public:
  // The project's file name with its extension.
  virtual const String& get_Name() const = 0;
  virtual bool get_IsOpen() const = 0;
  virtual bool get_IsRemote() const = 0;
  virtual void Close() = 0;
  // The report of the name over the cursor's rows; null when the project
  // has no report of that name.
  virtual smart_ptr<I_ZReport> MakeReport(const String& /*reportName*/, smart_ptr<I_Cursor> /*cursor*/) {
    return nullptr;
  }
  // The report of the name over the data the source (a data source's text)
  // and the query give, with the statement's bind values (may be null);
  // null when the project has no report of that name.
  virtual smart_ptr<I_ZReport> MakeNewReport(const String& /*reportName*/, const String& /*source*/,
                                             const String& /*query*/,
                                             ArrayOfSmartPtrs<smart_ptr<I_Value>> const* /*binds*/) {
    return nullptr;
  }
};

}  // namespace tqr::zsql
