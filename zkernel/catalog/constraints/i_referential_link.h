// What constraints ask of a link that implements a reference between two
// tables: whether a change of a record is allowed, and the referential
// actions that follow it. Links made for foreign keys answer it.
#pragma once

#include <cstdint>

#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Table;

class I_ReferentialLink : public I_Link {
 public:
  virtual String const& get_LinkName() const = 0;
  virtual bool get_IsTemporary() const = 0;
  // Whether record `recID` of `table` (0: its current record) may take its
  // new values, or be deleted.
  virtual bool IsUpdateAllowedFor(I_Table* table, uint32_t recID) = 0;
  virtual bool IsDeletionAllowedFor(I_Table* table, uint32_t recID) = 0;
  // The actions on the records linked to record `recID` of `table` after
  // it changed, and before it is deleted (0: the current record).
  virtual void UpdateLinkedRecords(uint32_t recID, I_Table* table) = 0;
  virtual void DeleteLinkedRecords(uint32_t recID, I_Table* table) = 0;
};

}  // namespace tqr
