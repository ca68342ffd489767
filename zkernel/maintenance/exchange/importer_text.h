// The text importer: delimited text (text_format.h) into a table, one record
// per line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/maintenance/exchange/i_importer.h"
#include "zkernel/maintenance/exchange/text_format.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

// A value that its field refuses, or a record the table refuses, fails its
// line: the line number is kept and, while the warnings mode is on, a
// warning says why; the next line goes on. Errors of the file and damaged
// text (bytes that are no text of the encoding) end the import with the
// records added so far kept.
class Importer_Text final : public UnknownImpl<I_Importer> {
 public:
  Importer_Text();
  ~Importer_Text() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Reads "MaxRecordsToImport" and the options of the exporter, with the
  // same refusals, then the file's signature.
  void Setup(smart_ptr<I_Table> table, smart_ptr<I_File> input,
             I_PropertyContainer const* properties) override;
  smart_ptr<I_Table> get_Table() const override { return mTable; }
  int32_t get_MaxRecords() const override { return mOptions.mMaxRecords; }
  // The field delimiters of the first line plus one when that line has any
  // text or ends with the record delimiter.
  void Analyse() override;
  uint16_t get_FieldCount() const override { return mFieldCount; }
  uint64_t get_InputLength() const override;
  bool Prepare() override { return true; }
  bool ImportNextLine() override;
  smart_ptr<ArraySet> get_ImportedRecords() const override { return mImported; }
  smart_ptr<ArraySet> get_FailedLines() const override { return mFailed; }

 private:
  class Reader;

  void Rewind();
  void Fail(char const* message, String const& reason);

  smart_ptr<I_Table> mTable;
  smart_ptr<I_File> mInput;
  TextOptions mOptions;
  std::unique_ptr<Reader> mReader;
  uint16_t mFieldCount = 0;
  bool mHeaderDone = true;
  bool mEnded = false;
  uint32_t mLine = 0;
  std::vector<smart_ptr<I_Field>> mFields;
  smart_ptr<ArraySet> mImported;
  smart_ptr<ArraySet> mFailed;
};

}  // namespace tqr
