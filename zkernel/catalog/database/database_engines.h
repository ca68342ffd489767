// The engines a database hands work to that live beside it or above it: the
// type factory for the built-in types, the index-style maker, the clone
// engine, the XML dump loader, the XML table dumper, the SQL dumps and the
// maker of stored triggers. The kernel or the SQL layer installs them at start; a database
// without an engine refuses the operation that needs it.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "zkernel/catalog/database/database_dump.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_DatabaseEx;
class I_File;
class I_FileIterator;
class I_Table;
class I_IndexStyle;
class I_Location;
class I_Trigger;

// What a load of an SQL dump tells: the statements that ran, the failures
// that ended it and the first of them.
struct SqlDumpLoadCounts {
  uint32_t mExecuted = 0;
  uint32_t mFailed = 0;
  std::exception_ptr mFailure;
};

struct DatabaseEngines {
  // A type of the category with the identifier and the name (empty for a
  // built-in type); null when the factory makes none of that category.
  std::function<smart_ptr<I_Type>(I_DatabaseEx& database, int32_t id, uint32_t category, String const& name)>
      mMakeType;
  // An index style of the name with the ID (0 for a temporary one); the
  // style answers its name and ID through I_SchemaObjectIdentity.
  std::function<smart_ptr<I_IndexStyle>(I_DatabaseEx& database, String const& name, bool temporary,
                                        int32_t id)>
      mMakeIndexStyle;
  // Copies the database into new files at the location.
  std::function<void(I_DatabaseEx& source, I_Location& target, bool flag)> mCloneToLocation;
  // Copies one database into another; the flags tell which of them were
  // open before, so that the engine can close the others again.
  std::function<void(I_DatabaseEx& source, I_DatabaseEx& target, bool flag, bool sourceWasOpen,
                     bool targetWasOpen)>
      mCloneToDatabase;
  // Loads a whole database from an XML dump read from the open file.
  std::function<void(I_DatabaseEx& database, I_File& dump, std::string const& encoding)> mLoadXmlDump;
  // Writes one table as an XML dump through the iterator over a new, empty
  // file, and reads one back into the table from an iterator over the dump.
  std::function<void(I_Table& table, I_FileIterator& out, EDumpData content, bool formatFlag,
                     OS_Type lineEnds, String const& encoding)>
      mDumpXmlTable;
  std::function<void(I_Table& table, I_FileIterator& in, String const& encoding)> mLoadXmlTableDump;
  // The SQL dumps, which the dump wing installs: the whole database (with
  // the data file for large values when its location is given; an inline
  // maximum of -1 for none) or one table into a new file at the location,
  // and the load of a dump into the database.
  std::function<void(I_DatabaseEx& database, I_Location& dump, I_Location* data, int32_t inlineMaximum,
                     bool externalizeStrings, EDumpData content, String const& encoding)>
      mDumpSqlDatabase;
  std::function<void(I_Table& table, I_Location& dump, EDumpData content, String const& encoding)>
      mDumpSqlTable;
  std::function<SqlDumpLoadCounts(I_DatabaseEx& database, I_Location& dump, I_Location* data,
                                  String const& encoding)>
      mLoadSqlDump;
  // Makes a trigger of the database read back from its schema, from the ID
  // and the name of its item; the trigger then reads the rest of its item
  // itself when it has a schema face. The SQL layer installs it: without
  // it a stored trigger has nothing to run and is left unloaded.
  std::function<smart_ptr<I_Trigger>(I_DatabaseEx& database, int32_t id, String const& name)> mCreateTrigger;
};

// Installed once at start, before any database works; tests put their own
// in place and restore the old ones.
DatabaseEngines& GetDatabaseEngines();

}  // namespace tqr
