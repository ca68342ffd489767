// The report interface that the outside report library implements; the
// foundation reads the report's paper settings, and the SQL layer prints a
// report into a buffer that belongs to the report until it is freed through
// it.
#pragma once

#include <cstdint>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class I_ZReport : public I_Unknown {
 public:
  // The paper name the report was designed for.
  virtual String get_DesignPaperFormat() const = 0;
  virtual bool get_PaperOrientationLandscape() const = 0;
  // Prints the pages (0: from the first, or to the last) as the output kind
  // into a buffer of the report's, setting it and its size. A report that
  // cannot print into memory refuses.
  virtual void PrintToBuffer(char*& buffer, uint32_t& size, int32_t /*outputKind*/, int32_t /*firstPage*/,
                             int32_t /*lastPage*/) {
    buffer = nullptr;
    size = 0;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Printing a report into memory");
  }
  // Gives back a buffer PrintToBuffer filled; nothing for null.
  virtual void FreeBuffer(char* /*buffer*/) {}
  // The value of a parameter of the report, as text.
  virtual void SetParameterValue(const String& /*name*/, const String& /*value*/) {}
  // Runs a script of the report library's language on the report. A report
  // that runs no scripts refuses.
  virtual void RunScript(const String& /*script*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Running a report script");
  }

 protected:
  I_ZReport() = default;
  I_ZReport(const I_ZReport&) = default;
  I_ZReport& operator=(const I_ZReport&) = default;
};

}  // namespace tqr::zsql
