// The diagnose of a whole database: its storage, then every lasting system
// table, user table, link and key-value store. Without a stream the first
// failure ends it; with one every object is reported. Without a stream the
// user tables may instead be checked in parallel by one database task, whose
// monitor then says whether any of them failed.
#include <atomic>

#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/database_open.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tasks/diagnose_tasks.h"
#include "zkernel/catalog/tasks/task_manager.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/streams/file_stream.h"
#include "zshared/foundation/threads/resource_monitor.h"

namespace tqr {
namespace {

std::atomic<bool (*)(I_Table&, I_OStream*, EVerboseLevel)> gTableDiagnoser{nullptr};
std::atomic<bool (*)(I_KeyValue&, I_OStream*, EVerboseLevel)> gKeyValueDiagnoser{nullptr};

// A table of another engine has none of the native structures to check.
bool DiagnoseTable(I_Table& table, I_OStream* stream, EVerboseLevel level, Node_Explain* explain) {
  if (auto* diagnose = gTableDiagnoser.load()) return diagnose(table, stream, level);
  auto* native = dynamic_cast<Table*>(&table);
  return !native || native->DiagnoseStreamWithExplain(stream, level, explain);
}

// A store of another kind counts as sound.
bool DiagnoseKeyValue(I_KeyValue& store, I_OStream* stream, EVerboseLevel level, Node_Explain* explain) {
  if (auto* diagnose = gKeyValueDiagnoser.load()) return diagnose(store, stream, level);
  auto* kernel = static_cast<I_KeyValueEx*>(store.QueryInterface(I_KeyValueEx::kInterfaceId));
  return !kernel || kernel->Diagnose(stream, level, explain);
}

bool IsTemporaryTable(I_Table& table) {
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  return kernel && kernel->get_IsTemporary();
}

}  // namespace

DatabaseDiagnosers SetDatabaseDiagnosers(DatabaseDiagnosers diagnosers) {
  DatabaseDiagnosers previous;
  previous.mTable = gTableDiagnoser.exchange(diagnosers.mTable);
  previous.mKeyValue = gKeyValueDiagnoser.exchange(diagnosers.mKeyValue);
  return previous;
}

bool Database_imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
  return DiagnoseToStream(std::move(stream), level, nullptr);
}

bool Database_imp::DiagnoseToStream(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* explain) {
  StGlobalEngineLock lock;
  return DoDiagnose(stream, level, explain);
}

bool Database_imp::DiagnoseToFile(smart_ptr<I_Location> location, EVerboseLevel level) {
  return DiagnoseToFile(std::move(location), level, nullptr);
}

bool Database_imp::DiagnoseToFile(smart_ptr<I_Location> location, EVerboseLevel level,
                                  Node_Explain* explain) {
  smart_ptr<I_File> file;
  smart_ptr<I_OStream> stream;
  if (location) {
    CheckCallerPath(location.get());
    StGlobalEngineLock lock;
    file = CreateOrOpenTextFile(location);
    stream = smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(CreateTextStreamOnFile(file)));
  }
  bool result = false;
  try {
    result = DiagnoseToStream(stream, level, explain);
  } catch (...) {
    StGlobalEngineLock lock;
    stream = nullptr;
    if (file) file->Close();
    throw;
  }
  StGlobalEngineLock lock;
  stream = nullptr;
  if (file) file->Close();
  return result;
}

bool Database_imp::DoDiagnose_(smart_ptr<I_OStream> const& stream, EVerboseLevel level) {
  return DoDiagnose(stream, level, nullptr);
}

bool Database_imp::DoDiagnose(smart_ptr<I_OStream> const& stream, EVerboseLevel level,
                              Node_Explain* explain) {
  if (!mStorage->get_IsOpen()) {
    smart_ptr<I_Location> location = get_Location();
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, location ? location->get_Path().c_str() : u"");
  }
  // Closed after the report, whichever way the diagnose ends.
  StExplainStep step(explain, String(u"Database"), get_Name(), String(u"Diagnose"));
  Node_Explain* const entry = step.get();
  DiagnoseReport report(stream, level, 1, String(u"Database:"));
  VolumeOnFile* first = mStorage->get_Volume(0);
  if (stream && first && first->get_NeedByteSwap()) {
    stream->put(u"Warning - ").put(get_StorageEncoding().c_str());
    stream->put(u" storage encoding can be source of different issues!\n");
    stream->put(u"It's highly recommended to clone the database in order to get one in UTF16LE encoding!\n");
  }
  bool sound = mStorage->Diagnose(stream, level);
  // Without a stream the first failure ends the check; with one, every
  // object is reported.
  auto goOn = [&] { return sound || stream; };
  auto diagnoseTables = [&](SchemaCollection<I_Table> const& tables) {
    for (uint32_t i = 1; goOn() && i <= tables.size(); ++i)
      if (smart_ptr<I_Table> table = tables.At(i); table && !IsTemporaryTable(*table))
        sound = DiagnoseTable(*table, stream.get(), level, entry) && sound;
  };
  diagnoseTables(mSpecialTables);
  // The parallel check reports nothing, so it serves only a diagnose
  // without a stream; it needs the running kernel's task manager.
  if (!stream && mDiagnoseMTFlag != 0 && gTaskManager) {
    if (goOn()) sound = DiagnoseUserTablesByTask_() && sound;
  } else {
    diagnoseTables(mTables);
  }
  for (uint32_t i = 1; goOn() && i <= mLinks.size(); ++i)
    if (auto* link = dynamic_cast<I_LinkEx*>(mLinks.At(i).get()); link && !link->get_IsTemporary())
      sound = link->DiagnoseToStream(stream.get(), level) && sound;
  for (uint32_t i = 1; goOn() && i <= mKeyValues.size(); ++i)
    if (smart_ptr<I_KeyValue> store = mKeyValues.At(i))
      sound = DiagnoseKeyValue(*store, stream.get(), level, entry) && sound;
  report.mResult = sound ? 1 : 0;
  return sound;
}

bool Database_imp::DiagnoseUserTablesByTask_() {
  smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
  // The task registers with the monitor while it lives; the wait ends when
  // the task manager has run and dropped it, and its field tasks with it.
  gTaskManager->AddTask(smart_ptr<I_Task_MT>(
      new Task_Diagnose_Database(smart_ptr<I_Database>(static_cast<I_DatabaseEx*>(this)), monitor)));
  monitor->Wait();
  return monitor->get_ErrorCount() == 0;
}

}  // namespace tqr
