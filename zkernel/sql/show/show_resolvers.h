// How SHOW statements (and the property statements) find the objects they
// name. A written name may stand for a variable: when a variable of that name
// is visible to the environment and holds a value, its text is the name
// looked up; a missing variable or one holding NULL leaves the written name.
// Every resolver but the constraint's first refuses a database that is not
// open (xOSFileError ERR_OS_FILE_NOT_OPEN with its path), then throws its
// kind's "not found" error with the name it looked up.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Constraint;
class I_Database;
class I_DatabaseEx;
class I_Index;
class I_IndexStyle;
class I_Link;
class I_StoredProcedure;
class I_Table;
class I_Trigger;
class I_Type;
class I_View;
class Sequence;
}  // namespace tqr

namespace tqr::zsql {

class SqlEnvironment;

// The name a written name stands for (see above).
String ResolveShowName(SqlEnvironment& environment, String const& written);
// Whether the written name stands for a variable of a block that is being
// prepared: it holds its value only once the block runs. A SHOW in FROM is
// opened then for its columns alone, and finds what the name stands for when
// the statement runs.
bool WaitsForItsValue(SqlEnvironment& environment, String const& written);

// Empty name: the statement's database (no variable is read); otherwise the
// open database of that name. Neither: xDBError ERR_DB_NOT_FOUND.
I_DatabaseEx& ResolveShowDatabase(SqlEnvironment& environment, String const& name);

smart_ptr<I_Table> ResolveShowTable(I_DatabaseEx& database, String const& name, SqlEnvironment& environment);
// A table or a view of the name (at most one is set; none when neither is
// found, which the caller reports).
void ResolveShowTableOrView(SqlEnvironment& environment, String const& name, I_DatabaseEx& database,
                            smart_ptr<I_Table>& table, smart_ptr<I_View>& view);
smart_ptr<I_Link> ResolveShowLink(I_DatabaseEx& database, String const& name, SqlEnvironment& environment);
smart_ptr<I_StoredProcedure> ResolveShowProcedure(I_DatabaseEx& database, String const& name,
                                                  SqlEnvironment& environment);
smart_ptr<I_Trigger> ResolveShowTrigger(I_DatabaseEx& database, String const& name,
                                        SqlEnvironment& environment);
smart_ptr<I_IndexStyle> ResolveShowIndexStyle(I_DatabaseEx& database, String const& name,
                                              SqlEnvironment& environment);
smart_ptr<I_Index> ResolveShowIndex(I_DatabaseEx& database, String const& name, SqlEnvironment& environment);
I_Constraint& ResolveShowConstraint(I_Table& table, String const& name, SqlEnvironment& environment);
smart_ptr<Sequence> ResolveShowSequence(I_DatabaseEx& database, String const& name,
                                        SqlEnvironment& environment);
smart_ptr<I_Type> ResolveShowType(I_DatabaseEx& database, String const& name, SqlEnvironment& environment);

}  // namespace tqr::zsql
