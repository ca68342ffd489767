// zdump's run: it writes an SQL dump of a native database ("create") or
// loads one into a database that it creates when missing ("load"), through
// the run context that zcli uses too. Every failure is printed as one
// "zdump: " line and answers 1.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/context/common_runner.h"
#include "tools/options/args.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/values/sql/i_sql_database.h"

namespace ZCLI {

// The four dump operations, through the database's own faces unless a
// program puts others in their place before the run (a test's scripted
// engine, say). The arguments are those of the faces.
struct ZCLI_DumpOperations {
  std::function<void(tqr::I_Database& database, tqr::smart_ptr<tqr::I_Location> dump, uint32_t kind,
                     uint32_t content, bool formatFlag, bool flag, char const* encoding)>
      dump;
  std::function<tqr::smart_ptr<tqr::DumpResult>(
      tqr::I_Database& database, uint16_t options, tqr::smart_ptr<tqr::I_Location> dump,
      tqr::smart_ptr<tqr::I_Location> location, bool flag, char const* encoding)>
      loadDump;
  std::function<void(tqr::zsql::I_SqlDatabase& database, tqr::smart_ptr<tqr::I_Location> dump,
                     tqr::smart_ptr<tqr::I_Location> data, uint32_t inlineMaximum, bool externalizeStrings,
                     char const* encoding)>
      dumpEx;
  std::function<tqr::smart_ptr<tqr::DumpResult>(
      tqr::zsql::I_SqlDatabase& database, uint16_t options, tqr::smart_ptr<tqr::I_Location> dump,
      tqr::smart_ptr<tqr::I_Location> data, tqr::smart_ptr<tqr::I_Location> location, char const* encoding)>
      loadDumpEx;
};

// The operations the run uses; set them before the run, on the main thread.
ZCLI_DumpOperations& dumpOperations();

class ZCLI_ZdumpRunner {
 public:
  static int run(ZCLI_Args& args);

 private:
  static int dumpStep(ZCLI_CommonRunContext& context, ZCLI_Args& args);
  static int createStep(ZCLI_CommonRunContext& context, ZCLI_Args& args, tqr::zsql::I_SqlDatabase& sql,
                        tqr::I_Database& base);
  static int loadStep(ZCLI_CommonRunContext& context, ZCLI_Args& args, tqr::zsql::I_SqlDatabase& sql,
                      tqr::I_Database& base);
};

// The content code of a "content" text: 1 structure, 3 records, 2 for
// "structure-and-records" and any other text.
uint32_t dumpContentCode(std::string const& content);

}  // namespace ZCLI
