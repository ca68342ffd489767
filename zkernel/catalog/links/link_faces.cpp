#include "zkernel/catalog/links/link_faces.h"

#include <limits>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_link_ex.h"

namespace tqr {

bool LinkKindOf(I_Link const& link, ELinkKind& kind) {
  if (I_LinkEx const* kernel = LinkExOf(&link)) {
    kind = kernel->get_Kind();
    return true;
  }
  return false;
}

String LinkNameOf(I_Link const& link) {
  if (I_LinkEx const* kernel = LinkExOf(&link)) return kernel->get_LinkName();
  if (auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(&link))
    return identity->get_ObjectName();
  return String();
}

smart_ptr<I_Table> LinkTableOf(I_Link const& link, uint32_t side) {
  if (I_LinkEx const* kernel = LinkExOf(&link)) return kernel->get_Table(side);
  return nullptr;
}

bool MadeBefore(I_Link const& a, I_Link const& b) {
  auto order = [](I_Link const& link) {
    I_LinkEx const* kernel = LinkExOf(&link);
    int32_t const id = kernel ? kernel->get_ID() : 0;
    return id > 0 ? int64_t{id} : int64_t{std::numeric_limits<int32_t>::max()} + 1;
  };
  return order(a) < order(b);
}

I_FldObjectPtr* ObjectPtrOf(I_Link& link) {
  return dynamic_cast<ZObjectPtr*>(&link);
}

bool LinkHasPairs(I_Link& link) {
  if (I_LinkEx* kernel = LinkExOf(&link)) {
    if (kernel->get_Count() != 0) return true;
    // Every two-table link counts its pairs; only a link without that face
    // may link records while its count stays 0.
    if (link.QueryInterface(kIID_Link2)) return false;
    smart_ptr<I_Table> keys = kernel->get_Table(1);
    smart_ptr<I_Table> pointers = kernel->get_Table(2);
    return keys && pointers && kernel->FindAllLinked(keys.get(), pointers.get(), kFromParentToChild);
  }
  return false;
}

namespace {

// A link on a predicate stores no pairs and acts on no record: its "no" to
// every change means it has no rule to apply, and must not refuse the
// record changes of the tables that list it.
bool GuardsNoRecord(I_LinkEx const& link) {
  return link.get_Kind() == kLink_PredicateLink;
}

}  // namespace

bool LinkAllowsDeletion(I_LinkEx* kernel, I_Table* table, uint32_t recID) {
  return !kernel || GuardsNoRecord(*kernel) || kernel->IsDeletionAllowedFor(table, recID, kFromParentToChild);
}

bool LinkAllowsUpdate(I_LinkEx* kernel, I_Table* table, uint32_t recID) {
  return !kernel || GuardsNoRecord(*kernel) || kernel->IsUpdateAllowedFor(table, recID, kFromParentToChild);
}

void LinkDeletesLinkedRecords(I_LinkEx* kernel, I_Table* table, uint32_t recID) {
  if (kernel) kernel->DeleteLinkedRecords(recID, table, true, kFromParentToChild);
}

void LinkUpdatesLinkedRecords(I_LinkEx* kernel, I_Table* table, uint32_t recID) {
  // A pointer field keeps record ids, which an update of the record leaves as they are.
  if (kernel) kernel->UpdateLinkedRecords(recID, table, true, kFromParentToChild);
}

void LinkDeletesAllLinkedRecords(I_LinkEx* kernel, I_Table* table) {
  if (kernel) kernel->DeleteAllLinkedRecords(table, true, kFromParentToChild);
}

}  // namespace tqr
