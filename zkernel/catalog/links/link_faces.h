// What any link of a database answers, whichever class carries it: the
// links made by the link classes and the ObjectPtr fields answer through
// their kernel face (I_LinkEx); a link without that face is of no kind.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_FldObjectPtr;
class I_LinkEx;

// Whether the link's kind is known; a link of neither kind is of no kind.
bool LinkKindOf(I_Link const& link, ELinkKind& kind);
String LinkNameOf(I_Link const& link);
// Side 1 the left table, 2 the right one; null otherwise or when unknown.
smart_ptr<I_Table> LinkTableOf(I_Link const& link, uint32_t side);
// The ObjectPtr field that is the link; null for other links.
I_FldObjectPtr* ObjectPtrOf(I_Link& link);

// Whether link `a` was made before link `b`, for putting a list that the
// schema gave in stored order back in the order the links were made:
// persistent IDs grow as links are made; links without one (temporary
// links) come after them and are equivalent among themselves.
bool MadeBefore(I_Link const& a, I_Link const& b);

// Whether the link joins at least one pair of records. A link that counts
// its pairs answers by its count; the compound link on values counts none
// and answers by whether any key record has a record pointing at it.
bool LinkHasPairs(I_Link& link);

// What a table asks a link around a change of its record `recID` (from
// parent to child in a link whose two sides are one table): whether the
// link's rule allows it, and the rule's action on the linked records. A
// link of neither kind allows everything and does nothing, and so does a
// link on a predicate, which guards no record. Each takes the link's kernel
// face (null for a link without it), which the table keeps beside its list.
bool LinkAllowsDeletion(I_LinkEx* kernel, I_Table* table, uint32_t recID);
bool LinkAllowsUpdate(I_LinkEx* kernel, I_Table* table, uint32_t recID);
void LinkDeletesLinkedRecords(I_LinkEx* kernel, I_Table* table, uint32_t recID);
void LinkUpdatesLinkedRecords(I_LinkEx* kernel, I_Table* table, uint32_t recID);
// Before every record of the table goes.
void LinkDeletesAllLinkedRecords(I_LinkEx* kernel, I_Table* table);

}  // namespace tqr
