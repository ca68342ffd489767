// One table into a dump file and back. The kernel writes and reads the XML
// form itself (zkernel/maintenance/dump/dumper_xml_table.h states its layout) unless an
// XML table engine is installed in its place; the SQL form is the installed
// SQL table dumper's (without one the file is left empty), and an SQL table
// dump is loaded as any SQL dump, by the database: here it loads nothing.
// Every check comes before the file is touched: a refused dump leaves a file
// that was at the location as it was.
#include <string>
#include <utility>

#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/maintenance/dump/dumper_xml_table.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/path_policy.h"

namespace tqr {
namespace {

void ThrowIfUnknownFormat(uint8_t format) {
  if (format != kDumpSql && format != kDumpXml)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT, std::to_string(format).c_str());
}

void ThrowIfMissing(I_Table const* table, I_Location const* location, char const* operation) {
  if (!table || !location)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER,
                       (std::string(operation) + (table ? ": no location" : ": no table")).c_str());
}

// Runs the work over an iterator of the file and closes the file whatever happens.
template <class Work>
void OverFile(smart_ptr<I_File> const& file, Work work) {
  CloseAfter(*file, [&] {
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    work(*iterator);
  });
}

}  // namespace

// A native dump has no data file: the second location is the SQL dump's.
void Database_imp::DumpWithDataFile(smart_ptr<I_Location> dump, smart_ptr<I_Location>, uint32_t kind,
                                    uint32_t content, int32_t, bool, char const* encoding) {
  Dump(std::move(dump), kind, content, false, false, encoding);
}

void Database_imp::LoadDumpInPlace(smart_ptr<I_Location> database, smart_ptr<I_Location> dump, uint32_t kind,
                                   char const* encoding) {
  LoadDump(std::move(dump), std::move(database), kind, encoding);
}

void Database_imp::DumpTable(smart_ptr<I_Table> table, smart_ptr<I_Location> location, uint8_t format,
                             EDumpData content, bool formatFlag, OS_Type lineEnds, char const* encoding) {
  ThrowIfUnknownFormat(format);
  ThrowIfMissing(table.get(), location.get(), "DumpTable");
  CheckCallerPath(location.get());
  DatabaseEngines const& engines = GetDatabaseEngines();
  if (format == kDumpSql && engines.mDumpSqlTable) {
    engines.mDumpSqlTable(*table, *location, content, String(encoding ? encoding : ""));
    return;
  }
  auto const dump =
      engines.mDumpXmlTable ? engines.mDumpXmlTable : decltype(engines.mDumpXmlTable)(DumpXmlTable);
  if (format == kDumpXml && !engines.mDumpXmlTable)
    CheckXmlTableDump(*table, String(encoding ? encoding : ""), content);
  smart_ptr<I_File> file(CreateFile(location));
  file->Create();
  OverFile(file, [&](I_FileIterator& out) {
    if (format != kDumpXml) return;
    dump(*table, out, content, formatFlag, lineEnds, String(encoding ? encoding : ""));
    out.Flush();
  });
}

void Database_imp::LoadTableDump(smart_ptr<I_Table> table, smart_ptr<I_Location> location, uint8_t format,
                                 char const* encoding) {
  if (format == kDumpSql) return;
  ThrowIfUnknownFormat(format);
  ThrowIfMissing(table.get(), location.get(), "LoadTableDump");
  CheckCallerPath(location.get());
  DatabaseEngines const& engines = GetDatabaseEngines();
  auto const load = engines.mLoadXmlTableDump ? engines.mLoadXmlTableDump
                                              : decltype(engines.mLoadXmlTableDump)(LoadXmlTableDump);
  smart_ptr<I_File> file(CreateFile(location));
  file->Open();
  OverFile(file, [&](I_FileIterator& in) { load(*table, in, String(encoding ? encoding : "")); });
}

}  // namespace tqr
