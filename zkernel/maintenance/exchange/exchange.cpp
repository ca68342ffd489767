#include "zkernel/maintenance/exchange/exchange.h"

#include <string>

#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/maintenance/exchange/exporter_text.h"
#include "zkernel/maintenance/exchange/importer_text.h"
#include "zkernel/maintenance/exchange/sequential_writer.h"
#include "zkernel/startup/kernel_globals.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace {

// The share of the table's size above which an input is imported with the
// index changes switched off.
constexpr double kIndexOffShare = 0.05;

// What the kind's factory makes, asked for the face `Face`.
template <class Face>
smart_ptr<Face> Make(std::unordered_map<int32_t, KernelObjectFactory> const& factories, uint32_t kind) {
  auto const found = factories.find(static_cast<int32_t>(kind));
  smart_ptr<I_Unknown> const made = found != factories.end() && found->second ? found->second() : nullptr;
  auto* face = made ? static_cast<Face*>(made->QueryInterface(Face::kInterfaceId)) : nullptr;
  if (!face) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, std::to_string(kind).c_str());
  return smart_ptr<Face>(face);
}

// The task runs from the moment it is made to the end of the scope, also
// when an error leaves it.
class StRunning {
 public:
  explicit StRunning(I_Task& task) : mTask(task) { mTask.put_State(I_Task::kRunning); }
  ~StRunning() { mTask.put_State(I_Task::kFinished); }
  StRunning(StRunning const&) = delete;
  StRunning& operator=(StRunning const&) = delete;

 private:
  I_Task& mTask;
};

I_TableEx* TableEx(I_Table& table) {
  return static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
}

}  // namespace

smart_ptr<I_Exporter> MakeExporter(uint32_t kind) {
  return Make<I_Exporter>(GetExporterFactories(), kind);
}

smart_ptr<I_Importer> MakeImporter(uint32_t kind) {
  return Make<I_Importer>(GetImporterFactories(), kind);
}

// ---- export

Task_Exporter::Task_Exporter(smart_ptr<I_Exporter> exporter, smart_ptr<I_Table> table)
    : Task(String(u"Export")), mExporter(std::move(exporter)), mTable(std::move(table)) {
  if (!mExporter || !mTable)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::Task_Exporter::Task_Exporter");
  if (I_TableEx* ex = TableEx(*mTable)) put_AffectedRecords(ex->SelectAllRecords());
}

void Task_Exporter::Run() {
  StRunning running(*this);
  mExporter->Begin();
  if (mTable->FirstRecord()) {
    I_TableEx* const ex = TableEx(*mTable);
    uint32_t const count = ex ? ex->get_RecordCount() : 0;
    float const step = count ? 1.0f / static_cast<float>(count) : 0.0f;
    do {
      mExporter->WriteCurrentRecord();
      ++mWritten;
      mCompletion += step;
    } while (mTable->NextRecord());
  }
  mExporter->End();
  mCompletion = 1.0f;
}

uint32_t Export(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                I_PropertyContainer const* properties, uint32_t kind) {
  StGlobalEngineLock lock;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::Export");
  smart_ptr<I_Exporter> exporter = MakeExporter(kind);
  if (!location) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::Export: no location");
  CheckCallerPath(location.get());
  smart_ptr<I_File> file(CreateFile(location));
  SequentialWriter writer(file);
  exporter->Setup(table, writer, properties);
  file->Create();
  return CloseAfter(*file, [&] {
    smart_ptr<Task_Exporter> task(new Task_Exporter(exporter, table));
    task->Run();
    writer.Flush();
    return task->get_Written();
  });
}

// ---- import

Task_Importer::Task_Importer(smart_ptr<I_Importer> importer, smart_ptr<I_Table> table)
    : Task(String(u"Import")), mImporter(std::move(importer)), mTable(std::move(table)) {
  if (!mImporter || !mTable)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::Task_Importer::Task_Importer");
}

smart_ptr<I_RowSet> Task_Importer::get_AffectedRecords() const {
  smart_ptr<ArraySet> imported = mImporter->get_ImportedRecords();
  return imported ? MakeNewRowSet(smart_ptr<I_Set>(imported->Clone())) : nullptr;
}

void Task_Importer::Run() {
  StRunning running(*this);
  if (!mImporter->Prepare()) return;
  int32_t const limit = mImporter->get_MaxRecords();
  auto reached = [&] {
    smart_ptr<ArraySet> const imported = mImporter->get_ImportedRecords();
    return limit >= 0 && imported && imported->get_Count() >= static_cast<uint32_t>(limit);
  };
  // An input that is large against the table is faster indexed once at the
  // end: the indexes that need not refuse a record are rebuilt afterwards.
  auto* const native = dynamic_cast<Table*>(mTable.get());
  bool const indexesOff = native && native->get_IndexChanges() &&
                          static_cast<double>(mImporter->get_InputLength()) >
                              kIndexOffShare * static_cast<double>(native->get_Size());
  if (indexesOff) native->put_IndexChanges(false);
  try {
    while (!reached() && mImporter->ImportNextLine()) {
    }
  } catch (...) {
    if (indexesOff) native->put_IndexChanges(true);
    throw;
  }
  if (indexesOff) native->put_IndexChanges(true);
  if (I_TableEx* ex = TableEx(*mTable))
    if (smart_ptr<I_Database> database = ex->get_Database())
      if (auto* databaseEx = static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)))
        databaseEx->Flush();
}

uint32_t Import(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                I_PropertyContainer const* properties, uint32_t kind, smart_ptr<ArraySet>* failedLines) {
  StGlobalEngineLock lock;
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::Import");
  smart_ptr<I_Importer> importer = MakeImporter(kind);
  if (!location) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::Import: no location");
  CheckCallerPath(location.get());
  smart_ptr<I_File> file(CreateFile(location));
  file->Open();
  auto tellFailed = [&] {
    if (failedLines) *failedLines = importer->get_FailedLines();
  };
  try {
    uint32_t const added = CloseAfter(*file, [&] {
      importer->Setup(table, file, properties);
      smart_ptr<Task_Importer> task(new Task_Importer(importer, table));
      task->Run();
      smart_ptr<I_RowSet> const affected = task->get_AffectedRecords();
      return affected ? affected->get_Count() : 0u;
    });
    tellFailed();
    return added;
  } catch (xException const&) {
    // The lines that failed before the error are told all the same.
    tellFailed();
    throw;
  }
}

uint32_t ImportAnalyse(uint32_t kind, smart_ptr<I_Location> location, I_PropertyContainer const* properties) {
  StGlobalEngineLock lock;
  smart_ptr<I_Importer> importer = MakeImporter(kind);
  if (!location) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "tqr::ImportAnalyse: no location");
  CheckCallerPath(location.get());
  smart_ptr<I_File> file(CreateFile(location));
  file->Open();
  return CloseAfter(*file, [&] {
    importer->Setup(nullptr, file, properties);
    importer->Analyse();
    return static_cast<uint32_t>(importer->get_FieldCount());
  });
}

// ---- the factories

smart_ptr<I_Unknown> CreateTextExporter() {
  return smart_ptr<I_Unknown>(static_cast<I_Exporter*>(new Exporter_Text()));
}

smart_ptr<I_Unknown> CreateTextImporter() {
  return smart_ptr<I_Unknown>(static_cast<I_Importer*>(new Importer_Text()));
}

}  // namespace tqr
