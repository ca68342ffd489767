#include "tools/zdump/zdump_runner.h"

#include <cstdlib>
#include <string>

#include "tools/console/console_output.h"
#include "tools/options/option_spec.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace ZCLI {
namespace {

constexpr char kTool[] = "zdump";
constexpr uint32_t kSqlDumpKind = 1;
// Collect warnings (bit 0) and outputs (bit 2).
constexpr uint16_t kLoadResultOptions = 5;

using StringList = tqr::ArrayOfClasses<tqr::String>;

// The query-option lists of a dump, installed for the calling thread while
// the object lives, however the dump ends.
class StDumpLists {
 public:
  StDumpLists() : mWarnings(new StringList()), mOutputs(new StringList()) {
    tqr::InitQueryOptions(mWarnings, nullptr, mOutputs);
  }
  ~StDumpLists() { tqr::InitQueryOptions(nullptr, nullptr, nullptr); }
  StDumpLists(StDumpLists const&) = delete;
  StDumpLists& operator=(StDumpLists const&) = delete;

  tqr::smart_ptr<StringList> const& warnings() const { return mWarnings; }
  tqr::smart_ptr<StringList> const& outputs() const { return mOutputs; }

 private:
  tqr::smart_ptr<StringList> mWarnings;
  tqr::smart_ptr<StringList> mOutputs;
};

std::string utf8(tqr::String const& text) {
  char const* bytes = text.getBufferUtf8();
  return bytes ? std::string(bytes) : std::string();
}

// Each entry with the prefix and a line feed, standard error or output,
// flushed once at the end.
void printList(tqr::smart_ptr<StringList> const& list, char const* prefix, bool toError) {
  if (!list) return;
  for (uint32_t i = 1; i <= list->get_Count(); ++i) {
    std::string line = prefix + utf8(list->get_ItemAt(i)) + "\n";
    toError ? writeErr(line) : writeOut(line);
  }
  toError ? flushErr() : flushOut();
}

tqr::smart_ptr<tqr::I_Location> diskLocation(std::string const& path) {
  return tqr::smart_ptr<tqr::I_Location>(tqr::CreateDiskLocation(path.c_str()));
}

ZCLI_DumpOperations faceOperations() {
  ZCLI_DumpOperations operations;
  operations.dump = [](tqr::I_Database& database, tqr::smart_ptr<tqr::I_Location> dump, uint32_t kind,
                       uint32_t content, bool formatFlag, bool flag, char const* encoding) {
    database.Dump(std::move(dump), kind, content, formatFlag, flag, encoding);
  };
  operations.loadDump = [](tqr::I_Database& database, uint16_t options, tqr::smart_ptr<tqr::I_Location> dump,
                           tqr::smart_ptr<tqr::I_Location> location, bool flag, char const* encoding) {
    return database.LoadDump(options, std::move(dump), std::move(location), flag, encoding);
  };
  operations.dumpEx = [](tqr::zsql::I_SqlDatabase& database, tqr::smart_ptr<tqr::I_Location> dump,
                         tqr::smart_ptr<tqr::I_Location> data, uint32_t inlineMaximum,
                         bool externalizeStrings, char const* encoding) {
    database.DumpEx(std::move(dump), std::move(data), inlineMaximum, externalizeStrings, encoding);
  };
  operations.loadDumpEx = [](tqr::zsql::I_SqlDatabase& database, uint16_t options,
                             tqr::smart_ptr<tqr::I_Location> dump, tqr::smart_ptr<tqr::I_Location> data,
                             tqr::smart_ptr<tqr::I_Location> location, char const* encoding) {
    return database.LoadDumpEx(options, std::move(dump), std::move(data), std::move(location), encoding);
  };
  return operations;
}

}  // namespace

ZCLI_DumpOperations& dumpOperations() {
  static ZCLI_DumpOperations operations = faceOperations();
  return operations;
}

uint32_t dumpContentCode(std::string const& content) {
  if (content == "structure") return 1;
  if (content == "records") return 3;
  return 2;
}

int ZCLI_ZdumpRunner::run(ZCLI_Args& args) {
  std::string engine = args.get("engine");
  if (engine != kNativeEngineName) {
    printError(kTool, "engine '" + engine + "' is not supported");
    return 1;
  }
  try {
    return ZCLI_CommonRunner::runWithContext(
        args, [&](ZCLI_CommonRunContext& context) { return dumpStep(context, args); });
  } catch (...) {
    printCurrentException(kTool);
    return 1;
  }
}

int ZCLI_ZdumpRunner::dumpStep(ZCLI_CommonRunContext& context, ZCLI_Args& args) {
  // The client library's factory of remote SQL databases is not part of this build.
  tqr::smart_ptr<tqr::zsql::I_SqlDatabase> sql =
      context.connection ? nullptr : tqr::zsql::CreateLocalSQLDatabase(tqr::kStorage_Default, false);
  if (!sql) {
    printError(kTool, "failed to create SQL database object");
    return 1;
  }
  tqr::smart_ptr<tqr::I_Database> base = sql->get_BaseDatabase();
  if (!base) {
    printError(kTool, "failed to access base database object");
    return 1;
  }
  std::string action = args.get("action");
  if (action == "create") return createStep(context, args, *sql, *base);
  if (action == "load") return loadStep(context, args, *sql, *base);
  return 1;
}

int ZCLI_ZdumpRunner::createStep(ZCLI_CommonRunContext& context, ZCLI_Args& args,
                                 tqr::zsql::I_SqlDatabase& sql, tqr::I_Database& base) {
  std::string format = args.get("format");
  tqr::smart_ptr<tqr::I_Location> dump = diskLocation(args.get("dump"));
  std::string encoding = args.get("encoding");
  ZCLI_CommonRunner::openZarquineDatabase(context, args, base);
  StDumpLists lists;
  if (format == "sql-external") {
    tqr::smart_ptr<tqr::I_Location> data = diskLocation(args.get("data-file"));
    bool externalize = args.getBool("externalize-strings");
    std::string inlineText = args.get("inline-max-bytes");
    uint32_t inlineMaximum =
        inlineText.empty() ? 0 : static_cast<uint32_t>(std::strtoul(inlineText.c_str(), nullptr, 10));
    dumpOperations().dumpEx(sql, dump, data, inlineMaximum, externalize, encoding.c_str());
  } else {
    dumpOperations().dump(base, dump, kSqlDumpKind, dumpContentCode(args.get("content")), true, false,
                          encoding.c_str());
  }
  base.Close();
  printList(lists.warnings(), "zdump: ", true);
  printList(lists.outputs(), "", false);
  return 0;
}

int ZCLI_ZdumpRunner::loadStep(ZCLI_CommonRunContext& context, ZCLI_Args& args, tqr::zsql::I_SqlDatabase& sql,
                               tqr::I_Database& base) {
  std::string format = args.get("format");
  tqr::smart_ptr<tqr::I_Location> dump = diskLocation(args.get("dump"));
  std::string encoding = args.get("encoding");
  ZCLI_CommonRunner::openOrCreateZarquineDatabase(context, args, base, true);
  tqr::smart_ptr<tqr::I_Location> location(context.location);
  tqr::smart_ptr<tqr::DumpResult> result;
  if (format == "sql-external") {
    tqr::smart_ptr<tqr::I_Location> data = diskLocation(args.get("data-file"));
    result = dumpOperations().loadDumpEx(sql, kLoadResultOptions, dump, data, location, encoding.c_str());
  } else {
    result = dumpOperations().loadDump(base, kLoadResultOptions, dump, location, true, encoding.c_str());
  }
  if (tqr::smart_ptr<tqr::I_Database> again = sql.get_BaseDatabase()) again->Close();
  // A load that answers nothing cannot show that its commands ran.
  if (!result) {
    printError(kTool, "the load of the dump gave no result");
    return 1;
  }
  printList(result->get_Warnings(), "zdump: ", true);
  printList(result->get_Outputs(), "", false);
  return result->get_FailedCount() != 0 ? 1 : 0;
}

}  // namespace ZCLI
