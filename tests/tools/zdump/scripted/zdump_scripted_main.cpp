// zdump over a scripted dump engine. The dump file is text, one item a line:
//   "-- <call>"           the call and its arguments (written by a dump)
//   "TABLE <name>"        a table
//   "FIELD <name> <type>" a nullable field of the value type code
//   "ROW <v1>\t<v2>..."   a record; "\N" is NULL
// A load runs the items into the database; "-- fail <text>" counts a failed
// command with the text as warning, "-- no result" makes the load answer
// none. The real tables of a native database are read and written, so a
// dump and a load carry the rows across.
//
// ZDUMP_SCRIPTED_FACTORY "none" installs a factory that makes no SQL
// database, "no-base" one whose database has no base database.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/console/console_output.h"
#include "tools/zdump/zdump_entry.h"
#include "tools/zdump/zdump_runner.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/support/sql_stubs.h"

namespace {

using tqr::smart_ptr;

std::string utf8(tqr::String const& text) {
  char const* bytes = text.getBufferUtf8();
  return bytes ? bytes : "";
}

tqr::String fromUtf8(std::string const& text) {
  return tqr::String(text.data(), static_cast<int>(text.size()), tqr::GetConverter_UTF8());
}

std::string pathOf(smart_ptr<tqr::I_Location> const& location) {
  return tqr::NativePath(location->get_Path());
}

void writeTables(tqr::I_Database& database, std::ostream& out) {
  size_t rows = 0;
  for (uint32_t t = 1; t <= database.get_TableCount(); ++t) {
    smart_ptr<tqr::I_Table> table = database.get_Table(t);
    out << "TABLE " << utf8(table->get_Name()) << "\n";
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
      out << "FIELD " << utf8(table->get_Field(f)->get_Name()) << " " << table->get_Field(f)->get_Type()
          << "\n";
    for (bool more = table->FirstRecord(); more; more = table->NextRecord(), ++rows) {
      out << "ROW ";
      for (uint16_t f = 1; f <= table->get_FieldCount(); ++f) {
        smart_ptr<tqr::I_Value> value = table->get_Field(f)->get_Value();
        out << (f > 1 ? "\t" : "") << (!value || value->get_IsNull() ? "\\N" : utf8(value->get_String(-1)));
      }
      out << "\n";
    }
  }
  tqr::LogWarning("Scripted dump", (std::to_string(database.get_TableCount()) + " tables").c_str());
  tqr::LogOutputMessage("Scripted dump", ("dumped " + std::to_string(rows) + " rows").c_str());
}

smart_ptr<tqr::DumpResult> loadTables(tqr::I_Database& database, uint16_t options, std::string const& path,
                                      std::string const& call) {
  std::ifstream in(path);
  if (!in) throw tqr::xOSFileError(tqr::ERR_OS_FILE_NOT_FOUND, path.c_str());
  smart_ptr<tqr::DumpResult> result(new tqr::DumpResult(options));
  smart_ptr<tqr::I_Table> table;
  uint32_t failed = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "-- no result") return nullptr;
    if (line.starts_with("-- fail ")) {
      ++failed;
      result->get_Warnings()->Append(fromUtf8(line.substr(8)));
    } else if (line.starts_with("TABLE ")) {
      table = database.CreateTable(fromUtf8(line.substr(6)), tqr::kTblPermanent, tqr::kStorage_Default, 0);
    } else if (line.starts_with("FIELD ")) {
      std::istringstream words(line.substr(6));
      std::string name;
      uint32_t type = 0;
      words >> name >> type;
      table->CreateField(fromUtf8(name), type, tqr::kFieldFlagNullable, nullptr);
    } else if (line.starts_with("ROW ")) {
      table->SetBlank(tqr::kValueAccess_ForAdd);
      std::istringstream cells(line.substr(4));
      std::string cell;
      for (uint16_t f = 1; f <= table->get_FieldCount() && std::getline(cells, cell, '\t'); ++f) {
        smart_ptr<tqr::I_Field> field = table->get_Field(f);
        smart_ptr<tqr::I_Value> value(
            tqr::internal::CreateValue(field->get_Type(), tqr::internal::kValueNullable));
        if (cell == "\\N")
          value->put_IsNull(true);
        else
          value->put_String(fromUtf8(cell));
        field->put_Value(value);
      }
      table->AddRecord();
    }
  }
  result->put_FailedCount(failed);
  result->get_Outputs()->Append(fromUtf8(call));
  return result;
}

// The base database's location as its file name alone.
std::string nameOf(smart_ptr<tqr::I_Location> const& location) {
  return location ? std::filesystem::path(pathOf(location)).filename().string() : "none";
}

void installScript() {
  ZCLI::ZCLI_DumpOperations& operations = ZCLI::dumpOperations();
  operations.dump = [](tqr::I_Database& database, smart_ptr<tqr::I_Location> dump, uint32_t kind,
                       uint32_t content, bool formatFlag, bool flag, char const* encoding) {
    std::ofstream out(pathOf(dump));
    out << "-- dump kind=" << kind << " content=" << content << " flags=" << formatFlag << "," << flag
        << " encoding=" << encoding << "\n";
    writeTables(database, out);
  };
  operations.loadDump = [](tqr::I_Database& database, uint16_t options, smart_ptr<tqr::I_Location> dump,
                           smart_ptr<tqr::I_Location> location, bool flag, char const* encoding) {
    return loadTables(database, options, pathOf(dump),
                      "load options=" + std::to_string(options) + " flag=" + std::to_string(flag) +
                          " encoding=" + encoding + " into=" + nameOf(location));
  };
  operations.dumpEx = [](tqr::zsql::I_SqlDatabase& database, smart_ptr<tqr::I_Location> dump,
                         smart_ptr<tqr::I_Location> data, uint32_t inlineMaximum, bool externalizeStrings,
                         char const* encoding) {
    std::ofstream(pathOf(data)) << "data\n";
    std::ofstream out(pathOf(dump));
    out << "-- extended dump inline=" << inlineMaximum << " strings=" << externalizeStrings
        << " encoding=" << encoding << " data=" << nameOf(data) << "\n";
    writeTables(*database.get_BaseDatabase(), out);
  };
  operations.loadDumpEx = [](tqr::zsql::I_SqlDatabase& database, uint16_t options,
                             smart_ptr<tqr::I_Location> dump, smart_ptr<tqr::I_Location> data,
                             smart_ptr<tqr::I_Location> location, char const* encoding) {
    return loadTables(*database.get_BaseDatabase(), options, pathOf(dump),
                      "extended load options=" + std::to_string(options) + " data=" + nameOf(data) +
                          " encoding=" + encoding + " into=" + nameOf(location));
  };
}

class BaselessSqlDatabase : public tqr::UnknownImpl<tqr::test::SqlDatabaseStub> {
 public:
  tqr::INTERFACE_ITEM const* GetInterfaceTable() const override {
    static tqr::INTERFACE_ITEM const kTable[] = {{tqr::zsql::I_SqlDatabase::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<tqr::I_Database> get_BaseDatabase() const override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  ZCLI::startZdumpLibraries();
  installScript();
  std::string factory = std::getenv("ZDUMP_SCRIPTED_FACTORY") ? std::getenv("ZDUMP_SCRIPTED_FACTORY") : "";
  if (factory == "none")
    tqr::zsql::SetCreateDatabaseFunction(
        [](tqr::EStorageType, bool) { return smart_ptr<tqr::zsql::I_SqlDatabase>(); });
  if (factory == "no-base")
    tqr::zsql::SetCreateDatabaseFunction([](tqr::EStorageType, bool) {
      return smart_ptr<tqr::zsql::I_SqlDatabase>(new BaselessSqlDatabase());
    });
  int status = ZCLI::runZdump(argc, argv);
  ZCLI::flushOut();
  ZCLI::flushErr();
  return status;
}
