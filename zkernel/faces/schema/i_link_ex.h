// The kernel-side face of a link: what the database's storage, the tables
// and the SQL layer ask of a link beyond its public marker face. Links
// implement it beside their public face and their storage face (I_Storage,
// through which flushing and closing go); callers reach it from an I_Link
// with LinkExOf.
//
// The two sides of a link are its tables 1 (left) and 2 (right). Record sets
// travel as row sets; a null row set means "no records".
#pragma once

#include <array>
#include <cstdint>

#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

class I_Location;
class I_OStream;
class Statistics;

// Which way a walk over a link whose two sides are one table goes; links
// between two different tables do not look at it.
enum ERecursionDirection : int32_t { kFromParentToChild = 0, kFromChildToParent = 1 };

// A pair of record ids: the left record first, then the right one.
using LinkPair = std::array<uint32_t, 2>;

// The level of a walk that goes on as long as records are found.
inline constexpr uint32_t kAllLevels = 0xFFFFFFFFu;

class I_LinkEx {
 public:
  // A static link stays open through a soft close of its database.
  virtual bool get_IsStatic() const = 0;

  // The operations below came later than the first face. Their bodies answer
  // as a link without tables or pairs would; an operation that must change
  // something throws xFeatureError, so that a link which does not give it
  // never reports a change it did not make.

  virtual uint16_t get_BranchCount() const { return 0; }
  virtual int32_t get_ID() const { return 0; }
  // Whether the link joins the two tables, in either order.
  virtual bool get_IsBetween(I_Table const* /*a*/, I_Table const* /*b*/) const { return false; }
  // A new reference; null without a database.
  virtual smart_ptr<I_Database> get_Database() const { return {}; }
  virtual bool get_IsSystem() const { return false; }
  virtual bool get_IsTemporary() const { return false; }
  virtual ELinkKind get_Kind() const = 0;
  virtual String const& get_LinkName() const = 0;
  virtual void put_LinkName(String const& /*name*/) { NotSupported_("put_LinkName"); }
  virtual EOnDeletion get_OnDelete() const { return kOnDelete_Restrict; }
  virtual void put_OnDelete(EOnDeletion /*rule*/) { NotSupported_("put_OnDelete"); }
  virtual EOnUpdate get_OnUpdate() const { return kOnUpdate_Restrict; }
  virtual void put_OnUpdate(EOnUpdate /*rule*/) { NotSupported_("put_OnUpdate"); }

  // Side 1 the left table, 2 the right one (a new reference); null for any
  // other side.
  virtual smart_ptr<I_Table> get_Table(uint32_t /*side*/) const { return {}; }
  virtual smart_ptr<I_Table> get_Owner() const { return {}; }
  virtual void put_Owner(I_Table* /*table*/) { NotSupported_("put_Owner"); }
  // The number of linked pairs.
  virtual uint32_t get_Count() const { return 0; }

  // Key-value stores of the link, positions from 1.
  virtual uint32_t get_KeyValueCount() const { return 0; }
  virtual smart_ptr<I_KeyValue> get_KeyValue(String const& /*name*/) const { return {}; }
  virtual smart_ptr<I_KeyValue> get_KeyValue(uint32_t /*position*/) const { return {}; }
  virtual smart_ptr<I_KeyValue> GetKeyValueByID(int32_t /*id*/) const { return {}; }
  virtual smart_ptr<I_KeyValue> CreateKeyValue(String const& /*name*/, uint64_t /*attributes*/) {
    NotSupported_("CreateKeyValue");
  }
  virtual void DropKeyValue(smart_ptr<I_KeyValue> /*keyValue*/) { NotSupported_("DropKeyValue"); }
  virtual void DropAllKeyValues() {}

  // Searches: `a` is the table of `recID`, `b` the table whose records are
  // sought.
  virtual bool get_IsLinked(LinkPair const& /*pair*/) { return false; }
  virtual uint32_t CountLinked(uint32_t /*recID*/, I_Table* /*a*/, I_Table* /*b*/,
                               ERecursionDirection /*direction*/) {
    return 0;
  }
  virtual smart_ptr<I_RowSet> FindLinked(uint32_t /*recID*/, I_Table* /*a*/, I_Table* /*b*/,
                                         ERecursionDirection /*direction*/) {
    return {};
  }
  virtual smart_ptr<I_RowSet> FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                                    ERecursionDirection direction) {
    return FindLinked(recID, a, b, direction);
  }
  // The records of `b` that are linked to some record of `a`.
  virtual smart_ptr<I_RowSet> FindAllLinked(I_Table* /*a*/, I_Table* /*b*/,
                                            ERecursionDirection /*direction*/) {
    return {};
  }
  // The records of `b` linked to any record of the set of `a`.
  virtual smart_ptr<I_RowSet> FindLinkedAsBitSet(smart_ptr<I_RowSet> /*set*/, I_Table* /*a*/, I_Table* /*b*/,
                                                 ERecursionDirection /*direction*/) {
    return {};
  }

  // Walks over a link whose two sides are one table (`table`): `level`
  // generations (kAllLevels: as far as records are found); `onlyThatLevel`
  // keeps only the last generation; `includeStart` adds the start records.
  virtual smart_ptr<I_RowSet> FindAncestors(smart_ptr<I_RowSet> /*set*/, I_Table* /*table*/,
                                            uint32_t /*level*/, bool /*onlyThatLevel*/,
                                            bool /*includeStart*/) {
    return {};
  }
  virtual smart_ptr<I_RowSet> FindAncestors(uint32_t /*recID*/, I_Table* /*table*/, uint32_t /*level*/,
                                            bool /*onlyThatLevel*/, bool /*includeStart*/) {
    return {};
  }
  virtual smart_ptr<I_RowSet> FindBrothers(smart_ptr<I_RowSet> /*set*/, I_Table* /*table*/,
                                           uint32_t /*level*/, bool /*onlyThatLevel*/,
                                           bool /*includeStart*/) {
    return {};
  }
  virtual smart_ptr<I_RowSet> FindBrothers(uint32_t /*recID*/, I_Table* /*table*/, uint32_t /*level*/,
                                           bool /*onlyThatLevel*/, bool /*includeStart*/) {
    return {};
  }
  virtual smart_ptr<I_RowSet> FindDescendants(smart_ptr<I_RowSet> /*set*/, I_Table* /*table*/,
                                              uint32_t /*level*/, bool /*onlyThatLevel*/,
                                              bool /*includeStart*/) {
    return {};
  }
  virtual smart_ptr<I_RowSet> FindDescendants(uint32_t /*recID*/, I_Table* /*table*/, uint32_t /*level*/,
                                              bool /*onlyThatLevel*/, bool /*includeStart*/) {
    return {};
  }

  // Changes of pairs.
  virtual void LinkRecords(LinkPair const& /*pair*/) { NotSupported_("LinkRecords"); }
  // Unlinks every record linked to record `recID` of `table`.
  virtual void UnlinkRecords(uint32_t /*recID*/, I_Table* /*table*/, ERecursionDirection /*direction*/) {
    NotSupported_("UnlinkRecords");
  }
  virtual void UnlinkRecords(LinkPair const& /*pair*/) { NotSupported_("UnlinkRecords"); }

  // What a table asks before and after it changes or deletes a record:
  // whether the link's rule allows it, and the rule's action on the linked
  // records. `onDeletion` is set when the record itself is being deleted.
  virtual void DeleteLinkedRecords(uint32_t /*recID*/, I_Table* /*table*/, bool /*onDeletion*/,
                                   ERecursionDirection /*direction*/) {}
  virtual void DeleteAllLinkedRecords(I_Table* /*table*/, bool /*onDeletion*/,
                                      ERecursionDirection /*direction*/) {}
  virtual void UpdateLinkedRecords(uint32_t /*recID*/, I_Table* /*table*/, bool /*noCheck*/,
                                   ERecursionDirection /*direction*/) {}
  virtual bool IsUpdateAllowedFor(I_Table* /*table*/, uint32_t /*recID*/, ERecursionDirection /*direction*/) {
    return true;
  }
  virtual bool IsDeletionAllowedFor(I_Table* /*table*/, uint32_t /*recID*/,
                                    ERecursionDirection /*direction*/) {
    return true;
  }

  // Maintenance.
  virtual void FlushLink(bool /*flushTables*/) {}
  virtual void Compact() {}
  virtual void Defragment() {}
  virtual bool Diagnose(smart_ptr<I_Location> /*location*/, EVerboseLevel /*verbosity*/) { return true; }
  virtual bool DiagnoseToStream(I_OStream* /*stream*/, EVerboseLevel /*verbosity*/) { return true; }
  virtual void Repair() {}
  // The attachment area of the link object (a new reference), through which
  // an outside holder ties its wrapper to the link; null for a link without
  // one.
  virtual smart_ptr<I_ForeignPlugin> get_ForeignPlugin() const { return {}; }
  // Bytes the link keeps of its own, its key-values left out.
  virtual uint64_t get_OwnDataSize() const { return 0; }
  // The link's counters (Link_Statistics); null for a link that keeps none.
  virtual Statistics* get_Statistics() const { return nullptr; }

 protected:
  ~I_LinkEx() = default;

 private:
  [[noreturn]] void NotSupported_(const char* operation) const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, operation);
  }
};

// The kernel face of a link; null for a link that does not give it.
inline I_LinkEx* LinkExOf(I_Link* link) {
  return dynamic_cast<I_LinkEx*>(link);
}
inline I_LinkEx const* LinkExOf(I_Link const* link) {
  return dynamic_cast<I_LinkEx const*>(link);
}

}  // namespace tqr
