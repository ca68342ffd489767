// An exporter writes a table's records to a file in one exchange format. Its
// user sets it up, then calls Begin, WriteCurrentRecord for every record the
// table stands on in turn, and End; the user owns the writer and flushes it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class SequentialWriter;

class I_Exporter : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Exporter;

  // Takes the table, the writer (which must outlive the exporter's use) and
  // the options (may be null); options the format cannot take are refused
  // here, before anything is written.
  virtual void Setup(smart_ptr<I_Table> table, SequentialWriter& output,
                     I_PropertyContainer const* properties) = 0;
  // Writes what precedes the records.
  virtual void Begin() = 0;
  // Writes the record the table stands on.
  virtual void WriteCurrentRecord() = 0;
  // Writes what follows the records.
  virtual void End() = 0;

 protected:
  I_Exporter() = default;
  I_Exporter(I_Exporter const&) : I_Unknown() {}
};

}  // namespace tqr
