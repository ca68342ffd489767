// The rows of an indirect table outside join mode: base record ids in the
// table's order, with a current position (from 1; 0 for none). Over a list
// (storage kind 4) the order is the list's and the list keeps the position.
// Over a bit set (kind 3) the order is ascending record ids, and the
// position is kept here, since a bit set has no cursor of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

class IndirectRows {
 public:
  // Null for a storage that is neither a list nor a bit set.
  static std::unique_ptr<IndirectRows> Over(smart_ptr<I_Storage> const& storage);
  virtual ~IndirectRows() = default;

  virtual uint32_t get_Count() const = 0;
  // The base record id at a position; 0 outside 1..count.
  virtual uint32_t get_RecIDAt(uint32_t position) const = 0;
  virtual uint32_t get_Position() const = 0;
  // Each answers the base record id now current, or 0 when it cannot move
  // (the position then stays, but First and Last of no rows clear it).
  virtual uint32_t GoTo(uint32_t position) = 0;
  virtual uint32_t First() = 0;
  virtual uint32_t Last() = 0;
  virtual uint32_t Next() = 0;
  virtual uint32_t Prev() = 0;
  // The new record id joins the rows and becomes current.
  virtual void Append(uint32_t recID) = 0;
  // Removes the row at a position; the position stays there, or moves back
  // one when the row removed was the last.
  virtual void RemoveAt(uint32_t position) = 0;
  // Keeps the rows at positions from..to; none when `from` is 0.
  virtual void KeepRange(uint32_t from, uint32_t to) = 0;
  // The rows become these (in their order when the rows keep one); the
  // position is 1, or 0 for none.
  virtual void Replace(smart_ptr<ArraySet> rows) = 0;
  // A new list of the record ids in row order.
  virtual smart_ptr<ArraySet> get_Items() const = 0;
  // False when the rows are ascending record ids whatever order is given.
  virtual bool get_KeepsOrder() const = 0;
  // The list object the rows keep, for a caller that tells whether they are
  // still the ones it gave; null for rows that keep no order.
  virtual ArraySet const* get_List() const = 0;
};

}  // namespace tqr
