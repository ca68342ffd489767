// The report interface that the outside report library implements; the
// foundation reads only the report's paper settings.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class I_ZReport : public I_Unknown {
 public:
  // The paper name the report was designed for.
  virtual String get_DesignPaperFormat() const = 0;
  virtual bool get_PaperOrientationLandscape() const = 0;

 protected:
  I_ZReport() = default;
  I_ZReport(const I_ZReport&) = default;
  I_ZReport& operator=(const I_ZReport&) = default;
};

}  // namespace tqr::zsql
