// What other subsystems attach to a database object and the database only
// keeps for them: the cursors of the SQL layer, the extensions loaded into
// the database, and the objects whose expression trees are kept between
// calls.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

// When set, an object may keep its compiled expression tree from one call
// to the next; the database's ResetReusableTrees then drops the kept trees.
extern bool gUDF_ReusableTree_Allowed;

// An object that keeps an expression tree between calls.
class I_ReusableTree : public I_Unknown {
 public:
  // Drops the kept tree; the next call compiles it again.
  virtual void ResetReusableTree() = 0;

 protected:
  I_ReusableTree() = default;
  ~I_ReusableTree() override = default;
};

// The cursors of the SQL layer; the database keeps room for this many
// before the list grows.
using CursorList = std::vector<smart_ptr<I_Unknown>>;
inline constexpr std::size_t kCursorListRoom = 20;

// Loaded extensions by UTF-8 name, each with the record the SQL layer's
// extension loader keeps for it.
using ExtensionMap = std::map<std::string, smart_ptr<I_Unknown>>;

}  // namespace tqr
