// The accessor of the system table "sysItem". An object record names its
// kind's description record in "ItemDescrPtr" and its parent object's record
// in "ParentPtr" (none for the database, whose record is the first, RecID 1);
// its RecID is the object's schema id and its two value columns are null.
// An attribute record names the attribute's description record and its
// object's record and holds the value in "Value" or in "TextValue" (the
// other null). Attributes are named here by their catalogue IDs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/sys_item_description.h"
#include "zkernel/catalog/schema/sys_table.h"

namespace tqr {

class SysItem {
 public:
  enum Column : uint32_t { kItemDescrPtr = 0, kValue = 1, kTextValue = 2, kParentPtr = 3 };
  static std::span<SysColumn const> Columns();

  // Sets the table's storage encoding and locale and defines its columns.
  SysItem(I_SysTable& table, std::shared_ptr<SysItemDescription> description);
  SysItem(SysItem const&) = delete;
  SysItem& operator=(SysItem const&) = delete;

  I_SysTable& get_Table() const { return mTable; }
  SysItemDescription& get_Description() const { return *mDescription; }

  void CreateTables();
  void OpenTables(bool readOnly, bool reindex);

  // Writes "Value" (PutValue) or "TextValue" (PutText) of the owner's
  // attribute; the other value column becomes null. Unless isNew, an
  // existing attribute record is rewritten. Owner 0, or an ID without a
  // description record, writes nothing and answers 0. A `known` record of
  // that attribute is rewritten without a search, and unread while its mark
  // holds.
  struct Known {
    uint32_t record;
    // get_Mark() as the write that answered the record left it.
    uint64_t mark;
  };
  uint32_t PutValue(uint32_t ownerId, int32_t id, std::optional<std::u16string> const& text, bool isNew,
                    Known known = {0, 0});
  // PutValue outside new-object mode, where `known` (0: none) is the
  // record an earlier write answered: while it still holds that attribute
  // of the owner it is rewritten without a search. While every change of
  // the table since that write came through this accessor, freed no record
  // and wrote no other value into that one, it is not read either.
  uint32_t RewriteValue(uint32_t known, uint32_t ownerId, int32_t id, std::u16string const& text);
  uint32_t PutText(uint32_t ownerId, int32_t id, std::optional<std::u16string> const& text, bool isNew,
                   Known known = {0, 0});
  // Names the trust that holds now (0: none): while it lasts, every change
  // of the table came through this accessor and freed no record, so a
  // record answered under it still holds the attribute it was written as.
  uint64_t get_Mark() const { return get_Trusted() ? mMark : 0; }
  // Whether `record` is the one RewriteValue wrote last and the trust has
  // held since: it still holds that attribute.
  bool get_HoldsRewritten(uint32_t record) const {
    return record != 0 && mChecked.record == record && get_Trusted();
  }
  // The first attribute record's "Value" (GetValue) or "TextValue"
  // (GetText); empty text when null or missing. `found` may be null.
  std::u16string GetValue(uint32_t ownerId, int32_t id, bool* found) const;
  std::u16string GetText(uint32_t ownerId, int32_t id, bool* found) const;
  // The records of an owner that name the description of ID; ascending.
  std::vector<uint32_t> FindItems(uint32_t ownerId, int32_t id) const;
  // Deletes one attribute record, as FindItems found it.
  void DeleteItem(uint32_t recId);

  // While kept (scopes nest), each owner's records are listed at its first
  // look-up with the description each names, and FindItems reads that
  // list: a load reads every attribute of one object after another, and
  // each search by description alone would meet that row of every object.
  // Any write through the accessor drops the lists.
  void KeepOwnerLists(bool keep);

  // The kind of an object record; none for a missing record or one that
  // names no kind row.
  std::optional<ESchemaKind> KindOfObject(uint32_t recId) const;

  // Appends an object record; 0 when the kind has no description record.
  uint32_t AddObjectRecord(int32_t kindId, uint32_t parentId);
  // Deletes a record with every record that depends on it through
  // "ParentPtr" (attributes, child objects and theirs), lowest RecID first.
  void DeleteWithDependents(uint32_t recId);

 private:
  uint32_t Put(uint32_t ownerId, int32_t id, std::optional<std::u16string> const& text, bool isNew,
               Column into, Column other, Known known, bool counter);
  std::u16string Get(uint32_t ownerId, int32_t id, bool* found, Column from) const;
  // (description record, RecID) of each record of the owner, ascending.
  using OwnerList = std::vector<std::pair<uint32_t, uint32_t>>;
  using OwnerLists = std::unordered_map<uint32_t, OwnerList>;
  OwnerList const& ListOfOwner(uint32_t ownerId) const;
  // Gone with their buckets: a load that listed each field of a table of
  // thousands would leave as many buckets, which a clear empties one by one
  // at every later write of the table.
  void DropOwnerLists() {
    if (!mOwnerLists.empty()) mOwnerLists = OwnerLists();
  }

  // Whether `mChecked` still holds as RewriteValue left it: no change of
  // the table since but through this accessor, each of which kept it so.
  bool get_Trusted() const { return mTrustedAt && *mTrustedAt == mTable.get_Changes(); }
  // After a write through here that freed no record and left `mChecked` as
  // it was: the trust goes on when it held before the write.
  void KeepTrust(bool held) {
    if (held) mTrustedAt = mTable.get_Changes();
  }

  I_SysTable& mTable;
  std::shared_ptr<SysItemDescription> mDescription;
  // The record RewriteValue wrote last, with the owner and description
  // record it was checked to hold.
  struct Checked {
    uint32_t record = 0, owner = 0, desc = 0;
  } mChecked;
  // The table's change count that the last write through here left, while
  // the trust holds.
  std::optional<uint64_t> mTrustedAt;
  // Steps on each time the trust begins anew.
  uint64_t mMark = 0;
  uint32_t mKeepDepth = 0;
  mutable OwnerLists mOwnerLists;
};

// Keeps the owner lists of an accessor (none: nothing) for its lifetime.
class StOwnerListsKept {
 public:
  explicit StOwnerListsKept(SysItem* items) : mItems(items) {
    if (mItems) mItems->KeepOwnerLists(true);
  }
  ~StOwnerListsKept() {
    if (mItems) mItems->KeepOwnerLists(false);
  }
  StOwnerListsKept(StOwnerListsKept const&) = delete;
  StOwnerListsKept& operator=(StOwnerListsKept const&) = delete;

 private:
  SysItem* mItems;
};

}  // namespace tqr
