// The diagnose of a whole database: its storage, then every lasting table,
// link and key-value store. Without a stream the first failure ends it; with
// one every object is reported.
#include <atomic>

#include "zkernel/database/database_imp.h"
#include "zkernel/database/database_open.h"
#include "zkernel/reporting/diagnose_report.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/tables/i_link_ex.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/streams/file_stream.h"

namespace tqr {
namespace {

std::atomic<bool (*)(I_Table&, I_OStream*, EVerboseLevel)> gTableDiagnoser{nullptr};
std::atomic<bool (*)(I_KeyValue&, I_OStream*, EVerboseLevel)> gKeyValueDiagnoser{nullptr};

bool DiagnoseTable(I_Table& table, I_OStream* stream, EVerboseLevel level) {
  if (auto* diagnose = gTableDiagnoser.load()) return diagnose(table, stream, level);
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  smart_ptr<I_Storage> storage = kernel ? kernel->get_TableStorage() : nullptr;
  auto* records = dynamic_cast<TableStorage_Separate*>(storage.get());
  return !records || !records->get_IsOpen() || records->Diagnose(stream);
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
  StGlobalEngineLock lock;
  return DoDiagnose_(stream, level);
}

bool Database_imp::DiagnoseToFile(smart_ptr<I_Location> location, EVerboseLevel level) {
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
    result = Diagnose(stream, level);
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
  if (!mStorage->get_IsOpen()) {
    smart_ptr<I_Location> location = get_Location();
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, location ? location->get_Path().c_str() : u"");
  }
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
  for (SchemaCollection<I_Table> const* tables : {&mSpecialTables, &mTables})
    for (uint32_t i = 1; goOn() && i <= tables->size(); ++i)
      if (smart_ptr<I_Table> table = tables->At(i); table && !IsTemporaryTable(*table))
        sound = DiagnoseTable(*table, stream.get(), level) && sound;
  for (uint32_t i = 1; goOn() && i <= mLinks.size(); ++i)
    if (auto* link = dynamic_cast<I_LinkEx*>(mLinks.At(i).get()); link && !link->get_IsTemporary())
      sound = link->DiagnoseToStream(stream.get(), level) && sound;
  if (auto* diagnose = gKeyValueDiagnoser.load())
    for (uint32_t i = 1; goOn() && i <= mKeyValues.size(); ++i)
      if (smart_ptr<I_KeyValue> store = mKeyValues.At(i))
        sound = diagnose(*store, stream.get(), level) && sound;
  report.mResult = sound ? 1 : 0;
  return sound;
}

}  // namespace tqr
