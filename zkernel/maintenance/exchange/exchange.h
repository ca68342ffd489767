// A table's records to and from files through the exporters and importers
// registered by exchange kind at kernel start (kind kExchangeText: the text
// exporter and importer; kinds 1 and 2: a factory that makes nothing). Each
// call runs as a task of its own.
#pragma once

#include <cstdint>

#include "zkernel/catalog/tasks/kernel_task.h"
#include "zkernel/maintenance/exchange/i_exporter.h"
#include "zkernel/maintenance/exchange/i_importer.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {

class SequentialWriter;

// The registered exporter or importer of the kind; a kind without one, or
// whose factory makes nothing: xFeatureError
// ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT with the kind in decimal.
smart_ptr<I_Exporter> MakeExporter(uint32_t kind);
smart_ptr<I_Importer> MakeImporter(uint32_t kind);

// The table's records, from its first to its last, to a new file at the
// location (an existing file is replaced); answers the number of records
// written. The table is left on its last record. Refusals of the kind and
// the options come before the file is made. Takes the engine lock.
uint32_t Export(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                I_PropertyContainer const* properties, uint32_t kind);

// The file at the location into the table; answers the number of records
// added. The numbers of the lines that failed go to `failedLines` when given
// (also when the import ends in an error). Takes the engine lock.
uint32_t Import(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                I_PropertyContainer const* properties, uint32_t kind,
                smart_ptr<ArraySet>* failedLines = nullptr);

// The number of fields of the file's first line. Takes the engine lock.
uint32_t ImportAnalyse(uint32_t kind, smart_ptr<I_Location> location, I_PropertyContainer const* properties);

// The factories of the text exporter and importer, which the kernel start
// registers for kind kExchangeText.
smart_ptr<I_Unknown> CreateTextExporter();
smart_ptr<I_Unknown> CreateTextImporter();

// Writes a whole table: begin, every record, end. Its completion grows by
// 1/n per record; its affected records are all records of the table.
class Task_Exporter final : public Task {
 public:
  // A missing exporter or table: ERR_INTERNAL_INVALID_PARAMETER.
  Task_Exporter(smart_ptr<I_Exporter> exporter, smart_ptr<I_Table> table);

  void Run() override;
  double get_Completion() const override { return mCompletion; }
  uint32_t get_Written() const { return mWritten; }

 private:
  smart_ptr<I_Exporter> mExporter;
  smart_ptr<I_Table> mTable;
  float mCompletion = 0;
  uint32_t mWritten = 0;
};

// Reads lines into the importer's table until the input ends or the
// importer's limit of records is reached; then flushes the table's database.
// An input of more than 5% of the table's size runs with the table's index
// changes off, switched on again (rebuilding) at the end, also after an
// error. Errors of the input end the run and go on to the caller. Its
// affected records are those added.
class Task_Importer final : public Task {
 public:
  // A missing importer or table: ERR_INTERNAL_INVALID_PARAMETER.
  Task_Importer(smart_ptr<I_Importer> importer, smart_ptr<I_Table> table);

  void Run() override;
  double get_Completion() const override { return 0; }
  smart_ptr<I_RowSet> get_AffectedRecords() const override;

 private:
  smart_ptr<I_Importer> mImporter;
  smart_ptr<I_Table> mTable;
};

}  // namespace tqr
