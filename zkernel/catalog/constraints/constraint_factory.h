// Making a constraint of any kind on a table from its definition in a
// property list, and adding it to the table. The properties by kind:
//   primary key  "PrimaryKey": a field, or an array of exactly one field
//   unique       "Unique": as "PrimaryKey"
//   index        "Index": as "PrimaryKey"
//   0, 1, 4      "IndexType" (integer, optional): 2 makes the field's index
//                a hash index, any other value a plain one
//   1, 4         "IndexName" (text, optional): a compound constraint over
//                the named compound index of the table, looked up in
//                "Database" (an object answering the database); always
//                table level
//   check        "METHOD_TEXT": the SQL text; "CHECK" (optional): the
//                expression node, used instead of compiling the text
//   foreign key  "Key": the referenced key field; "Ptr": the referencing
//                field; the whole list also goes to the link's maker
// A failed creation leaves the table and the fields as they were.
#pragma once

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/constraints/i_referential_link.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;
class I_PropertyContainer;
class I_TableEx;

// Takes the global engine lock. Null (the table untouched) for a kind that
// is no concrete kind.
smart_ptr<I_Constraint> CreateConstraint(smart_ptr<I_TableEx> table, String const& name, EConstraintKind kind,
                                         EConstraintLevel level, bool temporary,
                                         smart_ptr<const I_PropertyContainer> properties);

// Makes the link of a foreign key in the key table's database: named as the
// constraint, of the relation kind, from the constraint's properties. The
// database installs it; without one a foreign key cannot be made.
using ForeignKeyLinkMaker = smart_ptr<I_ReferentialLink> (*)(I_Database* database, String const& name,
                                                             smart_ptr<const I_PropertyContainer> properties,
                                                             bool temporary);

// Answers the maker it replaces.
ForeignKeyLinkMaker SetForeignKeyLinkMaker(ForeignKeyLinkMaker maker);

}  // namespace tqr
