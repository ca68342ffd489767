// The table's list of links: entered and left by the links themselves,
// found by position or by name, and dropped with the table.
#include <algorithm>
#include <vector>

#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

bool Joins(I_Link const& link, I_Table const* table) {
  return LinkTableOf(link, 1).get() == table || LinkTableOf(link, 2).get() == table;
}

// The walks over a table's links go over the list as it stood when they
// began: a cascade may take links out of it. A table has a few links, kept
// aside on the stack, where a copy of the list cost an allocation at every
// record added, changed or deleted.
template <class Listed, class Visit>
void ForEachListedAtStart(std::vector<Listed> const& links, Visit const& visit) {
  // Most tables have no link: every record added, changed or deleted asks,
  // and the copy would make and unmake its empty entries for nothing.
  if (links.empty()) return;
  constexpr size_t kOnStack = 4;
  if (links.size() > kOnStack) {
    for (Listed const& listed : std::vector<Listed>(links)) visit(listed);
    return;
  }
  Listed kept[kOnStack]{};
  size_t const count = links.size();
  std::copy(links.begin(), links.end(), kept);
  for (size_t i = 0; i < count; ++i) visit(kept[i]);
}

}  // namespace

uint32_t Table::get_LinkCount() const {
  StGlobalEngineLock lock;
  return static_cast<uint32_t>(mLinks.size());
}

smart_ptr<I_Link> Table::get_Link(uint32_t position) const {
  StGlobalEngineLock lock;
  if (position == 0 || position > mLinks.size()) return nullptr;
  return mLinks[position - 1].link;
}

smart_ptr<I_Link> Table::get_Link(const String& name) const {
  StGlobalEngineLock lock;
  if (!mLinkNames) return nullptr;
  return smart_ptr<I_Link>(static_cast<I_Link*>(mLinkNames->Find(name)));
}

void Table::AddLink(smart_ptr<I_Link> link) {
  if (!link) return;
  if (!Joins(*link, static_cast<I_Table const*>(this)))
    throw xLinkError(ERR_LINK_WRONG_TABLE, mName.c_str(), LinkNameOf(*link).c_str());
  if (std::none_of(mLinks.begin(), mLinks.end(),
                   [&link](ListedLink const& listed) { return listed.link == link; }))
    mLinks.push_back({link, LinkExOf(link.get())});
  if (!mLinkNames) put_LinkNamesCaseSensitive(mDatabase && mDatabase->get_IdentsCaseSensitive());
  const String name = LinkNameOf(*link);
  if (mLinkNames->Find(name) != link.get()) mLinkNames->Add(name, link.get());
}

void Table::RemoveLink(I_Link* link) {
  if (!link) return;
  // The foreign key that a link on values stands for goes with it; its
  // link is already going, so only the constraint is taken out.
  if (ELinkKind kind; LinkKindOf(*link, kind) && kind == kLink_RdbLink) {
    auto own = std::find_if(mConstraints.begin(), mConstraints.end(),
                            [link](smart_ptr<I_Constraint> const& c) { return c->get_Link().get() == link; });
    if (own != mConstraints.end()) {
      smart_ptr<I_Constraint> const key = *own;
      RemoveConstraintAt(static_cast<uint16_t>(own - mConstraints.begin() + 1), *key);
      KeepIndexOfGoneKey(*key);
    }
  }
  auto found = std::find_if(mLinks.begin(), mLinks.end(),
                            [link](ListedLink const& listed) { return listed.link.get() == link; });
  if (found == mLinks.end()) return;
  // The entry keeps the link alive until it has left the map.
  smart_ptr<I_Link> held = found->link;
  if (mLinkNames) mLinkNames->Remove(LinkNameOf(*held), held.get());
  mLinks.erase(found);
}

void Table::PutLinksInMakingOrder() {
  std::stable_sort(mLinks.begin(), mLinks.end(),
                   [](ListedLink const& a, ListedLink const& b) { return MadeBefore(*a.link, *b.link); });
}

void Table::RenameLink(I_Link* link, const String& newName) {
  // Only a listed link has a name here; a second report of one rename
  // changes nothing more.
  if (!link || !mLinkNames || std::none_of(mLinks.begin(), mLinks.end(), [link](ListedLink const& listed) {
        return listed.link.get() == link;
      }))
    return;
  // A name another constraint holds is refused before the link is renamed
  // (ALTER LINK); the key keeps its own then.
  for (auto const& own : mConstraints)
    if (auto* key = own->UsesLink(link) ? dynamic_cast<Constraint_ForeignKey*>(own.get()) : nullptr;
        key && (key->get_Name().caseCompare(newName) == 0 || get_IsConstraintNameFree(newName)))
      key->FollowLinkName(newName);
  const String current = LinkNameOf(*link);
  if (!current.isEmpty()) mLinkNames->Remove(current, link);
  if (mLinkNames->Find(newName) != link) mLinkNames->Add(newName, link);
}

void Table::DropLinks() {
  for (std::size_t index = mLinks.size(); index-- > 0;) {
    if (index >= mLinks.size()) continue;
    smart_ptr<I_Link> link = mLinks[index].link;
    ELinkKind kind;
    if (!LinkKindOf(*link, kind)) continue;
    if (kind == kLink_ObjectPtr) {
      // A pointer field of another table that points here only loses its
      // target; the field and its link stay with that table.
      I_FldObjectPtr* pointer = ObjectPtrOf(*link);
      smart_ptr<I_Table> target = pointer ? pointer->get_Target() : nullptr;
      smart_ptr<I_Table> own = LinkTableOf(*link, 2);
      if (pointer && target.get() == static_cast<I_Table*>(this) &&
          own.get() != static_cast<I_Table*>(this)) {
        pointer->put_Target(nullptr);
        continue;
      }
    } else if (kind != kLink_BinaryLink && kind != kLink_RdbLink) {
      continue;
    }
    if (mDatabase) mDatabase->DropLink(link);
    // A dropped link no longer joins the table, whoever else still holds it.
    RemoveLink(link.get());
  }
}

void Table::CheckLinksAllowDeletion(uint32_t recID) {
  ForEachListedAtStart(mLinks, [&](ListedLink const& listed) {
    if (!LinkAllowsDeletion(listed.face, this, recID))
      throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, LinkNameOf(*listed.link).c_str());
  });
}

void Table::CheckLinksAllowUpdate(uint32_t recID) {
  ForEachListedAtStart(mLinks, [&](ListedLink const& listed) {
    if (!LinkAllowsUpdate(listed.face, this, recID))
      throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, LinkNameOf(*listed.link).c_str());
  });
}

void Table::DeleteLinkedRecordsOfLinks(uint32_t recID) {
  ForEachListedAtStart(mLinks, [&](ListedLink const& listed) {
    LinkDeletesLinkedRecords(listed.face, this, recID);
    if (get_RecID() != recID) put_RecID(recID);
  });
}

void Table::UpdateLinkedRecordsOfLinks(uint32_t recID) {
  ForEachListedAtStart(mLinks,
                       [&](ListedLink const& listed) { LinkUpdatesLinkedRecords(listed.face, this, recID); });
}

void Table::DeleteAllLinkedRecordsOfLinks() {
  ForEachListedAtStart(mLinks,
                       [&](ListedLink const& listed) { LinkDeletesAllLinkedRecords(listed.face, this); });
}

void Table::put_LinkNamesCaseSensitive(bool sensitive) {
  if (mLinkNames && mLinkNames->get_CaseSensitive() == sensitive) return;
  auto names = std::make_unique<HashMap>(sensitive);
  for (ListedLink const& listed : mLinks) names->Add(LinkNameOf(*listed.link), listed.link.get());
  mLinkNames = std::move(names);
}

}  // namespace tqr
