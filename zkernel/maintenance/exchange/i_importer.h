// An importer reads a file of one exchange format into a table, a line at a
// time. Its user sets it up over the open file, then either analyses the
// first line or, after Prepare, calls ImportNextLine until it answers false.
#pragma once

#include <cstdint>

#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

class I_Importer : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Importer;

  // Takes the table (null for an analysis only), the open input file and the
  // options (may be null). Options the format cannot take are refused before
  // the file is read.
  virtual void Setup(smart_ptr<I_Table> table, smart_ptr<I_File> input,
                     I_PropertyContainer const* properties) = 0;
  virtual smart_ptr<I_Table> get_Table() const = 0;
  // The most records to add; -1 for no limit.
  virtual int32_t get_MaxRecords() const = 0;
  // Counts the fields of the first line; the next import starts at the
  // beginning again.
  virtual void Analyse() = 0;
  // The count the analysis found.
  virtual uint16_t get_FieldCount() const = 0;
  virtual uint64_t get_InputLength() const = 0;
  // True when the importer can run.
  virtual bool Prepare() = 0;
  // Reads one line into a new record; false when the input has ended.
  virtual bool ImportNextLine() = 0;
  // The ids of the records added, in the order they were added.
  virtual smart_ptr<ArraySet> get_ImportedRecords() const = 0;
  // The numbers of the lines that failed; null until one fails.
  virtual smart_ptr<ArraySet> get_FailedLines() const = 0;

 protected:
  I_Importer() = default;
  I_Importer(I_Importer const&) : I_Unknown() {}
};

}  // namespace tqr
