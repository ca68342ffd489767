// What the kernel's start installs of the links on values: their
// constructor with the link factory, and the maker of the links that
// foreign-key constraints act through.
#pragma once

#include "zkernel/catalog/constraints/i_referential_link.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Adds the constructor of links on values to the installed link
// constructors, keeping the others, and installs the foreign keys' maker.
void InstallLinksOnValues();

// A link over one pair of fields (Link_On_Values) or several
// (Link_On_Values_N), registered when the definition's flag is not 0. A rule
// outside 1 to 4 is refused with xLinkError ERR_LINK_WRONG_ON_DELETE_FLAG or
// ERR_LINK_WRONG_ON_UPDATE_FLAG.
smart_ptr<I_Link> ConstructLinkOnValues(LinkOnValuesDefinition const& definition);

// The link of a foreign key named `name`: "Key" and "Ptr" name the key and
// pointer fields, "OnDeletion" and "OnUpdate" the rules (Restrict without
// them). The link is made by the link factory's checks, with an id of the
// database's link counter (0 without a database).
smart_ptr<I_ReferentialLink> MakeForeignKeyLink(I_Database* database, String const& name,
                                                smart_ptr<const I_PropertyContainer> properties,
                                                bool temporary);

}  // namespace tqr
