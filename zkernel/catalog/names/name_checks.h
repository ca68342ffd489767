// Names of a database's schema objects: one uniqueness check per kind of
// object, the default names made when the user gives none, and the small
// tests on names and sequence parameters that creating objects needs.
//
// Namespaces within one database: tables and links share one; views have
// their own (a view may hide a table of the same name, which the checks warn
// about); indexes and constraints share the index namespace; stored
// procedures share theirs with the user-defined aggregates and with every
// built-in, extension and aggregate function (compared lower-cased);
// triggers, user-defined types and sequences each have their own.
//
// Every look-up runs with the calling thread's warnings mode off, so a free
// name logs no "not found" warning; the mode is restored on every path.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_DatabaseEx;
class I_Type;

// Each throws the kind's "name not unique" error, the name as its first
// parameter, when the name is taken; nothing changes.
void CheckTableNameIsUnique(I_DatabaseEx& database, String const& name);
void CheckLinkNameIsUnique(I_DatabaseEx& database, String const& name);
void CheckConstraintNameIsUnique(I_DatabaseEx& database, String const& name);
void CheckViewNameIsUnique(I_DatabaseEx& database, String const& name);
void CheckTriggerNameIsUnique(I_DatabaseEx& database, String const& name);
// `database` may be null: then no routine name is free.
void CheckStoredProcedureNameIsUnique(I_DatabaseEx* database, String const& name);
void CheckTypeNameIsUnique(I_DatabaseEx& database, String const& name);
void CheckSequenceNameIsUnique(I_DatabaseEx& database, String const& name);

// False when a built-in or aggregate function has the name (any case), when
// `database` is null, or when the database has a stored procedure or a
// user-defined aggregate of that name.
bool IsRoutineNameFree(I_DatabaseEx* database, String const& name);

// Default names: the prefix, then the number's signed decimal text appended
// again and again until no object of the namespace has the name
// (Link_7, Link_77, Link_777 ...).
String MakeUniqueTmpTableName(I_DatabaseEx& database, int32_t number);   // "tmp_table_"
String MakeUniqueLinkName(I_DatabaseEx& database, int32_t number);       // "Link_"
String MakeUniqueLinkTableName(I_DatabaseEx& database, int32_t number);  // "_LNK_"
String MakeUniqueIndexName(I_DatabaseEx& database, int32_t number);      // "Index_"
String MakeUniqueSequenceName(I_DatabaseEx& database, int32_t number);   // "Sequence_"

// Throws a sequence error, in this order: an increment of 0, a minimum above
// the maximum, a start outside minimum to maximum.
void CheckSequenceParameters(String const& name, int64_t minimum, int64_t maximum, int64_t increment,
                             int64_t start);

// Throws the type error "type in use", with the type's name and the name of
// its first user, while any schema object uses the type.
void CheckTypeNotInUse(I_Type& type);

// The category name of a user-defined type by its category number; an
// enumeration (11) is named by its value limit (255, 65535 or other). Any
// category without a name throws the type error "unrecognised category".
String UserTypeCategoryString(uint32_t category, uint16_t enumLimit = 0);

// The name may serve as a value of an enumeration: 1 to 128 UTF-16 units,
// none of colon, comma, double quote, backslash and apostrophe.
bool IsValidIdentifierName(String const& name);

// A client's temporary table is stored as "<name>_<connection id>", with
// "_<connection serial>" after it when the connection has a client handler.
// True when the name carries the calling thread's own suffixes, which are
// then removed. False otherwise; the handler's part may be gone by then.
bool StripCurrentClientSuffix(String& name);

}  // namespace tqr
